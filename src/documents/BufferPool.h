#pragma once
// Memory for the bytes of the files being loaded or written. A loaded document keeps its file's
// bytes (the tree points into them); when it goes, the block returns to a small process-wide pool
// that the next load takes from, so that a search over thousands of files reuses memory that is
// already mapped instead of faulting in fresh pages for every file. A file being written takes
// its write block from the same pool. Safe to use from any thread.

#include <cstddef>
#include <functional>

#include "documents/Stop.h"

namespace gleanor::xml {

// Most blocks the pool keeps while no one uses them.
inline constexpr std::size_t kPoolBlocks = 8;
// Most bytes the pool keeps while no one uses them; a larger block goes back to the system.
inline constexpr std::size_t kPoolBytes = std::size_t{32} << 20;

// A block of memory of at least the size asked for; gives it back to the pool when it goes.
class TBuffer {
public:
    // No block.
    TBuffer() = default;
    // A block of at least `size` bytes, from the pool when one there is large enough. Throws
    // std::bad_alloc when memory runs out, or at once when `size` is more than half of the
    // physical memory (such a file could never be parsed, and touching it would only push the
    // system into swapping or the out-of-memory killer).
    static TBuffer Take(std::size_t size);
    // Gives the block back.
    ~TBuffer() { Release(); }
    TBuffer(TBuffer&& other) noexcept;
    TBuffer& operator=(TBuffer&& other) noexcept;
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;

    // The block's first byte; null when there is no block.
    char* Data() const { return data_; }
    // The block's size in bytes, at least the size asked for.
    std::size_t Capacity() const { return capacity_; }
    // Gives the block back to the pool now; afterwards there is no block.
    void Release() noexcept;
    // Makes the block at least `size` bytes, keeping its bytes (it may move). Throws
    // std::bad_alloc when memory runs out, keeping the block as it was.
    void Grow(std::size_t size);

private:
    TBuffer(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}

    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

// Most pages of node trees the pool keeps while no one uses them.
inline constexpr std::size_t kPoolTreePages = 512;

// Makes the parser take the pages of its node trees (32 KB each) from the pool as well, for the
// same reason, and give them back to it; other allocations of the parser are left to malloc.
// The document component does this once as the program starts.
void PoolTreePages();

// While it lives, the parser's asks for memory on this thread fail once `stop` asks to stop, so
// that a parse ends within a page of its tree (32 KB), as when memory runs out; the parser has no
// other way to be stopped. The caller then raises TCancelled instead of the parser's error.
class TParseStop {
public:
    explicit TParseStop(const TStopRequest& stop);
    ~TParseStop();
    TParseStop(const TParseStop&) = delete;
    TParseStop& operator=(const TParseStop&) = delete;

private:
    const TStopRequest* outer_;
};

namespace internal {
// Called on every ask of a parse for memory (tests).
extern std::function<void()> onParseAllocation;
}  // namespace internal

// What the pool holds while no one uses it.
struct TPoolContents {
    std::size_t blocks = 0;     // file buffers
    std::size_t bytes = 0;      // their bytes
    std::size_t treePages = 0;  // pages of node trees
};

// What the pool holds now.
TPoolContents PoolContents();

// Gives every block and page the pool holds back to the system (those in use stay).
void ReleasePooledBuffers();

}  // namespace gleanor::xml
