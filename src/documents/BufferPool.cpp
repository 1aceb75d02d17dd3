#include "documents/BufferPool.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <pugixml.hpp>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLEANOR_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GLEANOR_ASAN 1
#endif
#ifdef GLEANOR_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace gleanor::xml {

namespace internal {
std::function<void()> onParseAllocation;
}  // namespace internal

namespace {

// Under the address sanitizer a pooled block is poisoned, so that a use after its document went
// is still reported although the memory was never freed.
void Poison(char* data, std::size_t size) {
#ifdef GLEANOR_ASAN
    ASAN_POISON_MEMORY_REGION(data, size);
#else
    (void)data;
    (void)size;
#endif
}

void Unpoison(char* data, std::size_t size) {
#ifdef GLEANOR_ASAN
    ASAN_UNPOISON_MEMORY_REGION(data, size);
#else
    (void)data;
    (void)size;
#endif
}

struct TBlock {
    char* data;
    std::size_t capacity;
};

struct TPool {
    TPool() { blocks.reserve(kPoolBlocks + 1); }  // giving back never allocates
    std::mutex mutex;
    std::vector<TBlock> blocks;
    std::size_t bytes = 0;
};

// Never destroyed: documents held by static objects give their blocks back at exit.
TPool& Pool() {
    static TPool* const pool = new TPool();
    return *pool;
}

// Half of the physical memory: no file larger than that can be loaded.
std::size_t LargestBuffer() {
    static const std::size_t largest = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return static_cast<std::size_t>(-1) / 4;
        return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
    }();
    return largest;
}

// Sizes are rounded up by at most an eighth, so that files of similar size share blocks.
std::size_t RoundUp(std::size_t size) {
    std::size_t step = 4096;
    while (step < size / 8) step *= 2;
    return std::max(step, (size + step - 1) / step * step);
}

// A pooled block serves a request when it is not so much larger that a long-lived document
// would hold on to memory it does not use.
bool Serves(std::size_t capacity, std::size_t size) {
    return capacity >= size && capacity <= std::max(size * 4, std::size_t{256} << 10);
}

void RemoveAt(TPool& pool, std::size_t index) {
    pool.bytes -= pool.blocks[index].capacity;
    pool.blocks[index] = pool.blocks.back();
    pool.blocks.pop_back();
}

// The parser asks for the pages of its trees 32 KB at a time (larger pages only for long texts);
// every ask from 32 KB up to this size gets a block of this size, which the cache can hand to
// any later such ask.
constexpr std::size_t kTreePage = 33 * 1024;
constexpr std::size_t kTreePageAskFrom = 32 * 1024;

struct TPageCache {
    TPageCache() { pages.reserve(kPoolTreePages); }  // giving back never allocates
    std::mutex mutex;
    std::vector<void*> pages;
};

TPageCache& PageCache() {
    static TPageCache* const cache = new TPageCache();
    return *cache;
}

// The stop of the parse running on this thread, if any.
thread_local const TStopRequest* parseStop = nullptr;

void* AllocateTreeMemory(std::size_t size) {
    if (parseStop) {
        if (internal::onParseAllocation) internal::onParseAllocation();
        if (parseStop->Asked()) return nullptr;
    }
    if (size < kTreePageAskFrom || size > kTreePage) return std::malloc(size);
    TPageCache& cache = PageCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.pages.empty()) {
            void* page = cache.pages.back();
            cache.pages.pop_back();
            Unpoison(static_cast<char*>(page), kTreePage);
            return page;
        }
    }
    return std::malloc(kTreePage);
}

// Any block of page size goes to the cache: the size is told by malloc itself, so a block the
// parser had before the cache was in place is as good as one of its own.
void DeallocateTreeMemory(void* memory) {
    if (!memory) return;
    const std::size_t usable = malloc_usable_size(memory);
    if (usable >= kTreePage && usable < kTreePage + 4096) {
        TPageCache& cache = PageCache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.pages.size() < kPoolTreePages) {
            Poison(static_cast<char*>(memory), kTreePage);
            cache.pages.push_back(memory);
            return;
        }
    }
    std::free(memory);
}

}  // namespace

TParseStop::TParseStop(const TStopRequest& stop) : outer_(parseStop) { parseStop = &stop; }

TParseStop::~TParseStop() { parseStop = outer_; }

void PoolTreePages() {
    pugi::set_memory_management_functions(AllocateTreeMemory, DeallocateTreeMemory);
}

