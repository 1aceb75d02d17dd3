#pragma once
// Memory for stores that grow to many megabytes and are filled once, front to back: asked for
// in 2 MB aligned blocks that the system may back with huge pages, so that filling them costs
// one page fault per 2 MB instead of one per 4 KB.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace gleanor {

struct TFreeBigBlock {
    void operator()(char* block) const { std::free(block); }
};
using TBigBlock = std::unique_ptr<char[], TFreeBigBlock>;

// The alignment and size step of a big block.
constexpr std::size_t kBigBlockAlign = std::size_t{2} << 20;

// A block of at least `size` bytes, left unfilled; throws std::bad_alloc when there is no room.
TBigBlock NewBigBlock(std::size_t size);

}  // namespace gleanor
