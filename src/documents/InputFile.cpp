#include "documents/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "documents/Errors.h"
#include "documents/LongPath.h"

namespace gleanor::xml {

namespace internal {
std::function<void(std::size_t read)> onReadStep;
}  // namespace internal

namespace {

// A file that cannot be read fails as a parse would, at line 0 with no source text.
[[noreturn]] void ThrowUnreadable(const std::string& reason) {
    throw XmlParseError(reason + "\r\nLine: 0\r\n");
}

[[noreturn]] void ThrowSystemError(int error) {
    ThrowUnreadable(std::generic_category().message(error));
}

// What a file that is not a regular file is, for the message; null for a regular file.
const char* KindOf(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "an unknown kind of file";
}

[[noreturn]] void ThrowNotRegular(const char* kind) {
    ThrowUnreadable(std::string("Not a regular file (") + kind + ")");
}

}  // namespace

TInputFile::TInputFile(const std::string& path) {
    // A name with a NUL byte in it names no file: open() would see only the part before it.
    if (path.find('\0') != std::string::npos) ThrowSystemError(ENOENT);
    // Not blocking, so that opening a named pipe returns at once; the kind is checked on what
    // was opened, so a link swapped in between cannot slip past.
    do {
        fd_ = OpenPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const int error = errno;
        // A socket cannot be opened at all: say what it is rather than "No such device".
        struct stat st {};
        if (error == ENXIO && stat(path.c_str(), &st) == 0 && KindOf(st.st_mode)) {
            ThrowNotRegular(KindOf(st.st_mode));
        }
        ThrowSystemError(error);
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        const int error = errno;
        close(fd_);
        ThrowSystemError(error);
    }
    if (const char* kind = KindOf(st.st_mode)) {
        close(fd_);
        ThrowNotRegular(kind);
    }
    size_ = static_cast<std::size_t>(st.st_size);
}

TInputFile::~TInputFile() { close(fd_); }

std::size_t TInputFile::Read(char* buffer, const TStopRequest& stop) const {
    return ReadAt(0, buffer, size_, stop);
}

std::size_t TInputFile::ReadAt(std::size_t offset, char* buffer, std::size_t size,
                               const TStopRequest& stop) const {
    if (offset >= size_) return 0;
    size = std::min(size, size_ - offset);
    std::size_t got = 0;
    while (got < size) {
        const std::size_t step = std::min(kReadStep, size - got);
        std::size_t stepped = 0;
        while (stepped < step) {
            const ssize_t n = pread(fd_, buffer + got + stepped, step - stepped,
                                    static_cast<off_t>(offset + got + stepped));
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowSystemError(errno);
            }
            if (n == 0) break;  // the file shrank: what was read is all there is
            stepped += static_cast<std::size_t>(n);
        }
        got += stepped;
        if (internal::onReadStep) internal::onReadStep(got);
        stop.Check();
        if (stepped < step) break;
    }
    return got;
}

}  // namespace gleanor::xml
