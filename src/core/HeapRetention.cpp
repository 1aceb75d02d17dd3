#include "core/HeapRetention.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gleanor {

namespace {

#if defined(__GLIBC__)
// glibc's own default: the top of the heap is trimmed once this much of it is free.
constexpr int kDefaultTrimThreshold = 128 * 1024;
// Far above what one round of the batch frees, so nothing is trimmed between rounds.
constexpr int kBatchTrimThreshold = 1 << 30;
#endif

}  // namespace

THeapRetention::THeapRetention() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kBatchTrimThreshold);
#endif
}

THeapRetention::~THeapRetention() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    malloc_trim(0);
#endif
}

}  // namespace gleanor
