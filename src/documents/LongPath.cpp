/*
 * Walks an over-long path with openat(), each stretch relative to the folder opened before it,
 * which is closed once the next has been tried, and opens the rest with the caller's flags.
 */
#include "documents/LongPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace gleanor {

namespace {

#if defined(O_PATH)
// O_PATH needs no read permission on the folder, so one that may only be searched can be passed
// through.
constexpr int kWayFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kWayFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

}  // namespace

int OpenPath(const std::string& path, int flags, mode_t mode) {
    // PATH_MAX counts the closing NUL, so 4,095 bytes still fit.
    if (path.size() < PATH_MAX) return ::open(path.c_str(), flags, mode);
    int folder = AT_FDCWD;
    std::size_t start = 0;
    while (path.size() - start >= PATH_MAX) {
        while (start > 0 && start < path.size() && path[start] == '/') ++start;  // "//"
        if (path.size() - start < PATH_MAX) break;
        // The longest stretch of whole names that the system takes, up to a delimiter.
        const std::size_t end = path.rfind('/', start + PATH_MAX - 2);
        if (end == std::string::npos || end < start || (end == start && start != 0)) {
            // A single name longer than that: no file system has one.
            if (folder != AT_FDCWD) ::close(folder);
            errno = ENAMETOOLONG;
            return -1;
        }
        // With 5,000 bytes and the slash found at 4,090, bytes 0 to 4,089 are opened and 909
        // remain.
        const std::string stretch = end == 0 ? std::string("/") : path.substr(start, end - start);
        const int next = ::openat(folder, stretch.c_str(), kWayFlags);
        const int error = errno;
        if (folder != AT_FDCWD) ::close(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
        start = end + 1;
    }
    const int fd = ::openat(folder, path.c_str() + start, flags, mode);
    // Kept because close() may change errno.
    const int error = errno;
    if (folder != AT_FDCWD) ::close(folder);
    errno = error;
    return fd;
}

}  // namespace gleanor
