#pragma once
// How long work runs. The control of one piece of work (a scan, a search, the batch, a save):
// how far it got, for a window or a terminal to show, and a request to stop, checked between
// files. And the only places where the program's libraries start threads: a job beside the
// caller's own work, a group of like threads, a serial queue and a periodic tick. Each does
// without a thread when none can be had: the work then runs on the caller's thread, or is
// shared by fewer threads, with the same outcome.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "documents/Stop.h"

namespace gleanor {

// How far the work got, as read at one moment.
struct TProgressSnapshot {
    std::size_t done = 0;   // files (or folders) done
    std::size_t total = 0;  // 0 when not known in advance
    std::size_t label = 0;  // the batch's label being saved, counted from 1; 0 before saving
    std::size_t labels = 0;
    std::size_t found = 0;    // labelled files found so far (the scan)
    std::size_t skipped = 0;  // labelled files passed over because they could not be read
    std::string current;      // what is being worked on (a file or folder path, as bytes)
};

// The stop/progress record of one piece of work. The work runs on one thread; any other thread
// may read the progress and ask it to stop.
class TWork {
public:
    // Asks the work to stop at the next point where it can (any thread).
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    // True once a stop was asked for.
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // The flag a stop sets, for work that checks it within a step (a long read).
    const std::atomic<bool>& CancelFlag() const { return cancelled_; }

    // The progress so far (any thread).
    TProgressSnapshot Snapshot() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return progress_;
    }

    // Work side. Sets the number of steps to come (0 when unknown).
    void Begin(std::size_t total) {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.done = 0;
        progress_.total = total;
    }
    // Work side, before step `index` (counted from 0) on `current`: raises TCancelled when a stop
    // was asked for, so the step is not begun.
    void Step(std::size_t index, const std::string& current) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            progress_.done = index;
            progress_.current = current;
        }
        if (onStep) onStep(index, *this);
        if (Cancelled()) throw TCancelled{};
    }
    // Work side: `count` labelled files found so far.
    void Found(std::size_t count) {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.found = count;
    }
    // Work side: one more labelled file passed over.
    void Skipped() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++progress_.skipped;
    }
    // Work side: every step is done.
    void Done() {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.done = progress_.total;
    }
    // Work side: the batch is saving label `label` (from 1) of `labels`.
    void Label(std::size_t label, std::size_t labels, const std::string& name) {
        if (onLabel) onLabel(label);
        if (Cancelled()) throw TCancelled{};
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.label = label;
        progress_.labels = labels;
        progress_.current = name;
    }

    // Called at every step before the stop is checked, on the work's thread: lets a test stop
    // the work at a chosen file, or hold it there until it is released or asked to stop.
    std::function<void(std::size_t index, const TWork& work)> onStep;
    // The same before each label the batch saves (counted from 1).
    std::function<void(std::size_t label)> onLabel;

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;  // taken once per file: nothing next to parsing it
    TProgressSnapshot progress_;
};

// Starts `body` on a new thread held by `thread`. False, with `thread` left as it was, when no
// thread can be had (the system has none to give, or a test refuses it): the caller then does
// the work some other way.
bool StartThread(std::thread& thread, std::function<void()> body);

// A job run beside the caller's own work: on a thread of its own, or, when none can be had, on
// the caller's thread when it joins.
class TAlongside {
public:
    // Starts `job`, or keeps it for Join() when no thread can be had.
    explicit TAlongside(std::function<void()> job);
    // Waits for a job that runs; a job that never had a thread and was not joined never runs.
    ~TAlongside();
    TAlongside(const TAlongside&) = delete;
    TAlongside& operator=(const TAlongside&) = delete;

    // Waits for the job to end, or runs it here; then raises what the job raised, if anything.
    void Join();
    // Whether the job was given a thread of its own.
    bool OnItsOwnThread() const { return thread_.joinable() || ranOnThread_; }

private:
    std::function<void()> job_;
    std::exception_ptr failure_;  // the job's, read once it ended
    bool ranOnThread_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

// Up to a number of threads that all run the same function, as many as can be had.
class TThreadGroup {
public:
    TThreadGroup() = default;
    // Waits for every thread.
    ~TThreadGroup() { Join(); }
    TThreadGroup(const TThreadGroup&) = delete;
    TThreadGroup& operator=(const TThreadGroup&) = delete;

    // Starts up to `count` more threads running `body`; returns how many started (perhaps none).
    unsigned Start(unsigned count, const std::function<void()>& body);
    // Waits for every thread to end.
    void Join();
    // Threads started and not yet joined.
    std::size_t Count() const { return threads_.size(); }

private:
    std::vector<std::thread> threads_;
};

// Jobs run one after the other, in the order they were added, on a thread of the queue's own;
// a job after one that failed is skipped, as work done in order would never reach it. Without
// a thread, each job runs as it is added.
class TSerialQueue {
public:
    TSerialQueue();
    // Drops the jobs not yet begun (their futures report a broken promise at once), then waits
    // for the one running.
    ~TSerialQueue();
    TSerialQueue(const TSerialQueue&) = delete;
    TSerialQueue& operator=(const TSerialQueue&) = delete;

    // Queues `job`. The future gives the job's error, the earlier failure for a skipped job, or
    // null once the job succeeded.
    std::shared_future<std::exception_ptr> Add(std::function<void()> job);
    // Whether the jobs run on a thread of the queue's own.
    bool OnItsOwnThread() const { return worker_.joinable(); }

private:
    struct TJob {
        std::function<void()> run;
        std::promise<std::exception_ptr> done;
    };
    void Run();
    // Runs a job unless an earlier one failed; returns its outcome for its future.
    std::exception_ptr RunOrSkip(TJob& job, std::exception_ptr failure);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TJob> jobs_;
    std::exception_ptr failure_;  // of the first job that failed
    bool stop_ = false;
    std::thread worker_;  // last: not running when no thread could be had
};

// Calls a function again and again, `period` apart, on a thread of its own, until it goes (a
// progress display). Without a thread there are no calls: nothing depends on them.
class TTicker {
public:
    TTicker(std::chrono::milliseconds period, std::function<void()> tick);
    // Ends the calls, waiting for one under way.
    ~TTicker();
    TTicker(const TTicker&) = delete;
    TTicker& operator=(const TTicker&) = delete;

    // Whether the calls run.
    bool Ticking() const { return thread_.joinable(); }

private:
    void Run();

    const std::chrono::milliseconds period_;
    const std::function<void()> tick_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

namespace internal {
// Asked before any thread is started, when set: true refuses the thread as a system out of
// threads would (tests). Set it only while no work runs.
extern std::function<bool()> refuseThread;
}  // namespace internal

}  // namespace gleanor
