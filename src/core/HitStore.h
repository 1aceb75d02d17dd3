#pragma once
// The hits of many labels at once, as the batch gathers them in one pass over the files: kept in
// memory up to a budget, and beyond it in a temporary file, so that the memory they take stays
// bounded however many hits there are.

#include <sys/uio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/BigBlock.h"
#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/ResultRows.h"

namespace gleanor {

// A hit as the store keeps it: the position of its file in the list, and the lengths of its six
// values (naam, startrij, eindrij, starttijd, eindtijd, tekst), each as four bytes, then the
// values one after the other.
struct THitRecord {
    static constexpr int kValues = 6;
    static constexpr std::size_t kHead = sizeof(std::uint32_t) * (1 + kValues);

    std::uint32_t file;
    std::uint32_t length[kValues];
    const char* texts;

    // The record that starts at `at`.
    explicit THitRecord(const char* at) : texts(at + kHead) {
        std::memcpy(&file, at, sizeof file);
        std::memcpy(length, at + sizeof file, sizeof length);
    }
    // Value `v` (from 0).
    std::string_view Value(int v) const {
        const char* at = texts;
        for (int before = 0; before < v; ++before) at += length[before];
        return std::string_view(at, length[v]);
    }
    // Bytes the record takes, head and values.
    std::size_t Size() const {
        std::size_t size = kHead;
        for (const std::uint32_t l : length) size += l;
        return size;
    }
};

class THitStore;

// The hits of one label as the rows an export reads (the file's path in column 1, the values in
// columns 2 to 7), taken straight from the store's records: those in memory are not copied, those
// in the temporary file are read back a part at a time into the store's read-back memory, so
// that a label of any size is read in bounded memory. Valid until the store fills it again.
class THitRows : public TResultRows {
public:
    std::size_t RowCount() const override { return rowCount_; }
    // A cell of the part loaded last.
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        if (row < first_ || row - first_ >= records_.size()) return {};
        const THitRecord hit(records_[row - first_]);
        if (col == 1) return (*files_)[hit.file];
        if (col < 2 || col >= 2 + THitRecord::kValues) return {};
        return hit.Value(static_cast<int>(col - 2));
    }
    std::size_t PartCount() const override { return parts_.size(); }
    std::pair<std::size_t, std::size_t> LoadPart(std::size_t part) const override;
    // Gives back the memory of the rows.
    void Release() {
        records_ = {};
        parts_ = {};
        rowCount_ = 0;
        first_ = 0;
    }

private:
    friend class THitStore;
    // Blocks [firstBlock, endBlock) of the label, holding rows from firstRow on.
    struct TPart {
        std::size_t firstBlock, endBlock, firstRow;
    };
    THitStore* store_ = nullptr;
    int group_ = 0;
    const TFoundFiles* files_ = nullptr;
    std::vector<TPart> parts_;
    std::size_t rowCount_ = 0;
    // Of the part loaded: its first row, and where each of its rows' record starts.
    mutable std::size_t first_ = 0;
    mutable std::vector<const char*> records_;
};

// "Cannot keep the hits of the labels: the memory available is too small for the batch's hit
// budget of <n> MB", n rounded up.
std::string HitBudgetMessage(std::size_t budget);

// The hits of `groups` labels, each label's in the order they were added, as records in blocks
// per label. Once the blocks in memory take more than the budget, every one of them goes to an
// unnamed temporary file in the folder for temporary files ($TMPDIR, or /tmp), made when it is
// first needed and gone when the store goes (or the program ends, however it ends). The memory
// the records take thus stays within the budget and one block (one record, when a record is
// larger), plus a part of the label being read back (THitRows). Running out of memory raises
// OutOfMemoryError with HitBudgetMessage(); a failure of the temporary file raises Error "Cannot
// keep the hits of the labels in a temporary file: <reason>" naming the file.
class THitStore {
public:
    THitStore(std::size_t groups, std::size_t budget);
    ~THitStore();
    THitStore(const THitStore&) = delete;
    THitStore& operator=(const THitStore&) = delete;

    // Appends a hit of `group`: the position of its file and its six values. Files come in list
    // order.
    void Add(int group, std::uint32_t file, const std::string_view* values);

    // The counts of the hits of `group`: hits, and files with a hit.
    const TSearchCounts& Counts(int group) const { return groups_[group].counts; }

    // Makes `rows` the hits of `group`, over `files`, in parts, with the first part loaded; the
    // memory of the rows before is used again.
    void View(int group, const TFoundFiles& files, THitRows& rows);

    // Calls `take` with each hit of `group` in order, reading spilled blocks back a part at a
    // time.
    template <class TTake>
    void EachHit(int group, TTake&& take) {
        THitRows rows;
        Gather(group, nullptr, rows);
        for (std::size_t part = 0; part < rows.PartCount(); ++part) {
            if (part > 0) rows.LoadPart(part);
            for (const char* const at : rows.records_) take(THitRecord(at));
        }
    }

    // Bytes of memory the store holds now: the blocks in memory, and what it reads back into.
    std::size_t MemoryBytes() const { return inMemory_ + readBackCapacity_; }
    // The most MemoryBytes() was at any time.
    std::size_t PeakMemoryBytes() const { return peak_; }
    // Bytes of a block, the unit in which hits are kept and go to the temporary file.
    std::size_t BlockBytes() const { return blockSize_; }
    // Bytes written to the temporary file so far.
    std::uint64_t SpilledBytes() const { return spillSize_; }
    // The path the temporary file had before it lost its name ("" until it is made).
    const std::string& SpillPath() const { return spillPath_; }

private:
    struct TBlock {
        char* data = nullptr;           // null once spilled
        std::unique_ptr<char[]> large;  // where data is, for a record larger than a block
        std::size_t used = 0;
        std::size_t capacity = 0;
        std::size_t records = 0;
        std::uint64_t spillOffset = 0;
    };
    struct TGroup {
        std::vector<TBlock> blocks;     // the last one in memory takes the next records
        std::size_t firstInMemory = 0;  // blocks before it are in the temporary file
        TSearchCounts counts;
        std::uint32_t lastFile = 0;
    };
    friend class THitRows;

    void Append(int group, std::uint32_t file, const std::string_view* values);
    void Gather(int group, const TFoundFiles* files, THitRows& rows);
    void LoadPart(const THitRows& rows, std::size_t part);
    void NoteMemory() { peak_ = std::max(peak_, MemoryBytes()); }
    char* Claim(TGroup& group, std::size_t size);
    char* NewBlockMemory();
    void OpenSpill();
    void Spill();
    void ReadSpill(std::uint64_t offset, char* out, std::size_t size);
    void WriteSpill(const iovec* pieces, int count, std::size_t bytes);
    [[noreturn]] void Fail(int error) const;

    std::vector<TGroup> groups_;
    const std::size_t budget_;
    const std::size_t blockSize_;
    std::size_t inMemory_ = 0;
    std::vector<TBigBlock> bigBlocks_;  // where the blocks of blockSize_ bytes are carved
    std::size_t carved_ = 0;            // bytes of the last big block given to blocks
    std::vector<char*> free_;           // spilled blocks' memory, for the next blocks
    int spill_ = -1;                    // the temporary file, once made
    std::string spillPath_;             // the temporary file's path while it had one, for messages
    std::uint64_t spillSize_ = 0;
    // Where spilled blocks of the label being read are read back: a part's worth.
    TBigBlock readBack_;
    std::size_t readBackCapacity_ = 0;
    std::size_t peak_ = 0;
};

}  // namespace gleanor
