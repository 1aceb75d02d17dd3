#pragma once
// The hits of many labels at once, as the batch gathers them in one pass over the files: kept in
// memory up to a budget, and beyond it in a temporary file, so that the memory they take stays
// bounded however many hits there are.

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// The hits of one label as the rows an export reads (the file's path in column 1, the values in
// columns 2 to 7), taken straight from the store's records: those in memory are not copied, those
// in the temporary file are read back once. Valid until the store fills it again.
class THitRows : public TResultRows {
public:
    std::size_t RowCount() const override { return records_.size(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        if (row >= records_.size()) return {};
        const THitRecord hit(records_[row]);
        if (col == 1) return (*files_)[hit.file];
        if (col < 2 || col >= 2 + THitRecord::kValues) return {};
        return hit.Value(static_cast<int>(col - 2));
    }
    // Gives back the memory of the rows.
    void Release() {
        records_ = {};
        readBack_.reset();
        readBackSize_ = 0;
    }

private:
    friend class THitStore;
    const TFoundFiles* files_ = nullptr;
    std::vector<const char*> records_;  // where each row's record starts
    // The label's spilled records, read back; a big block, so that reading a large label back
    // costs no page fault per 4 KB and no zeroing beforehand.
    TBigBlock readBack_;
    std::size_t readBackSize_ = 0;
};

// "Cannot keep the hits of the labels: the memory available is too small for the batch's hit
// budget of <n> MB", n rounded up.
std::string HitBudgetMessage(std::size_t budget);

// The hits of `groups` labels, each label's in the order they were added, as records in blocks
// per label. Once the blocks in memory take more than the budget, every one of them goes to an
// unnamed temporary file in the folder for temporary files ($TMPDIR, or /tmp), made when it is
// first needed and gone when the store goes (or the program ends, however it ends). The memory
// the records take thus stays within the budget and one block (one record, when a record is
// larger), plus the label being read back. Running out of memory raises OutOfMemoryError with
// HitBudgetMessage(); a failure of the temporary file raises Error "Cannot keep the hits of the
// labels in a temporary file: <reason>" naming the file.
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

    // Fills `rows` with the hits of `group`, over `files`; the memory of the rows before is used
    // again.
    void View(int group, const TFoundFiles& files, THitRows& rows);

    // Calls `take` with each hit of `group` in order, reading spilled blocks back one at a time.
    template <class TTake>
    void EachHit(int group, TTake&& take) {
        std::string scratch;
        for (const TBlock& block : groups_[group].blocks) {
            const char* at = block.data;
            if (!at) {
                scratch.resize(block.used);
                ReadSpill(block.spillOffset, scratch.data(), block.used);
                at = scratch.data();
            }
            for (const char* const end = at + block.used; at < end;) {
                const THitRecord hit(at);
                take(hit);
                at += hit.Size();
            }
        }
    }

    // Bytes of the blocks held in memory now.
    std::size_t MemoryBytes() const { return inMemory_; }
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
        std::uint64_t spillOffset = 0;
    };
    struct TGroup {
        std::vector<TBlock> blocks;     // the last one in memory takes the next records
        std::size_t firstInMemory = 0;  // blocks before it are in the temporary file
        TSearchCounts counts;
        std::uint32_t lastFile = 0;
    };
    struct TCloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void Append(int group, std::uint32_t file, const std::string_view* values);
    void Gather(int group, const TFoundFiles& files, THitRows& rows);
    char* Claim(TGroup& group, std::size_t size);
    char* NewBlockMemory();
    void OpenSpill();
    void Spill();
    void ReadSpill(std::uint64_t offset, char* out, std::size_t size);
    [[noreturn]] void Fail(int error) const;

    std::vector<TGroup> groups_;
    const std::size_t budget_;
    const std::size_t blockSize_;
    std::size_t inMemory_ = 0;
    std::vector<TBigBlock> bigBlocks_;  // where the blocks of blockSize_ bytes are carved
    std::size_t carved_ = 0;            // bytes of the last big block given to blocks
    std::vector<char*> free_;           // spilled blocks' memory, for the next blocks
    std::unique_ptr<std::FILE, TCloseFile> spill_;
    std::string spillPath_;  // the temporary file's path while it had one, for messages
    std::uint64_t spillSize_ = 0;
};

}  // namespace gleanor
