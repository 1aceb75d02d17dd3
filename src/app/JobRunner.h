#pragma once
// The window's long work (the scan, the searches, a save) run off the window's thread, one job at
// a time. The runner owns the worker thread, the job and its stop/progress record; it tells the
// window how the job goes through signals, always on the window's thread: its progress a few
// dozen times a second at most, then once that it finished or failed. When no thread can be had,
// the job runs on the window's thread instead, and its end is told the same way.

#include <QObject>
#include <exception>
#include <memory>
#include <thread>

#include "core/Session.h"
#include "core/Work.h"

class QTimer;

namespace gleanor {

class TJobRunner : public QObject {
    Q_OBJECT
public:
    explicit TJobRunner(QObject* parent = nullptr);
    // Stops a job still out as Stop() does, and drops what it ended with: call Stop() first to
    // hear of it.
    ~TJobRunner() override;

    // Starts `job` and returns true; its end is told from the event loop, never from within
    // Start(). Does nothing and returns false without a job or while one is out.
    bool Start(std::unique_ptr<TJob> job);
    // True from Start() until the job's end is told (or Stop() took it).
    bool Busy() const { return static_cast<bool>(job_); }
    // The job that is out (Busy() only).
    const TJob& Job() const { return *job_; }
    // Asks the job to stop; false when no job is out or it cannot be stopped early.
    bool Cancel();
    // True once a stop was asked for the job that is out.
    bool Cancelling() const { return work_ && work_->Cancelled(); }

    // Stops the job that is out, waits for it and applies what it left, on this thread, for a
    // window that closes: returns the job's outcome, or raises its error. Nothing is told of it
    // through the signals. Without a job, an empty outcome.
    TOutcome Stop();

signals:
    // How far the job got; while it runs, at most every kProgressMilliseconds.
    void progressed(const gleanor::TProgressSnapshot& progress);
    // The job ended; what it left is applied to the session, and this is what to show beyond.
    void finished(const gleanor::TOutcome& outcome);
    // The job ended with `error`, after what it left was applied to the session.
    void failed(const std::exception_ptr& error);

private:
    // Back on this thread: the job that was started as number `number` has ended its work.
    void Ended(unsigned long long number);
    // Takes the job back once its work is done, and applies what it left.
    TOutcome TakeBack();
    void TellProgress();

    std::unique_ptr<TJob> job_;
    std::unique_ptr<TWork> work_;
    std::thread worker_;              // not joinable when the job ran on this thread
    unsigned long long started_ = 0;  // jobs started, so that a late word of an old one is known
    QTimer* progressTimer_;
};

}  // namespace gleanor
