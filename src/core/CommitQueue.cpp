/*
 * Runs jobs in the order they were added on one worker thread and reports each outcome through a
 * future. Add and Run share the queue, the stop flag and the first failure under one mutex; once a
 * failure is stored, later jobs are completed with it instead of being run.
 */
#include "core/CommitQueue.h"

#include <system_error>
#include <utility>

namespace gleanor {

TCommitQueue::TCommitQueue() {
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a thread each job runs as it is added.
    }
}

TCommitQueue::~TCommitQueue() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

std::shared_future<std::exception_ptr> TCommitQueue::Add(std::function<void()> job) {
    TJob added{std::move(job), {}};
    std::shared_future<std::exception_ptr> done = added.done.get_future().share();
    if (!worker_.joinable()) {
        std::exception_ptr result = failure_;
        if (!result) {
            try {
                added.run();
            } catch (...) {
                result = failure_ = std::current_exception();
            }
        }
        added.done.set_value(result);
        return done;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The promise moves into the queue with its job, so the future had to be taken before.
        jobs_.push_back(std::move(added));
    }
    changed_.notify_all();
    return done;
}

void TCommitQueue::Run() {
    for (;;) {
        TJob job;
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // Tested before the queue, so waiting jobs are abandoned on stop; their futures then
            // report a broken promise.
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            failure = failure_;
        }
        if (!failure) {
            try {
                // Runs without the mutex held, so Add can queue more meanwhile.
                job.run();
            } catch (...) {
                failure = std::current_exception();
                std::lock_guard<std::mutex> lock(mutex_);
                failure_ = failure;
            }
        }
        job.done.set_value(failure);  // null when the job ran and succeeded
    }
}

}  // namespace gleanor
