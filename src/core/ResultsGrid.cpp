/*
 * Keeps search hits as small fixed-size rows that point into separate text blocks. Adding a row
 * first copies its values end to end into a block and then stores the row with their start and
 * lengths; reading a cell adds up the lengths before it to find its place. Rows and texts grow by
 * adding blocks, so stored texts stay where they are until the grid is cleared, reset or
 * destroyed. Changes to the rows after construction raise a revision number that a view can
 * compare.
 */
#include "core/ResultsGrid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace gleanor {

namespace {
// The first block: small enough that a small grid stays small. The next: large enough that a
// million rows take few blocks.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kBigBlockSize = kBigBlockAlign;
}  // namespace

// The order must match the column numbers used by Cell() and CellText(): 0 is the file number, 1
// the path, 2 onwards the stored values.
const std::vector<std::string>& ResultsGridHeaders() {
    static const std::vector<std::string> headers = {"#",         "Filename",      "Label",
                                                     "Start row", "End row",       "Start time",
                                                     "End time",  "Resulting text"};
    return headers;
}

TResultsGrid::TResultsGrid(std::size_t emptyRows) {
    for (std::size_t r = 0; r < emptyRows; ++r) PushRow(TRow{kNoFile, 0, nullptr, {}});
}

TResultsGrid::TResultsGrid(TResultsGrid&& other) noexcept { *this = std::move(other); }

TResultsGrid& TResultsGrid::operator=(TResultsGrid&& other) noexcept {
    files_ = std::move(other.files_);
    rows_ = std::move(other.rows_);
    rowChunks_ = std::move(other.rowChunks_);
    rowCount_ = other.rowCount_;
    // Moving the vectors leaves plain counters untouched, so they are zeroed by hand; otherwise
    // the emptied grid would still claim rows and free room.
    other.rowCount_ = 0;
    blocks_ = std::move(other.blocks_);
    free_ = other.free_;
    room_ = other.room_;
    blockBytes_ = other.blockBytes_;
    firstBlockBytes_ = other.firstBlockBytes_;
    other.firstBlockBytes_ = 0;
    other.free_ = nullptr;
    other.room_ = 0;
    other.blockBytes_ = 0;
    // A view of this grid must see the new content as a change, whatever the counts were.
    revision_ = std::max(revision_, other.revision_) + 1;
    return *this;
}

TResultsGrid::~TResultsGrid() = default;

// Unlike ClearRows(), this gives the row and text memory back. Views obtained from Cell() dangle
// afterwards.
void TResultsGrid::Reset(std::shared_ptr<const TFoundFiles> files) {
    files_ = std::move(files);
    rows_.clear();
    rows_.shrink_to_fit();
    rowChunks_.clear();
    rowCount_ = 0;
    blocks_.clear();
    blockBytes_ = 0;
    firstBlockBytes_ = 0;
    free_ = nullptr;
    room_ = 0;
    ++revision_;
}

void TResultsGrid::ClearRows() {
    rows_.clear();
    rowChunks_.clear();
    rowCount_ = 0;
    // Only the first text block survives, and its whole size becomes free again, so new rows
    // overwrite texts that earlier Cell() views pointed to.
    blocks_.resize(std::min<std::size_t>(blocks_.size(), 1));
    blockBytes_ = firstBlockBytes_;
    free_ = blocks_.empty() ? nullptr : blocks_.front().get();
    room_ = firstBlockBytes_;
    ++revision_;
}

std::size_t TResultsGrid::MemoryBytes() const {
    return rows_.capacity() * sizeof(TRow) + rowChunks_.size() * kBigBlockAlign +
           rowChunks_.capacity() * sizeof(TBigBlock) + blockBytes_ +
           blocks_.capacity() * sizeof(TBigBlock);
}

