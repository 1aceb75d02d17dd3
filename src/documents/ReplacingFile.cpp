#include "documents/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string_view>

namespace gleanor::xml {

namespace internal {
std::atomic<bool> useUnnamedTemporaries{true};
}  // namespace internal

namespace {

constexpr std::string_view kTempMark = ".gleanor-";
constexpr std::size_t kTempRandom = 6;
// The longest file name most file systems allow.
constexpr std::size_t kNameMax = 255;

// The temporaries this process holds by name, and the folders already cleared of stale ones.
// The mutex is held while a temporary gets its name and locks it, and while a folder is
// cleared, so that clearing never takes one that is being made.
std::mutex registryMutex;
std::set<std::string>& Held() {
    static std::set<std::string> held;
    return held;
}
std::set<std::string>& Cleared() {
    static std::set<std::string> cleared;
    return cleared;
}

bool IsTempName(std::string_view name) {
    const std::size_t suffix = kTempMark.size() + kTempRandom;
    if (name.size() < 1 + suffix || name[0] != '.') return false;
    if (name.substr(name.size() - suffix, kTempMark.size()) != kTempMark) return false;
    for (const char c : name.substr(name.size() - kTempRandom)) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// ".<name>.gleanor-XXXXXX" in `folder`, the name cut (at a character) so that it fits.
std::string TempPath(const std::string& folder, std::string_view name) {
    const std::size_t room = kNameMax - 1 - kTempMark.size() - kTempRandom;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut);
    }
    static constexpr char kChars[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string path = folder + "/.";
    path.append(name);
    path.append(kTempMark);
    for (std::size_t i = 0; i < kTempRandom; ++i) path += kChars[random() % (sizeof kChars - 1)];
    return path;
}

// The folder part of a path ("." when it has none) and the name after it.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The file a chain of links at `path` ends in; `path` itself when it is no link.
int ResolveLinks(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status;
        if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        std::string to(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1,
                       '\0');
        const ssize_t length = ::readlink(resolved.c_str(), to.data(), to.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) >= to.size()) return ENAMETOOLONG;
        to.resize(static_cast<std::size_t>(length));
        if (to.empty() || to[0] != '/') {
            std::string folder, name;
            SplitPath(resolved, folder, name);
            to = folder + "/" + to;
        }
        resolved = to;
    }
    return ELOOP;
}

// A file that no one may write: the read-only attribute of the systems the program comes from.
// The mode bits decide, not access(): a program run by root may write anything.
bool IsReadOnlyFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool ProcFdAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

int RemoveStaleLocked(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTempName(name) || Held().count(folder + "/" + std::string(name))) continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat status;
        // A lock held elsewhere means a save in another program is still writing it.
        const bool stale = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                           !(::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK);
        if (stale && ::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

std::string ReplaceErrorText(int error) {
    if (error == kReadOnlyTarget) return "The file is read-only";
    return std::strerror(error);
}

int internal::RemoveStaleTemporaries(const std::string& folder) {
    std::lock_guard<std::mutex> lock(registryMutex);
    return RemoveStaleLocked(folder);
}

TReplacingFile::~TReplacingFile() { Discard(); }

int TReplacingFile::Open(const std::string& path, TLink link) {
    if (path.empty()) return ENOENT;
    target_ = path;
    if (link == TLink::kFollow) {
        if (const int error = ResolveLinks(path, target_)) return error;
    }
    SplitPath(target_, folder_, name_);

    // A link at the target is no obstacle: it is replaced, not followed.
    mode_t keepMode = 0;
    struct stat status;
    if (::lstat(target_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return EISDIR;
        if (IsReadOnlyFile(status)) return kReadOnlyTarget;
        // The new file keeps the permissions of the one it replaces.
        if (S_ISREG(status.st_mode)) keepMode = status.st_mode & 0777;
    } else if (errno != ENOENT) {
        return errno;
    }
    if (name_.empty()) return EISDIR;

    std::lock_guard<std::mutex> lock(registryMutex);
    if (Cleared().insert(folder_).second) RemoveStaleLocked(folder_);
#if defined(O_TMPFILE)
    if (internal::useUnnamedTemporaries && ProcFdAvailable()) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Some file systems (vfat, exFAT, many network shares) have no unnamed files.
        if (fd_ < 0 && errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR &&
            errno != EINVAL) {
            return errno;
        }
    }
#endif
    for (int attempt = 0; fd_ < 0; ++attempt) {
        named_ = TempPath(folder_, name_);
        fd_ = ::open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            Held().insert(named_);
            break;
        }
        const int error = errno;
        named_.clear();
        if (error != EEXIST || attempt == 100) return error;
    }
    ::flock(fd_, LOCK_EX | LOCK_NB);  // tells other programs that it is in use
    if (keepMode != 0) ::fchmod(fd_, keepMode);
    return 0;
}

int TReplacingFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

void TReplacingFile::StartWriteBack(std::size_t offset, std::size_t size) {
#if defined(__linux__)
    ::sync_file_range(fd_, static_cast<off64_t>(offset), static_cast<off64_t>(size),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)size;
#endif
}

int TReplacingFile::Sync() {
    for (;;) {
#if defined(__linux__)
        const int done = ::fdatasync(fd_);
#else
        const int done = ::fsync(fd_);
#endif
        if (done == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP) return 0;
        return errno;
    }
}

int TReplacingFile::Stage() {
    struct stat status;
    if (::lstat(target_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return EISDIR;
        if (IsReadOnlyFile(status)) return kReadOnlyTarget;
    }
    return named_.empty() ? Name() : 0;
}

int TReplacingFile::Name() {
    // An unnamed file gets a name only now: a rename cannot replace a file with it directly.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::lock_guard<std::mutex> lock(registryMutex);
    for (int attempt = 0;; ++attempt) {
        named_ = TempPath(folder_, name_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            Held().insert(named_);
            return 0;
        }
        const int error = errno;
        named_.clear();
        if (error != EEXIST || attempt == 100) return error;
    }
}

int TReplacingFile::Place() {
    if (::rename(named_.c_str(), target_.c_str()) != 0) return errno;
    placed_ = true;
    Discard();
    return 0;
}

void TReplacingFile::Discard() {
    if (!named_.empty()) {
        if (!placed_) ::unlink(named_.c_str());
        std::lock_guard<std::mutex> lock(registryMutex);
        Held().erase(named_);
        named_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace gleanor::xml
