#include "documents/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <vector>

namespace gleanor::xml {

namespace internal {
std::atomic<bool> useUnnamedTemporaries{true};
}  // namespace internal

namespace {

constexpr std::string_view kTempMark = ".gleanor-";
constexpr std::size_t kTempRandom = 6;
constexpr std::size_t kTempCheck = 4;
// The longest file name most file systems allow.
constexpr std::size_t kNameMax = 255;
constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The temporaries this process holds by name, and the stale ones of earlier runs found in each
// folder saved into, by the (cut) name of the file they were made for. The mutex is held while
// a temporary gets its name and locks it, and while stale ones are removed, so that removing
// never takes one that is being made.
std::mutex registryMutex;
std::set<std::string>& Held() {
    static std::set<std::string> held;
    return held;
}
using TStaleByTarget = std::map<std::string, std::vector<std::string>, std::less<>>;
std::map<std::string, TStaleByTarget>& Stale() {
    static std::map<std::string, TStaleByTarget> stale;
    return stale;
}

// The target's name as a temporary's name holds it: cut (at a character) so that it fits.
std::string_view CutName(std::string_view name) {
    const std::size_t room = kNameMax - 1 - kTempMark.size() - kTempRandom - kTempCheck;
    if (name.size() <= room) return name;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// The check characters that follow the random ones, worked out from the target's name and
// them: a name that merely looks like a temporary of ours (".notes.gleanor-draft1") almost
// never carries the right ones, so the sweep leaves it alone.
std::string Check(std::string_view cutName, std::string_view random) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
    const auto mix = [&hash](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3u;
        }
        hash ^= 0xff;
        hash *= 0x100000001b3u;
    };
    mix("Gleanor's temporary");
    mix(cutName);
    mix(random);
    std::string check;
    for (std::size_t i = 0; i < kTempCheck; ++i) {
        check += kChars[hash % (sizeof kChars - 1)];
        hash /= sizeof kChars - 1;
    }
    return check;
}

// The name of the target that a temporary of ours was made for ("" for any other name):
// ".<name>.gleanor-" followed by six random characters and their check.
std::string_view TargetOfTemporary(std::string_view entry) {
    const std::size_t suffix = kTempMark.size() + kTempRandom + kTempCheck;
    if (entry.size() < 2 + suffix || entry[0] != '.') return {};
    const std::string_view name = entry.substr(1, entry.size() - 1 - suffix);
    const std::string_view tail = entry.substr(entry.size() - suffix);
    if (tail.substr(0, kTempMark.size()) != kTempMark) return {};
    const std::string_view random = tail.substr(kTempMark.size(), kTempRandom);
    for (const char c : random) {
        if (std::string_view(kChars).find(c) == std::string_view::npos) return {};
    }
    if (CutName(name) != name ||
        tail.substr(kTempMark.size() + kTempRandom) != Check(name, random)) {
        return {};
    }
    return name;
}

// ".<name>.gleanor-" with six random characters and their check, in `folder`.
std::string TempPath(const std::string& folder, std::string_view name) {
    thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::string_view cut = CutName(name);
    std::string chars;
    for (std::size_t i = 0; i < kTempRandom; ++i) chars += kChars[random() % (sizeof kChars - 1)];
    std::string path = folder + "/.";
    path.append(cut);
    path.append(kTempMark);
    path.append(chars);
    path.append(Check(cut, chars));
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

// Notes the stale temporaries of ours in `folder`, once per folder and run: a save of an earlier
// run that ended before it was done (killed, or the system went down) leaves its temporary.
void FindStale(const std::string& folder) {
    if (Stale().count(folder)) return;
    TStaleByTarget& found = Stale()[folder];
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view target = TargetOfTemporary(entry->d_name);
        if (target.empty()) continue;
        auto at = found.find(target);
        if (at == found.end())
            at = found.emplace(std::string(target), std::vector<std::string>()).first;
        at->second.emplace_back(entry->d_name);
    }
    ::closedir(dir);
}

// Removes the stale temporaries found in `folder` for the target `name`: only regular files of
// this user, with no other name, that no one holds (a lock held elsewhere means a save in
// another program is still writing it).
void RemoveStale(const std::string& folder, std::string_view name) {
    FindStale(folder);
    TStaleByTarget& found = Stale()[folder];
    const auto at = found.find(CutName(name));
    if (at == found.end()) return;
    const std::vector<std::string> names = std::move(at->second);
    found.erase(at);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    for (const std::string& stale : names) {
        if (Held().count(folder + "/" + stale)) continue;
        const int fd = ::openat(dirFd, stale.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat status;
        const bool ours = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                          status.st_uid == ::geteuid() && status.st_nlink == 1 &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (ours) ::unlinkat(dirFd, stale.c_str(), 0);
        ::close(fd);
    }
    ::close(dirFd);
}

}  // namespace

std::string ReplaceErrorText(int error) {
    if (error == kReadOnlyTarget) return "The file is read-only";
    return std::strerror(error);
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
    RemoveStale(folder_, name_);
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
