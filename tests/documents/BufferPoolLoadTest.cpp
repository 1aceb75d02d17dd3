// The pool of file buffers: blocks are reused, the pool stays bounded, and documents loaded on
// some threads and destroyed on others keep their own bytes.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "documents/BufferPool.h"
#include "documents/XML_mijn_labels.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::TempDir;

// The pool is shared by the whole process. Emptying it before and after each test lets the tests
// state absolute counts, and keeps blocks left by one test from serving another.
class BufferPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ReleasePooledBuffers(); }
    void TearDown() override { ReleasePooledBuffers(); }
};

TEST_F(BufferPoolTest, BlockGivenBackServesTheNextAskOfAboutItsSize) {
    const char* first;
    {
        const TBuffer buffer = TBuffer::Take(100000);
        // Only the address is kept for comparison; it must not be read through once the buffer has
        // gone out of scope and its block is back in the pool.
        first = buffer.Data();
    }
    EXPECT_EQ(PoolContents().blocks, 1u);
    // 90000 bytes fit in the pooled block of at least 100000, so the same address has to come
    // back.
    const TBuffer again = TBuffer::Take(90000);
    EXPECT_EQ(again.Data(), first);
    EXPECT_GE(again.Capacity(), 90000u);
    // A block in use is not counted: taking it removes it from the pool.
    EXPECT_EQ(PoolContents().blocks, 0u);
}

TEST_F(BufferPoolTest, MuchLargerBlockIsNotHandedToASmallAsk) {
    // A small document may live for the whole run (the settings): it must not hold 8 MB.
    const char* large;
    {
        const TBuffer buffer = TBuffer::Take(std::size_t{8} << 20);
        large = buffer.Data();
    }
    const TBuffer small = TBuffer::Take(1000);
    // The large block would be big enough, so only a limit on waste can keep it back. It has to
    // remain in the pool, as the next count shows.
    EXPECT_NE(small.Data(), large);
    EXPECT_EQ(PoolContents().blocks, 1u);
}

TEST_F(BufferPoolTest, GrowsAPooledBlockWhenNoneIsLargeEnough) {
    { const TBuffer buffer = TBuffer::Take(100000); }
    // The pooled block is too small for 500000 bytes. It is taken out and enlarged; a separate new
    // block would leave the count at 1.
    const TBuffer larger = TBuffer::Take(500000);
    EXPECT_GE(larger.Capacity(), 500000u);
    EXPECT_EQ(PoolContents().blocks, 0u) << "the smaller block was not the one grown";
}

TEST_F(BufferPoolTest, KeepsAtMostItsBlocksAndBytes) {
    {
        std::vector<TBuffer> many;
        // All buffers are held at the same time, so they return together at the end of the block
        // and four of them find the pool full. Taken one after another, they would reuse a single
        // block.
        for (std::size_t i = 0; i < kPoolBlocks + 4; ++i) many.push_back(TBuffer::Take(1 << 20));
    }
    EXPECT_EQ(PoolContents().blocks, kPoolBlocks);
    {
        std::vector<TBuffer> large;
        // Three blocks of 15 MB are few in number but 45 MB together, so this part tests the limit
        // on bytes.
        for (int i = 0; i < 3; ++i) large.push_back(TBuffer::Take(std::size_t{15} << 20));
    }
    EXPECT_LE(PoolContents().bytes, kPoolBytes);
    // Empties the pool first, so that a count of 0 below can only mean that the oversized block
    // was not kept.
    ReleasePooledBuffers();
    { const TBuffer huge = TBuffer::Take(kPoolBytes + 1); }
    EXPECT_EQ(PoolContents().blocks, 0u) << "kept a block larger than the pool";
}