// Returns `size` bytes from the current block. When they don't fit, the rest of that block is
// abandoned and a new one started, so one row's texts are always contiguous.
char* TResultsGrid::Allocate(std::size_t size) {
    if (size > room_) {
        // Left unfilled: every byte is written before use.
        std::size_t block = std::max(size, kBlockSize);
        if (blocks_.empty()) {
            char* first = static_cast<char*>(std::malloc(block));
            if (!first) throw std::bad_alloc();
            blocks_.emplace_back(first);
            firstBlockBytes_ = block;
        } else {
            // Rounds up to whole multiples of kBigBlockAlign: a request of exactly that size takes
            // one unit, one byte more takes two.
            block = (std::max(size, kBigBlockSize) + kBigBlockAlign - 1) / kBigBlockAlign *
                    kBigBlockAlign;
            blocks_.push_back(NewBigBlock(block));
        }
        blockBytes_ += block;
        free_ = blocks_.back().get();
        room_ = block;
    }
    char* at = free_;
    free_ += size;
    room_ -= size;
    return at;
}

// `filled` must not exceed kValues, the size of the length array. An oversized value throws before
// anything is stored.
void TResultsGrid::AddRow(std::uint32_t file, const std::string_view* values, int filled) {
    TRow row{file, static_cast<std::uint32_t>(filled), nullptr, {}};
    std::size_t size = 0;
    for (int v = 0; v < filled; ++v) {
        if (values[v].size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("A value of more than 4 GB cannot be shown");
        }
        row.length[v] = static_cast<std::uint32_t>(values[v].size());
        size += values[v].size();
    }
    char* at = Allocate(size);
    row.texts = at;
    for (int v = 0; v < filled; ++v) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!values[v].empty()) std::memcpy(at, values[v].data(), values[v].size());
        at += values[v].size();
    }
    PushRow(row);
    ++revision_;
}

void TResultsGrid::DropRowsFrom(std::size_t row) {
    if (row >= rowCount_) return;
    rowCount_ = row;
    rows_.resize(std::min(row, kChunkRows));
    // Only whole chunks in use are kept, so that the next row past them starts a new one.
    const std::size_t chunked = row > kChunkRows ? row - kChunkRows : 0;
    // Rounds up: keeping kChunkRows rows needs no chunk, one row more needs one.
    rowChunks_.resize((chunked + kChunkRows - 1) / kChunkRows);
    ++revision_;
}

void TResultsGrid::PushRow(const TRow& row) {
    if (rowCount_ < kChunkRows) {
        rows_.push_back(row);
    } else {
        // Position within the last chunk; 0 means the earlier chunks are full, or that there are
        // none yet.
        const std::size_t at = (rowCount_ - kChunkRows) % kChunkRows;
        if (at == 0) rowChunks_.push_back(NewBigBlock(kBigBlockAlign));
        new (reinterpret_cast<TRow*>(rowChunks_.back().get()) + at) TRow(row);
    }
    ++rowCount_;
}

std::string_view TResultsGrid::Cell(std::size_t col, std::size_t row) const {
    if (row >= rowCount_ || col >= ColCount()) return {};
    const TRow& r = Row(row);
    if (r.file == kNoFile) return {};
    if (col == 1) return files_ ? std::string_view((*files_)[r.file]) : std::string_view();
    if (col < 2) return {};
    const std::uint32_t value = static_cast<std::uint32_t>(col - 2);
    if (value >= r.filled) return {};
    // With lengths 3, 1 and 2, column 4 is value 2: it skips 3 + 1 bytes and returns the next 2.
    const char* at = r.texts;
    for (std::uint32_t v = 0; v < value; ++v) at += r.length[v];
    return std::string_view(at, r.length[value]);
}

std::string TResultsGrid::CellText(std::size_t col, std::size_t row) const {
    if (col == 0) {
        if (row >= rowCount_ || Row(row).file == kNoFile) return {};
        return std::to_string(std::size_t{Row(row).file} + 1);
    }
    return std::string(Cell(col, row));
}

}  // namespace gleanor
