#pragma once
// Opening a file to load it: never blocking, never reading past the size the file had when it
// was opened, and refusing anything that is not a regular file (a named pipe would block the
// load for ever, a device would be read without end).

#include <cstddef>
#include <string>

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
    // shrank. Throws XmlParseError "<system's reason>\r\nLine: 0\r\n" when reading fails.
    std::size_t Read(char* buffer);
    // The first `count` bytes of the file, read once more; fewer when it cannot be read.
    std::string ReadAgain(std::size_t count) const;

private:
    int fd_ = -1;
    std::size_t size_ = 0;
};

}  // namespace gleanor::xml
