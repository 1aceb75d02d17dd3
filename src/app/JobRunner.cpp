#include "app/JobRunner.h"

#include <QMetaObject>
#include <QTimer>
#include <utility>

namespace gleanor {

namespace {
// Progress is told this often while work runs: often enough to look alive, rarely enough to cost
// nothing next to the work.
constexpr int kProgressMilliseconds = 50;
}  // namespace

TJobRunner::TJobRunner(QObject* parent) : QObject(parent), progressTimer_(new QTimer(this)) {
    progressTimer_->setInterval(kProgressMilliseconds);
    connect(progressTimer_, &QTimer::timeout, this, &TJobRunner::TellProgress);
}

TJobRunner::~TJobRunner() {
    try {
        Stop();
    } catch (...) {
        // The owner heard nothing it asked for: Stop() was its to call.
    }
}

bool TJobRunner::Start(std::unique_ptr<TJob> job) {
    if (!job || job_) return false;
    job_ = std::move(job);
    work_ = std::make_unique<TWork>();
    const unsigned long long number = ++started_;
    TJob* const running = job_.get();
    TWork* const work = work_.get();
    // The word that the work is done reaches this thread through its event loop; it is dropped
    // when the runner is gone by then.
    const auto done = [this, number] {
        QMetaObject::invokeMethod(
            this, [this, number] { Ended(number); }, Qt::QueuedConnection);
    };
    const bool onThread = StartThread(worker_, [running, work, done] {
        running->Run(*work);
        done();
    });
    TellProgress();
    if (!onThread) {
        // No thread to be had: the work runs here, the window answering again once it is done,
        // and its end is told as that of any other job.
        running->Run(*work);
        done();
        return true;
    }
    progressTimer_->start();
    return true;
}

bool TJobRunner::Cancel() {
    if (!job_ || !job_->Stoppable()) return false;
    work_->Cancel();
    return true;
}

TOutcome TJobRunner::Stop() {
    if (!job_) return {};
    if (job_->Stoppable()) work_->Cancel();
    return TakeBack();
}

void TJobRunner::Ended(unsigned long long number) {
    if (!job_ || number != started_) return;  // a job Stop() took back already
    TOutcome outcome;
    std::exception_ptr error;
    try {
        outcome = TakeBack();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        emit failed(error);
    } else {
        emit finished(outcome);
    }
}

TOutcome TJobRunner::TakeBack() {
    progressTimer_->stop();
    if (worker_.joinable()) worker_.join();
    const std::unique_ptr<TJob> job = std::move(job_);
    work_.reset();
    return job->Finish();
}

void TJobRunner::TellProgress() {
    if (!work_ || work_->Cancelled()) return;
    emit progressed(work_->Snapshot());
}

}  // namespace gleanor
