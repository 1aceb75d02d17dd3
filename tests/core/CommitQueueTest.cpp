// Finishing saves in order on a second thread, stopping at the first failure.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/CommitQueue.h"

namespace gleanor {
namespace {

std::string MessageOf(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(CommitQueueTest, RunsJobsInOrderAndSkipsThoseAfterAFailure) {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<std::shared_future<std::exception_ptr>> done;
    {
        TCommitQueue queue;
        for (int i = 0; i < 8; ++i) {
            done.push_back(queue.Add([&, i] {
                // Early jobs take longer, so that a queue running them out of order shows.
                std::this_thread::sleep_for(std::chrono::milliseconds(8 - i));
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ran.push_back(i);
                }
                if (i == 4) throw std::runtime_error("job 4 failed");
            }));
        }
        for (int i = 0; i < 8; ++i) done[i].wait();
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MessageOf(done[i].get()), "") << i;
    // The failed job and every job after it report the failure.
    for (int i = 4; i < 8; ++i) EXPECT_EQ(MessageOf(done[i].get()), "job 4 failed") << i;
}

TEST(CommitQueueTest, DropsJobsNotStartedWhenItGoes) {
    std::atomic<int> ran{0};
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::shared_future<std::exception_ptr> later;
    std::thread releaser;
    {
        TCommitQueue queue;
        queue.Add([&] {
            started.set_value();
            released.wait();
            ++ran;
        });
        later = queue.Add([&] { ++ran; });
        started.get_future().wait();
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release.set_value();
        });
    }
    releaser.join();
    // The running job was waited for; the one behind it never ran, and says so.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_THROW(later.get(), std::future_error);
}

}  // namespace
}  // namespace gleanor
