#include "cli/StopSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "cli/Cli.h"

namespace gleanor::cli {

namespace {

// What the handler reads and writes: lock-free atomics, safe in a signal handler.
std::atomic<TWork*> runningWork{nullptr};
std::atomic<int> stopSignal{0};
std::atomic<int> wakeFd{-1};  // written to on a signal, so that a waiting thread wakes

static_assert(std::atomic<TWork*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    const int savedErrno = errno;
    stopSignal.store(signal);
    if (TWork* work = runningWork.load()) work->Cancel();
    const int fd = wakeFd.load();
    if (fd >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

struct sigaction oldInt {};
struct sigaction oldTerm {};

}  // namespace

TStopSignals::TStopSignals(TWork& work) {
    stopSignal.store(0);
    runningWork.store(&work);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
}

TStopSignals::~TStopSignals() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    runningWork.store(nullptr);
}

bool TStopSignals::Stopped() { return stopSignal.load() != 0; }

int TStopSignals::Status() { return stopSignal.load() == SIGTERM ? kTerminated : kInterrupted; }

void WaitForStopSignal() {
    // One pipe for the life of the process: the handler may run on any thread at any time, so
    // its end is never closed under it.
    static const int readFd = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
        wakeFd.store(fds[1]);
        return fds[0];
    }();
    while (!TStopSignals::Stopped()) {
        // Without a pipe (none could be made), look again now and then.
        pollfd wait{readFd, POLLIN, 0};
        ::poll(&wait, readFd < 0 ? 0 : 1, readFd < 0 ? 10 : -1);
        char drained[16];
        while (readFd >= 0 && ::read(readFd, drained, sizeof drained) > 0) {
        }
    }
}

}  // namespace gleanor::cli
