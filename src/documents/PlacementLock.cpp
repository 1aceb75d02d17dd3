#include "documents/PlacementLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace gleanor::xml {

namespace internal {
std::function<void(const std::string& folder)> onPlacementLockBusy;
}  // namespace internal

namespace {

// Takes the lock of `path` and returns the lock file's descriptor; -1 when the folder cannot
// have it. The file is removed by the one that holds it when done, so a saver that waited on a
// file removed meanwhile tries again on the one now there.
int Lock(const std::string& folder, const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Read access is all a lock needs: savers run by other users can take it too.
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            if (error == EWOULDBLOCK) {
                if (internal::onPlacementLockBusy) internal::onPlacementLockBusy(folder);
                do {
                    error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
                } while (error == EINTR);
            }
            // ENOLCK, EOPNOTSUPP, EINVAL: a file system that has no locks.
            if (error != 0) {
                ::close(fd);
                return -1;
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
    return -1;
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
    }
}

TPlacementLock::~TPlacementLock() {
    for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
        ::unlink(held->path.c_str());
        ::close(held->fd);
    }
}

}  // namespace gleanor::xml
