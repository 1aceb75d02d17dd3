#pragma once
// A new file that takes the place of an old one only when it is complete and on disk.

#include <atomic>
#include <cstddef>
#include <string>

namespace gleanor::xml {

// The error of a target that is a read-only file (no one may write it): it is refused, never
// replaced, as the systems the program comes from refuse to replace a read-only file.
inline constexpr int kReadOnlyTarget = -1;

// The reason a message gives for an error of TReplacingFile: the system's description of an
// error number, or "The file is read-only".
std::string ReplaceErrorText(int error);

// Writes a file in the folder of its target and puts it in the target's place by a rename, so
// that the old file stays untouched until then and is never seen half written. The file is an
// unnamed temporary where the file system has them, or else a hidden one named
// ".<name>.gleanor-" followed by six random characters and four that check them and the name,
// so that only the program makes such names. A save removes the stale temporaries that an
// earlier run, ended before it was done, left for the same target, and no other file. Every step
// returns 0 or the system's error number, or kReadOnlyTarget.
class TReplacingFile {
public:
    // A link at the target: replaced by the new file (results), or followed so that the file it
    // names is replaced (a settings file kept in a managed folder).
    enum class TLink { kReplace, kFollow };

    TReplacingFile() = default;
    // Removes the temporary unless it was put in place.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Opens the temporary for `path`. A folder at the target fails with EISDIR, a read-only
    // file with kReadOnlyTarget.
    int Open(const std::string& path, TLink link);
    // Appends all `size` bytes.
    int Write(const char* data, std::size_t size);
    // Asks the system to start writing the given range to disk; no result.
    void StartWriteBack(std::size_t offset, std::size_t size);
    // Waits until the file's bytes are on disk. A file system that cannot sync is no failure.
    int Sync();
    // Everything short of replacing: fails with EISDIR when a folder is now at the target or
    // kReadOnlyTarget when the file there is now read-only, and gives the temporary its name
    // beside the target.
    int Stage();
    // Renames the staged file over the target.
    int Place();
    // Removes the temporary; the target stays as it was.
    void Discard();
    // The folder the file is put in place in (after Open).
    const std::string& Folder() const { return folder_; }

private:
    int Name();

    std::string target_;  // the path replaced
    std::string folder_;  // where the temporary lives
    std::string name_;    // the target's name in it
    std::string named_;   // the temporary's name, once it has one
    int fd_ = -1;
    bool placed_ = false;
};

namespace internal {
// Whether unnamed temporaries are tried; tests switch it off to take the named path.
extern std::atomic<bool> useUnnamedTemporaries;
}  // namespace internal

}  // namespace gleanor::xml