TEST_F(BufferPoolTest, TreePagesGoBackToThePoolBounded) {
    TempDir dir;
    std::string xml = "<mijnlabels>";
    for (int i = 0; i < 20000; ++i) xml += "<mijnlabel><naam>n</naam></mijnlabel>";
    xml += "</mijnlabels>";
    const std::string path = dir.Write("many_labels.xml", xml);
    { const auto labels = mijn_labels::LoadMijnlabels(path); }
    // The page count left by one tree is the baseline: loading the same file again must end with
    // the same number.
    const std::size_t pages = PoolContents().treePages;
    EXPECT_GT(pages, 0u);
    { const auto labels = mijn_labels::LoadMijnlabels(path); }
    EXPECT_EQ(PoolContents().treePages, pages) << "the second tree did not reuse the pages";
    {
        std::vector<mijn_labels::IXMLMijnlabelsType> held;
        // Holds enough trees at once to exceed the bound whatever a tree needs. With a bound of
        // 100 and 30 pages a tree, 100 / 30 + 2 gives 5 trees and 150 pages.
        for (std::size_t i = 0; i < kPoolTreePages / pages + 2; ++i) {
            held.push_back(mijn_labels::LoadMijnlabels(path));
        }
    }
    EXPECT_EQ(PoolContents().treePages, kPoolTreePages);
}

// Loaders hand documents to other threads, which check them and let them go, as the search's
// loading threads do; a block handed out twice or given back early shows as a wrong value.
TEST(BufferPoolThreadsTest, DocumentsLoadedOnSomeThreadsAndDestroyedOnOthersKeepTheirBytes) {
    TempDir dir;
    constexpr int kFiles = 24;
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f) {
        std::string xml = "<mijnlabels datum=\"file " + std::to_string(f) + "\">";
        // Sizes from a few dozen bytes to some hundred kilobytes, so that blocks are taken,
        // grown and dropped.
        for (int i = 0; i < (f * f * f) % 9000 + 1; ++i) {
            xml += "<mijnlabel><naam>" + std::to_string(f) + "</naam></mijnlabel>";
        }
        xml += "</mijnlabels>";
        paths.push_back(dir.Write("f" + std::to_string(f) + "_labels.xml", xml));
    }

    struct Loaded {
        int file;
        mijn_labels::IXMLMijnlabelsType doc;
    };
    std::mutex mutex;
    // Serves both waits, for room in the queue and for a document in it. Hence notify_all: waking
    // a single thread could pick one that waits for the other condition.
    std::condition_variable changed;
    std::deque<Loaded> queue;
    // Guarded by the mutex and equal to the number of producer threads. It is set before any
    // thread starts, so a consumer cannot take an empty queue for the end.
    int producing = 2;
    std::atomic<int> checked{0}, wrong{0};

    auto produce = [&](int first) {
        for (int round = 0; round < 30; ++round) {
            for (int f = first; f < kFiles; f += 2) {
                // Loads outside the lock, so that loads, checks and destructions can overlap.
                Loaded loaded{f, mijn_labels::LoadMijnlabels(paths[f])};
                std::unique_lock<std::mutex> lock(mutex);
                // At most 16 documents wait at a time, which limits memory and makes the producers
                // keep pace with the consumers.
                changed.wait(lock, [&] { return queue.size() < 16; });
                queue.push_back(std::move(loaded));
                changed.notify_all();
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        --producing;
        changed.notify_all();
    };
    auto consume = [&] {
        for (;;) {
            Loaded loaded;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || producing == 0; });
                // Empty after the wait means that both producers have finished. While documents
                // remain the loop goes on, so none is left unchecked.
                if (queue.empty()) return;
                // Moves the document out, so its last handle ends with this loop pass, on the
                // consumer's thread and outside the lock.
                loaded = std::move(queue.front());
                queue.pop_front();
                changed.notify_all();
            }
            const std::string name = std::to_string(loaded.file);
            const auto list = loaded.doc->Mijnlabel();
            bool ok = loaded.doc->Datum() == "file " + name;
            for (int i = 0; ok && i < list->Count(); ++i) ok = list->Items(i)->Naam() == name;
            if (!ok) ++wrong;
            ++checked;
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(produce, 0);
    threads.emplace_back(produce, 1);
    threads.emplace_back(consume);
    threads.emplace_back(consume);
    for (std::thread& thread : threads) thread.join();
    // The producers take the even and the odd files, 12 each, over 30 rounds: 720 documents.
    EXPECT_EQ(checked.load(), 30 * kFiles);
    EXPECT_EQ(wrong.load(), 0);
    // Read after the joins, when every document is gone. The amounts depend on how the threads
    // interleaved, so only the upper bounds can be checked.
    const TPoolContents left = PoolContents();
    EXPECT_LE(left.blocks, kPoolBlocks);
    EXPECT_LE(left.bytes, kPoolBytes);
    EXPECT_LE(left.treePages, kPoolTreePages);
}

}  // namespace
}  // namespace gleanor::xml
