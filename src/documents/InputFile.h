#pragma once
// Opening a file to load it: never blocking, never reading past the size the file had when it
// was opened, and refusing anything that is not a regular file (a named pipe would block the
// load for ever, a device would be read without end).

#include <cstddef>
#include <functional>
#include <string>

#include "documents/Stop.h"

namespace gleanor::xml {

class TInputFile {
public:
    // Opens the file at `path` (its exact bytes, which need not be UTF-8) for reading. Throws
    // XmlParseError "<system's reason>\r\nLine: 0\r\n" when it cannot be opened, and
    // "Not a regular file (<kind>)\r\nLine: 0\r\n" when it is a named pipe, a character device,
    // a block device, a socket or a folder (kind "a named pipe", "a character device",
    // "a block device", "a socket", "a folder").
    explicit TInputFile(const std::string& path);
    // Closes the file.
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The file's size when it was opened.
    std::size_t Size() const { return size_; }
    // Reads the file from its start into `buffer` (room for Size() bytes), never more than
    // Size() bytes, whatever was appended since; returns the bytes read, fewer when the file
    // shrank. Reads in steps of kReadStep bytes and raises TCancelled after a step when `stop`
    // asks for it, so that a stop takes effect however large the file. Throws XmlParseError
    // "<system's reason>\r\nLine: 0\r\n" when reading fails.
    std::size_t Read(char* buffer, const TStopRequest& stop = TStopRequest()) const;
    // The same for `size` bytes from `offset` on (never past Size()).
    std::size_t ReadAt(std::size_t offset, char* buffer, std::size_t size,
                       const TStopRequest& stop = TStopRequest()) const;

    // Bytes read at most between two checks of the stop request.
    static constexpr std::size_t kReadStep = std::size_t{1} << 20;

private:
    int fd_ = -1;
    std::size_t size_ = 0;
};

namespace internal {
// Called after every step of every read with the bytes read so far in that call (tests).
extern std::function<void(std::size_t read)> onReadStep;
}  // namespace internal

}  // namespace gleanor::xml
