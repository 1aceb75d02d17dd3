#pragma once
// The control of one piece of long work (a scan, a search, the batch, a save): how far it got,
// for a window or a terminal to show, and a request to stop, checked between files. The work
// runs on one thread; any other thread may read the progress and ask it to stop.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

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
    std::string current;  // what is being worked on (a file or folder path, as bytes)
};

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

}  // namespace gleanor
