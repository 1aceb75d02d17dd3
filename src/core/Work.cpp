/*
 * Starts threads through StartThread alone; a thread object left unjoinable is how each class
 * later knows it must manage without one. TAlongside and TSerialQueue catch what a job throws and
 * hand it over through Join() or a future. The functions given to TThreadGroup and TTicker run
 * unwrapped, so they must not let an exception out, which would end the program. In the queue and
 * the ticker, a flag set under the mutex and a notification end the loop before the destructor
 * joins.
 */
#include "core/Work.h"

#include <system_error>
#include <utility>

namespace gleanor {

namespace internal {
std::function<bool()> refuseThread;
}  // namespace internal

bool StartThread(std::thread& thread, std::function<void()> body) {
    if (internal::refuseThread && internal::refuseThread()) return false;
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;  // EAGAIN: the system or a limit has no thread to give
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TAlongside

TAlongside::TAlongside(std::function<void()> job) : job_(std::move(job)) {
    StartThread(thread_, [this] {
        try {
            job_();
        } catch (...) {
            failure_ = std::current_exception();
        }
    });
}

TAlongside::~TAlongside() {
    if (thread_.joinable()) thread_.join();
}

void TAlongside::Join() {
    // Calling this twice is harmless: ranOnThread_ or the emptied job_ keeps the job from running
    // again.
    if (thread_.joinable()) {
        thread_.join();
        ranOnThread_ = true;
    } else if (job_ && !ranOnThread_) {
        // job_ is emptied before the call, so a job that throws is not repeated by a later Join().
        std::exchange(job_, nullptr)();  // raises straight to the caller
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

// ---------------------------------------------------------------------------------------------
// TThreadGroup

unsigned TThreadGroup::Start(unsigned count, const std::function<void()>& body) {
    unsigned started = 0;
    for (; started < count; ++started) {
        std::thread thread;
        // Each call copies `body`, so one thread's start does not use it up for the next. With
        // count 4 and the third start refused, two threads are kept and 2 is returned.
        if (!StartThread(thread, body)) break;
        threads_.push_back(std::move(thread));
    }
    return started;
}

void TThreadGroup::Join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

// ---------------------------------------------------------------------------------------------
// TSerialQueue

TSerialQueue::TSerialQueue() {
    StartThread(worker_, [this] { Run(); });
}

TSerialQueue::~TSerialQueue() {
    if (!worker_.joinable()) return;
    std::deque<TJob> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        dropped.swap(jobs_);
    }
    dropped.clear();  // their futures hear of it now, not after the running job
    changed_.notify_all();
    worker_.join();
}

std::exception_ptr TSerialQueue::RunOrSkip(TJob& job, std::exception_ptr failure) {
    if (failure) return failure;
    try {
        job.run();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

std::shared_future<std::exception_ptr> TSerialQueue::Add(std::function<void()> job) {
    TJob added{std::move(job), {}};
    // The future is taken first, because `added` may be moved into the queue below.
    std::shared_future<std::exception_ptr> done = added.done.get_future().share();
    if (!worker_.joinable()) {
        // With no worker, failure_ is touched only by the caller of Add(), so no lock is taken.
        const std::exception_ptr result = RunOrSkip(added, failure_);
        if (!failure_) failure_ = result;
        added.done.set_value(result);
        return done;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(added));
    }
    changed_.notify_all();
    return done;
}

void TSerialQueue::Run() {
    for (;;) {
        TJob job;
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Copied under the lock so that the job can run without it and Add() is not held up
            // meanwhile.
            failure = failure_;
        }
        const std::exception_ptr result = RunOrSkip(job, failure);
        // Only the first failure is stored. If A succeeds, B throws and C follows, A's future
        // gives null while B's and C's both give B's error.
        if (result && !failure) {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = result;
        }
        job.done.set_value(result);
    }
}

// ---------------------------------------------------------------------------------------------
// TTicker

TTicker::TTicker(std::chrono::milliseconds period, std::function<void()> tick)
    : period_(period), tick_(std::move(tick)) {
    StartThread(thread_, [this] { Run(); });
}

TTicker::~TTicker() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TTicker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for gives false when the period runs out, which means a tick, and true once done_ is
    // set. The first tick therefore comes one period after the start.
    while (!changed_.wait_for(lock, period_, [this] { return done_; })) {
        // Unlocked during the tick so the destructor can set done_ meanwhile; the next wait then
        // ends at once.
        lock.unlock();
        tick_();
        lock.lock();
    }
}

}  // namespace gleanor
