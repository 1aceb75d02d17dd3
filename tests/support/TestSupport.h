#pragma once
// Helpers shared by the tests: a temporary folder to build small trees in, and file I/O.

#include <QTemporaryDir>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace gleanor::test {

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    // Full path of the folder, without a trailing delimiter.
    std::string Path() const;
    // Full path of a file or folder below it.
    std::string PathOf(const std::string& relative) const;
    // Writes `content` (bytes as given) to a file below it, creating its folders; returns its path.
    std::string Write(const std::string& relative, const std::string& content) const;
    // Creates a folder below it (with its parents); returns its path.
    std::string MakeDir(const std::string& relative) const;

private:
    QTemporaryDir dir_;
};

// The whole content of a file as bytes; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// Waits until the coarse clock has passed the precise time of the call (one or two ticks, a few
// milliseconds), so that files changed before now, whose times may be finer than that clock,
// count as settled for the label index; nothing is decided by the wait itself.
void NextClockTick();

// Runs `body` in a child process (ended after 20 s) and returns what it returned; an exception
// that escapes it is reported as "escaped: <what()>". Other outcomes (no child, the child died)
// are reported in words, never as a plain result.
std::string InChild(const std::function<std::string()>& body);

// InChild, with an address space that may grow by `room` bytes only ("no limit" when it cannot
// be set).
std::string InChildWithLittleMemory(std::size_t room, const std::function<std::string()>& body);

// Ends a death test's process: writes `verdict` to standard error, removes the folders
// `leftovers` (no destructor runs), and exits with 0 when the verdict is `passed`, 1 otherwise.
// With the "threadsafe" death-test style, EXPECT_EXIT(ExitWith(...), ExitedWithCode(0),
// "^passed$") decides the verdict in a process started afresh, which runs the test again from its
// start.
[[noreturn]] void ExitWith(const std::string& verdict, const std::string& passed,
                           const std::vector<std::string>& leftovers);

// Limits the size of any file the process writes while it lives, so that a write fails as on a
// full disk (with "File too large" instead of "No space left on device").
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long oldLimit_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// Sets an environment variable while it lives, then gives it back its value (or none).
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// Path of a fixture below tests/data.
std::string DataPath(const std::string& relative);

}  // namespace gleanor::test
