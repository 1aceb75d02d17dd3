#include "core/BigBlock.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace gleanor {

TBigBlock NewBigBlock(std::size_t size) {
    const std::size_t rounded = (size + kBigBlockAlign - 1) / kBigBlockAlign * kBigBlockAlign;
    void* block = std::aligned_alloc(kBigBlockAlign, rounded);
    if (!block) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are off or used up, the block works as ordinary memory.
    ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return TBigBlock(static_cast<char*>(block));
}

}  // namespace gleanor
