#pragma once
// Finishing saves one after the other on a thread of its own, so that the disk stores one
// save's files while the caller produces the next.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace gleanor {

class TCommitQueue {
public:
    TCommitQueue();
    // Jobs not yet started are dropped; one running is waited for.
    ~TCommitQueue();
    TCommitQueue(const TCommitQueue&) = delete;
    TCommitQueue& operator=(const TCommitQueue&) = delete;

    // Runs `job` after every job added before it, unless one of those failed: then it is
    // skipped, as a save that one after the other would never have reached. The future gives
    // the job's error, the earlier failure for a skipped job, or null.
    std::shared_future<std::exception_ptr> Add(std::function<void()> job);

private:
    struct TJob {
        std::function<void()> run;
        std::promise<std::exception_ptr> done;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TJob> jobs_;
    std::exception_ptr failure_;  // of the first job that failed
    bool stop_ = false;
    std::thread worker_;  // not running when no thread could be had: Add() then runs the job
};

}  // namespace gleanor
