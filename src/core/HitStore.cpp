#include "core/HitStore.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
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

THitStore::~THitStore() {
    if (spill_ >= 0) ::close(spill_);
}

std::pair<std::size_t, std::size_t> THitRows::LoadPart(std::size_t part) const {
    store_->LoadPart(*this, part);
    const std::size_t end = part + 1 < parts_.size() ? parts_[part + 1].firstRow : rowCount_;
    return {parts_[part].firstRow, end};
}

void THitStore::Add(int group, std::uint32_t file, const std::string_view* values) {
    try {
        Append(group, file, values);
        NoteMemory();
        if (inMemory_ > budget_) Spill();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(HitBudgetMessage(budget_));
    }
}

void THitStore::View(int group, const TFoundFiles& files, THitRows& rows) {
    try {
        Gather(group, &files, rows);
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

// The label's blocks in parts of about a read-back's worth each, so that reading them back takes
// that much memory, however large the label is; a block larger than that is a part of its own.
void THitStore::Gather(int group, const TFoundFiles* files, THitRows& rows) {
    const std::vector<TBlock>& blocks = groups_[group].blocks;
    rows.store_ = this;
    rows.group_ = group;
    rows.files_ = files;
    rows.parts_.clear();
    rows.rowCount_ = 0;
    const std::size_t partBytes = std::max(blockSize_, std::min(budget_ / 8, std::size_t{8} << 20));
    std::size_t bytes = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (rows.parts_.empty() || bytes + blocks[b].used > partBytes) {
            rows.parts_.push_back({b, b + 1, rows.rowCount_});
            bytes = 0;
        } else {
            rows.parts_.back().endBlock = b + 1;
        }
        bytes += blocks[b].used;
        rows.rowCount_ += blocks[b].records;
    }
    if (rows.parts_.empty()) rows.parts_.push_back({0, 0, 0});
    LoadPart(rows, 0);
}

// Reads the spilled blocks of a part back, those that lie one after the other in the file in one
// read, and finds where each record starts.
void THitStore::LoadPart(const THitRows& rows, std::size_t p) {
    try {
        const THitRows::TPart& part = rows.parts_[p];
        const std::vector<TBlock>& blocks = groups_[rows.group_].blocks;
        std::size_t spilled = 0;
        for (std::size_t b = part.firstBlock; b < part.endBlock; ++b) {
            if (!blocks[b].data) spilled += blocks[b].used;
        }
        if (spilled > readBackCapacity_) {
            readBack_.reset();
            readBackCapacity_ = 0;
            readBack_ = NewBigBlock(spilled);
            readBackCapacity_ = spilled;
            NoteMemory();
        }
        const std::size_t end =
            p + 1 < rows.parts_.size() ? rows.parts_[p + 1].firstRow : rows.rowCount_;
        rows.first_ = part.firstRow;
        rows.records_.clear();
        rows.records_.reserve(end - part.firstRow);
        char* readBack = readBack_.get();
        for (std::size_t b = part.firstBlock; b < part.endBlock;) {
            const char* at = blocks[b].data;
            std::size_t run = 1;
            if (!at) {
                std::size_t bytes = blocks[b].used;
                while (b + run < part.endBlock && !blocks[b + run].data &&
                       blocks[b + run].spillOffset == blocks[b].spillOffset + bytes) {
                    bytes += blocks[b + run].used;
                    ++run;
                }
                ReadSpill(blocks[b].spillOffset, readBack, bytes);
                at = readBack;
                readBack += bytes;
            }
            for (std::size_t r = 0; r < run; ++r, ++b) {
                for (const char* const stop = at + blocks[b].used; at < stop;
                     at += THitRecord(at).Size()) {
                    rows.records_.push_back(at);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(HitBudgetMessage(budget_));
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
    ++block.records;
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
    spill_ = fd;
}

// Moves every block in memory to the temporary file, the last of each label too: the next hit of
// a label starts a new block. The blocks go in writes of many blocks at once.
void THitStore::Spill() {
    if (spill_ < 0) OpenSpill();
    constexpr int kPieces = IOV_MAX < 1024 ? IOV_MAX : 1024;
    iovec pieces[kPieces];
    TBlock* sent[kPieces];
    int count = 0;
    std::size_t bytes = 0;
    const auto flush = [&] {
        WriteSpill(pieces, count, bytes);
        for (int i = 0; i < count; ++i) {
            TBlock& block = *sent[i];
            block.spillOffset = spillSize_;
            spillSize_ += block.used;
            inMemory_ -= block.capacity;
            // Kept for the next blocks: memory the system hands out afresh costs a page fault
            // per page, more than the copy into it.
            if (!block.large) free_.push_back(block.data);
            block.large.reset();
            block.data = nullptr;
        }
        count = 0;
        bytes = 0;
    };
    for (TGroup& group : groups_) {
        for (; group.firstInMemory < group.blocks.size(); ++group.firstInMemory) {
            TBlock& block = group.blocks[group.firstInMemory];
            pieces[count] = iovec{block.data, block.used};
            sent[count] = &block;
            bytes += block.used;
            if (++count == kPieces) flush();
        }
    }
    if (count > 0) flush();
}

// Writes `count` pieces of `bytes` in all at the end of the temporary file.
void THitStore::WriteSpill(const iovec* pieces, int count, std::size_t bytes) {
    std::vector<iovec> rest(pieces, pieces + count);
    iovec* next = rest.data();
    std::uint64_t offset = spillSize_;
    while (bytes > 0) {
        const ssize_t written =
            ::pwritev(spill_, next, std::min(count, IOV_MAX), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        if (written == 0) Fail(ENOSPC);
        std::size_t done = static_cast<std::size_t>(written);
        bytes -= done;
        offset += done;
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

void THitStore::ReadSpill(std::uint64_t offset, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::pread(spill_, out, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        if (got == 0) Fail(EIO);
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
}

void THitStore::Fail(int error) const {
    Error failure("Cannot keep the hits of the labels in a temporary file: " +
                  std::string(std::strerror(error ? error : EIO)));
    failure.SetFile(spillPath_);
    throw failure;
}

}  // namespace gleanor
