#include "documents/PlacementLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "documents/Errors.h"

namespace gleanor::xml {

namespace internal {
std::function<void(const std::string& folder)> onPlacementLockBusy;
std::chrono::milliseconds placementLockPatience{30000};
}  // namespace internal

namespace {

constexpr int kNoLock = -1;
constexpr int kTimedOut = -2;

// Waits for the lock of `fd` until the patience runs out; 0, kTimedOut or the system's error.
// Looked at again every few milliseconds: a lock held longer than a few renames take means a
// saver that was stopped, which must not keep this one waiting for ever.
int WaitForLock(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + internal::placementLockPatience;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        if (std::chrono::steady_clock::now() > deadline) return kTimedOut;
    }
}

// Takes the lock of `path` and returns the lock file's descriptor; kNoLock when the folder
// cannot have it, kTimedOut when another saver held it too long. The file is removed by the one
// that holds it when done, so a saver that waited on a file removed meanwhile tries again on the
// one now there.
int Lock(const std::string& folder, const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Read access is all a lock needs: savers run by other users can take it too.
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) return kNoLock;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            if (error == EWOULDBLOCK) {
                if (internal::onPlacementLockBusy) internal::onPlacementLockBusy(folder);
                error = WaitForLock(fd);
            }
            if (error != 0) {
                ::close(fd);
                // Otherwise ENOLCK, EOPNOTSUPP, EINVAL: a file system that has no locks.
                return error == kTimedOut ? kTimedOut : kNoLock;
            }
        }
        struct stat locked;
        struct stat named;
        if (::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            return fd;
        }
        ::close(fd);
    }
    return kNoLock;
}

}  // namespace

TPlacementLock::TPlacementLock(std::vector<std::string> folders) {
    // One order for every saver, so that two savers of the same two folders never wait on each
    // other.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kPlacementLockName;
        const int fd = Lock(folder, path);
        if (fd >= 0) held_.push_back({path, fd});
        if (fd == kTimedOut) {
            Release();
            XmlSaveError error(
                "Another program has been saving into this folder for too long; try again once "
                "it is done (it holds the file " +
                std::string(kPlacementLockName) + ")");
            error.SetFile(folder);
            throw error;
        }
    }
}

TPlacementLock::~TPlacementLock() { Release(); }

void TPlacementLock::Release() {
    for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
        ::unlink(held->path.c_str());
        ::close(held->fd);
    }
    held_.clear();
}

}  // namespace gleanor::xml
