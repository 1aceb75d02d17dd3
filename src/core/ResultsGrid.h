#pragma once
// The data behind the results grid: one row per hit, holding the number of the labelled file in
// the found-files list and the entry's six values (naam, startrij, eindrij, starttijd, eindtijd,
// tekst) as the search read them. The file's number and path are not stored per row but taken
// from the list the search ran over, which the grid keeps alive; a million hits stay compact.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/BigBlock.h"
#include "core/FoundFiles.h"
#include "core/ResultRows.h"

namespace gleanor {

// The columns of the results grid, in order.
const std::vector<std::string>& ResultsGridHeaders();

class TResultsGrid : public TResultRows {
public:
    // Number of values per row, stored after the file's number and path: columns 2 to 7.
    static constexpr int kValues = 6;

    // A grid with `emptyRows` rows holding nothing, over no file list.
    explicit TResultsGrid(std::size_t emptyRows = 0);
    TResultsGrid(TResultsGrid&&) noexcept;
    TResultsGrid& operator=(TResultsGrid&&) noexcept;
    ~TResultsGrid() override;

    // Empties the grid; the rows to come refer to `files`.
    void Reset(std::shared_ptr<const TFoundFiles> files);
    // Appends a row for file `file` (0-based position in the list) with its first `filled`
    // values (the rest stay empty: a row whose reading stopped part-way).
    void AddRow(std::uint32_t file, const std::string_view* values, int filled);
    // Drops every row, keeping the memory of the first rows and texts for the rows to come (a
    // search that hands its rows on file by file).
    void ClearRows();
    // Drops the rows from `row` on (those of a file that is skipped after all). Their texts keep
    // their memory until the grid is reset.
    void DropRowsFrom(std::size_t row);

    // Number of columns and rows, and a column's header.
    static constexpr std::size_t kColumns = 2 + kValues;
    std::size_t ColCount() const { return kColumns; }
    std::size_t RowCount() const override { return rowCount_; }
    const std::string& Header(std::size_t col) const { return ResultsGridHeaders().at(col); }

    // Text of cell (col, row) as shown: the file's number (from 1), its path, then the values;
    // "" outside the grid or where nothing was written.
    std::string CellText(std::size_t col, std::size_t row) const;
    // The cells an export reads (1, 3 to 7), without a copy; the path as its exact bytes.
    std::string_view Cell(std::size_t col, std::size_t row) const override;

    // Position of a row's file in the list, or kNoFile for a row holding nothing.
    static constexpr std::uint32_t kNoFile = ~std::uint32_t{0};
    std::uint32_t File(std::size_t row) const { return Row(row).file; }
    // The list the rows refer to; null before the first search.
    const std::shared_ptr<const TFoundFiles>& Files() const { return files_; }

    // Bytes of memory the rows take.
    std::size_t MemoryBytes() const;

    // Raised on every change, so that a view knows when to refresh.
    unsigned long long Revision() const { return revision_; }

private:
    struct TRow {
        std::uint32_t file;
        std::uint32_t filled;  // values written, from the first
        const char* texts;     // the values, one after the other
        std::uint32_t length[kValues];
    };
    // The first rows live in a vector, so that a small grid stays small; the rows past them in
    // big blocks of kChunkRows rows that never move, so that a grid of millions of rows grows
    // without copying them.
    static constexpr std::size_t kChunkRows = kBigBlockAlign / sizeof(TRow);
    const TRow& Row(std::size_t row) const {
        if (row < kChunkRows) return rows_[row];
        row -= kChunkRows;
        return *std::launder(reinterpret_cast<const TRow*>(rowChunks_[row / kChunkRows].get()) +
                             row % kChunkRows);
    }
    void PushRow(const TRow& row);
    char* Allocate(std::size_t size);

    std::shared_ptr<const TFoundFiles> files_;
    std::vector<TRow> rows_;
    std::vector<TBigBlock> rowChunks_;
    std::size_t rowCount_ = 0;
    // Texts live in blocks that never move; each is filled before the next is made.
    std::vector<TBigBlock> blocks_;
    char* free_ = nullptr;
    std::size_t room_ = 0;
    std::size_t blockBytes_ = 0;  // the sizes of the blocks
    std::size_t firstBlockBytes_ = 0;
    unsigned long long revision_ = 0;
};

}  // namespace gleanor
