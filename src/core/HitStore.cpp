#include "core/HitStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "documents/Errors.h"

namespace gleanor {

namespace {

char* Put(char* at, std::uint32_t value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

}  // namespace

std::string HitBudgetMessage(std::size_t budget) {
    return "Cannot keep the hits of the labels: the memory available is too small for the "
           "batch's hit budget of " +
           std::to_string((budget + (std::size_t{1} << 20) - 1) >> 20) + " MB";
}

// A block is a quarter of each label's share of the budget, so that the budget holds a few
// blocks of every label; within bounds that keep blocks worth a write and the last block of a
// label small.
THitStore::THitStore(std::size_t groups, std::size_t budget)
    : groups_(groups),
      budget_(budget),
      blockSize_(std::clamp<std::size_t>(budget / (4 * std::max<std::size_t>(groups, 1)),
                                         std::size_t{4} << 10, std::size_t{256} << 10)) {}

THitStore::~THitStore() = default;

void THitStore::Add(int group, std::uint32_t file, const std::string_view* values) {
    try {
        Append(group, file, values);
        if (inMemory_ > budget_) Spill();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(HitBudgetMessage(budget_));
    }
}

void THitStore::View(int group, const TFoundFiles& files, THitRows& rows) {
    try {
        Gather(group, files, rows);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(HitBudgetMessage(budget_));
    }
}

void THitStore::Append(int group, std::uint32_t file, const std::string_view* values) {
    TGroup& g = groups_[group];
    ++g.counts.hits;
    if (g.counts.hits == 1 || g.lastFile != file) {
        ++g.counts.files;
        g.lastFile = file;
    }
    constexpr int kValues = THitRecord::kValues;
    std::size_t size = THitRecord::kHead;
    for (int v = 0; v < kValues; ++v) size += values[v].size();
    char* at = Claim(g, size);
    at = Put(at, file);
    for (int v = 0; v < kValues; ++v) at = Put(at, static_cast<std::uint32_t>(values[v].size()));
    for (int v = 0; v < kValues; ++v) {
        if (!values[v].empty()) std::memcpy(at, values[v].data(), values[v].size());
        at += values[v].size();
    }
}

void THitStore::Gather(int group, const TFoundFiles& files, THitRows& rows) {
    const std::vector<TBlock>& blocks = groups_[group].blocks;
    rows.files_ = &files;
    rows.records_.clear();
    rows.records_.reserve(static_cast<std::size_t>(groups_[group].counts.hits));
    std::size_t spilled = 0;
    for (const TBlock& block : blocks) {
        if (!block.data) spilled += block.used;
    }
    if (spilled > rows.readBackSize_) {
        rows.readBack_.reset();
        rows.readBack_ = NewBigBlock(spilled);
        rows.readBackSize_ = spilled;
    }
    char* readBack = rows.readBack_.get();
    for (const TBlock& block : blocks) {
        const char* at = block.data;
        if (!at) {
            ReadSpill(block.spillOffset, readBack, block.used);
            at = readBack;
            readBack += block.used;
        }
        for (const char* const end = at + block.used; at < end; at += THitRecord(at).Size()) {
            rows.records_.push_back(at);
        }
    }
}

char* THitStore::Claim(TGroup& group, std::size_t size) {
    if (group.blocks.empty() || !group.blocks.back().data ||
        group.blocks.back().capacity - group.blocks.back().used < size) {
        TBlock block;
        block.capacity = std::max(size, blockSize_);
        if (block.capacity == blockSize_) {
            block.data = NewBlockMemory();
        } else {
            block.large.reset(new char[block.capacity]);  // only written bytes are read
            block.data = block.large.get();
        }
        inMemory_ += block.capacity;
        group.blocks.push_back(std::move(block));
    }
    TBlock& block = group.blocks.back();
    char* at = block.data + block.used;
    block.used += size;
    return at;
}

// Memory for a block of blockSize_ bytes: one given up by a spilled block, or the next piece of a
// big block, which the system may back with huge pages (a page fault per 2 MB rather than per
// 4 KB, for the budget's worth of blocks filled once).
char* THitStore::NewBlockMemory() {
    if (!free_.empty()) {
        char* const memory = free_.back();
        free_.pop_back();
        return memory;
    }
    if (bigBlocks_.empty() || kBigBlockAlign - carved_ < blockSize_) {
        bigBlocks_.push_back(NewBigBlock(kBigBlockAlign));
        carved_ = 0;
    }
    char* const memory = bigBlocks_.back().get() + carved_;
    carved_ += blockSize_;
    return memory;
}

// Makes the temporary file in the folder for temporary files (TMPDIR), without a name from then
// on, so that nothing is left behind however the program ends.
void THitStore::OpenSpill() {
    // TMPDIR as given: a folder that is not there is the user's to hear of, not a reason to write
    // elsewhere.
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    spillPath_ = folder + "/gleanor-hits-XXXXXX";
    const int fd = ::mkostemp(spillPath_.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno);
    ::unlink(spillPath_.c_str());
    spill_.reset(::fdopen(fd, "w+b"));
    if (!spill_) {
        const int error = errno;
        ::close(fd);
        Fail(error);
    }
}

// Moves every block in memory to the temporary file, the last of each label too: the next hit of
// a label starts a new block.
void THitStore::Spill() {
    if (!spill_) OpenSpill();
    for (TGroup& group : groups_) {
        for (; group.firstInMemory < group.blocks.size(); ++group.firstInMemory) {
            TBlock& block = group.blocks[group.firstInMemory];
            if (std::fwrite(block.data, 1, block.used, spill_.get()) != block.used) Fail(errno);
            block.spillOffset = spillSize_;
            spillSize_ += block.used;
            inMemory_ -= block.capacity;
            // Kept for the next blocks: memory the system hands out afresh costs a page fault per
            // page, more than the copy into it.
            if (!block.large) free_.push_back(block.data);
            block.large.reset();
            block.data = nullptr;
        }
    }
}

void THitStore::ReadSpill(std::uint64_t offset, char* out, std::size_t size) {
    if (std::fflush(spill_.get()) != 0 ||
        ::fseeko(spill_.get(), static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(out, 1, size, spill_.get()) != size ||
        ::fseeko(spill_.get(), 0, SEEK_END) != 0) {
        Fail(errno);
    }
}

void THitStore::Fail(int error) const {
    Error failure("Cannot keep the hits of the labels in a temporary file: " +
                  std::string(std::strerror(error ? error : EIO)));
    failure.SetFile(spillPath_);
    throw failure;
}

}  // namespace gleanor