TBuffer TBuffer::Take(std::size_t size) {
    if (size > LargestBuffer()) throw std::bad_alloc();
    const std::size_t capacity = RoundUp(size);
    TPool& pool = Pool();
    TBlock grow{nullptr, 0};
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        std::size_t best = pool.blocks.size();
        std::size_t largestSmaller = pool.blocks.size();
        for (std::size_t i = 0; i < pool.blocks.size(); ++i) {
            const std::size_t have = pool.blocks[i].capacity;
            if (Serves(have, size)) {
                if (best == pool.blocks.size() || have < pool.blocks[best].capacity) best = i;
            } else if (have < size && (largestSmaller == pool.blocks.size() ||
                                       have > pool.blocks[largestSmaller].capacity)) {
                largestSmaller = i;
            }
        }
        if (best < pool.blocks.size()) {
            const TBlock block = pool.blocks[best];
            RemoveAt(pool, best);
            Unpoison(block.data, block.capacity);
            return TBuffer(block.data, block.capacity);
        }
        // Growing a pooled block keeps the pages it has (a large block grows by remapping).
        if (largestSmaller < pool.blocks.size()) {
            grow = pool.blocks[largestSmaller];
            RemoveAt(pool, largestSmaller);
        }
    }
    if (grow.data) {
        Unpoison(grow.data, grow.capacity);
        void* data = std::realloc(grow.data, capacity);
        if (!data) {
            TBuffer(grow.data, grow.capacity).Release();
            throw std::bad_alloc();
        }
        return TBuffer(static_cast<char*>(data), capacity);
    }
    void* data = std::malloc(capacity);
    if (!data) throw std::bad_alloc();
    return TBuffer(static_cast<char*>(data), capacity);
}

TBuffer::TBuffer(TBuffer&& other) noexcept : data_(other.data_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.capacity_ = 0;
}

TBuffer& TBuffer::operator=(TBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = other.data_;
        capacity_ = other.capacity_;
        other.data_ = nullptr;
        other.capacity_ = 0;
    }
    return *this;
}

void TBuffer::Release() noexcept {
    if (!data_) return;
    const TBlock given{data_, capacity_};
    data_ = nullptr;
    capacity_ = 0;
    if (given.capacity > kPoolBytes) {
        std::free(given.data);
        return;
    }
    TBlock dropped[kPoolBlocks + 1];
    std::size_t droppedCount = 0;
    {
        TPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        Poison(given.data, given.capacity);
        pool.blocks.push_back(given);
        pool.bytes += given.capacity;
        // Over a bound, the smallest blocks go first: a large one serves more files.
        while (pool.blocks.size() > kPoolBlocks || pool.bytes > kPoolBytes) {
            std::size_t smallest = 0;
            for (std::size_t i = 1; i < pool.blocks.size(); ++i) {
                if (pool.blocks[i].capacity < pool.blocks[smallest].capacity) smallest = i;
            }
            dropped[droppedCount++] = pool.blocks[smallest];
            RemoveAt(pool, smallest);
        }
    }
    for (std::size_t i = 0; i < droppedCount; ++i) {
        Unpoison(dropped[i].data, dropped[i].capacity);
        std::free(dropped[i].data);
    }
}

void TBuffer::Grow(std::size_t size) {
    if (size <= capacity_) return;
    const std::size_t capacity = RoundUp(size);
    // A large block grows by remapping its pages, without a copy.
    void* data = std::realloc(data_, capacity);
    if (!data) throw std::bad_alloc();
    data_ = static_cast<char*>(data);
    capacity_ = capacity;
}

TPoolContents PoolContents() {
    TPoolContents contents;
    {
        TPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        contents.blocks = pool.blocks.size();
        contents.bytes = pool.bytes;
    }
    TPageCache& cache = PageCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    contents.treePages = cache.pages.size();
    return contents;
}

void ReleasePooledBuffers() {
    std::vector<TBlock> blocks;
    blocks.reserve(kPoolBlocks + 1);
    {
        TPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        blocks.assign(pool.blocks.begin(), pool.blocks.end());
        pool.blocks.clear();
        pool.bytes = 0;
    }
    for (const TBlock& block : blocks) {
        Unpoison(block.data, block.capacity);
        std::free(block.data);
    }
    std::vector<void*> pages;
    pages.reserve(kPoolTreePages);
    {
        TPageCache& cache = PageCache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        pages.assign(cache.pages.begin(), cache.pages.end());
        cache.pages.clear();
    }
    for (void* page : pages) {
        Unpoison(static_cast<char*>(page), kTreePage);
        std::free(page);
    }
}

}  // namespace gleanor::xml
