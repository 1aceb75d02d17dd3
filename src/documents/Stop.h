#pragma once
// Asking long work to stop, from any thread.

#include <atomic>

namespace gleanor {

// Raised by work that stops because a stop was asked for; what it did so far stays, as on an
// error, but nobody is told of an error.
struct TCancelled {};

// What long work checks between its steps: a stop is asked for once any of its flags is set.
class TStopRequest {
public:
    // Never asks to stop.
    TStopRequest() = default;
    explicit TStopRequest(const std::atomic<bool>* flag, const std::atomic<bool>* other = nullptr)
        : flag_(flag), other_(other) {}

    // True once a stop was asked for.
    bool Asked() const {
        return (flag_ && flag_->load(std::memory_order_relaxed)) ||
               (other_ && other_->load(std::memory_order_relaxed));
    }
    // Raises TCancelled once a stop was asked for.
    void Check() const {
        if (Asked()) throw TCancelled{};
    }

private:
    const std::atomic<bool>* flag_ = nullptr;
    const std::atomic<bool>* other_ = nullptr;
};

}  // namespace gleanor
