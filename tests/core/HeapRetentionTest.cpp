// Retaining freed heap memory during a batch, and giving it back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/HeapRetention.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gleanor {
namespace {

#if defined(__GLIBC__)

constexpr std::size_t kBlock = 16 * 1024;  // below the threshold for separate mappings
constexpr std::size_t kBlocks = 512;       // 8 MB in all
constexpr std::size_t kTotal = kBlock * kBlocks;

// Allocates and touches 8 MB in small blocks, frees them, and returns the free memory left at
// the top of the heap, which is what trimming hands back to the system.
std::size_t FreeTopAfterChurn() {
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        void* block = std::malloc(kBlock);
        static_cast<volatile char*>(block)[0] = 1;
        static_cast<volatile char*>(block)[kBlock - 1] = 1;
        blocks.push_back(block);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    return mallinfo2().keepcost;
}

TEST(HeapRetentionTest, FreedMemoryStaysWhileAliveAndIsReleasedAfter) {
    {
        const THeapRetention keep;
        EXPECT_GE(FreeTopAfterChurn(), kTotal / 2);
    }
    EXPECT_LT(mallinfo2().keepcost, kTotal / 2);
    // The usual policy is back: the same churn leaves the memory with the system.
    EXPECT_LT(FreeTopAfterChurn(), kTotal / 2);
}

#endif

}  // namespace
}  // namespace gleanor
