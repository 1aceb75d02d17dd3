// The places that start threads: a job beside the caller, a group of threads, a serial queue and
// a tick; each gives the same outcome when no thread can be had.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Work.h"
#include "support/RefusedThreads.h"

namespace gleanor {
namespace {

using test::RefusedThreads;

std::string MessageOf(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(SerialQueueTest, RunsJobsInOrderAndSkipsThoseAfterAFailure) {
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "on its own thread" : "no thread to be had");
        std::optional<RefusedThreads> refused;
        if (!threads) refused.emplace();
        std::mutex mutex;
        std::vector<int> ran;
        std::vector<std::shared_future<std::exception_ptr>> done;
        // The first job runs until every job is queued, so that all of them wait together and a
        // queue that ran them out of order would show it.
        std::promise<void> allQueued;
        std::shared_future<void> queued = allQueued.get_future().share();
        {
            TSerialQueue queue;
            EXPECT_EQ(queue.OnItsOwnThread(), threads);
            for (int i = 0; i < 8; ++i) {
                done.push_back(queue.Add([&, i] {
                    if (i == 0 && threads) queued.wait();
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        ran.push_back(i);
                    }
                    if (i == 4) throw std::runtime_error("job 4 failed");
                }));
            }
            allQueued.set_value();
            for (int i = 0; i < 8; ++i) done[i].wait();
        }
        EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(MessageOf(done[i].get()), "") << i;
        // The failed job and every job after it report the failure.
        for (int i = 4; i < 8; ++i) EXPECT_EQ(MessageOf(done[i].get()), "job 4 failed") << i;
    }
}

TEST(SerialQueueTest, DropsJobsNotBegunWhenItGoesAndWaitsForTheOneRunning) {
    // All that the jobs and the releaser use outlives the queue.
    std::atomic<int> ran{0};
    std::promise<void> started;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::shared_future<std::exception_ptr> later;
    std::thread releaser;
    {
        TSerialQueue queue;
        queue.Add([&] {
            started.set_value();
            released.wait();
            ++ran;
        });
        later = queue.Add([&] { ++ran; });
        started.get_future().wait();
        // The running job is let go only once the queue dropped the one behind it.
        releaser = std::thread([&] {
            later.wait();
            release.set_value();
        });
    }
    releaser.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_THROW(later.get(), std::future_error);
}

TEST(AlongsideTest, RunsBesideTheCallerOrInJoinAndRaisesWhatTheJobRaised) {
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "on its own thread" : "no thread to be had");
        std::optional<RefusedThreads> refused;
        if (!threads) refused.emplace();
        std::thread::id ranOn;
        TAlongside job([&] {
            ranOn = std::this_thread::get_id();
            throw std::runtime_error("the job failed");
        });
        EXPECT_EQ(job.OnItsOwnThread(), threads);
        try {
            job.Join();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "the job failed");
        }
        EXPECT_EQ(ranOn == std::this_thread::get_id(), !threads);
        EXPECT_NO_THROW(job.Join());  // once raised, done with
    }
}

TEST(AlongsideTest, AJobWithoutAThreadThatIsNotJoinedNeverRuns) {
    RefusedThreads refused;
    bool ran = false;
    {
        TAlongside job([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

TEST(ThreadGroupTest, StartsAsManyAsCanBeHad) {
    std::atomic<int> ran{0};
    {
        int asked = 0;
        RefusedThreads refused([&] { return ++asked > 2; });
        TThreadGroup group;
        EXPECT_EQ(group.Start(5, [&] { ++ran; }), 2u);
        EXPECT_EQ(group.Count(), 2u);
        group.Join();
        EXPECT_EQ(group.Count(), 0u);
    }
    EXPECT_EQ(ran.load(), 2);
}

TEST(TickerTest, TicksUntilItGoesOrNotAtAllWithoutAThread) {
    std::atomic<int> ticks{0};
    std::promise<void> third;
    {
        TTicker ticker(std::chrono::milliseconds(1), [&] {
            if (++ticks == 3) third.set_value();
        });
        ASSERT_TRUE(ticker.Ticking());
        third.get_future().wait();
    }
    const int afterGoing = ticks.load();
    EXPECT_GE(afterGoing, 3);
    {
        RefusedThreads refused;
        TTicker ticker(std::chrono::milliseconds(1), [&] { ++ticks; });
        EXPECT_FALSE(ticker.Ticking());
    }
    EXPECT_EQ(ticks.load(), afterGoing);  // no tick after it went, none without a thread
}

}  // namespace
}  // namespace gleanor
