#pragma once
// Replacing a file whole, with its bytes gathered in large blocks.

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "documents/BufferPool.h"
#include "documents/ReplacingFile.h"

namespace gleanor::xml {

// Copies `text` to `out`, within room claimed from a TBlockFileWriter; returns the end.
inline char* CopyInto(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Writes a new file over `path` through a temporary that replaces the old file only once it is
// complete and on disk, so the old file stays untouched when any step fails. By default failures
// are thrown as XmlSaveError "Cannot save "<path>": <reason>", the way a document save reports
// them, the path quoted as QuotedPath() gives it.
class TBlockFileWriter {
public:
    // Bytes gathered before they are written to the file.
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    // Raises the error for a failure with the system's reason; it must throw.
    using TFail = std::function<void(const std::string& reason)>;
    using TLink = TReplacingFile::TLink;

    // Opens the temporary for `path`; a failure goes to `fail`, or is thrown as XmlSaveError.
    // A link at `path` is replaced by the new file unless `link` asks to follow it.
    explicit TBlockFileWriter(const std::string& path, TFail fail = {},
                              TLink link = TLink::kReplace);
    // Drops the temporary unless it was put in place.
    ~TBlockFileWriter();
    TBlockFileWriter(const TBlockFileWriter&) = delete;
    TBlockFileWriter& operator=(const TBlockFileWriter&) = delete;

    // Appends bytes; after the first failed write the rest is dropped and Finish() reports it.
    void Write(const char* data, std::size_t size);

    // Room for `size` more bytes, for a caller that formats in place: fill it from the pointer
    // returned, then hand the end of what was filled to Advance(). Nothing else may come between.
    char* Claim(std::size_t size) {
        if (size > capacity_ - used_) MakeRoom(size);
        return block_.Data() + used_;
    }
    void Advance(char* end) { used_ = static_cast<std::size_t>(end - block_.Data()); }

    // Writes what is gathered and replaces the file, once it is on disk; a failed write, sync or
    // replacement goes to the failure handler. The same as Finish(), then Replace(Sync()).
    void Commit();

    // The steps of Commit(), for a caller that lets the disk work while it goes on, or that puts
    // two files in place together. Finish() writes what is gathered to the temporary. Sync()
    // waits until the temporary is on disk and may run on another thread, as long as nothing
    // else touches the writer meanwhile; it returns 0 or the system's error number. Stage()
    // reports a failed sync, refuses a folder that is now at the target, and readies the
    // temporary beside it; Place() then puts it in place of the file. Replace() is Stage()
    // followed by Place(). Each reports a failure to the failure handler.
    void Finish();
    int Sync();
    void Replace(int syncError);
    void Stage(int syncError);
    void Place();
    // The folder the file is put in place in.
    const std::string& Folder() const { return file_.Folder(); }

private:
    void MakeRoom(std::size_t size);
    void Put(const char* data, std::size_t size);
    [[noreturn]] void Fail(int error);

    // Bytes gathered at first.
    static constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
    // Bytes written before the system is asked to start putting them on disk.
    static constexpr std::size_t kWriteBehind = std::size_t{1} << 20;

    std::string path_;
    TFail fail_;
    TReplacingFile file_;
    TBuffer block_;  // from the pool of file buffers, so that a new file faults in no new pages
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t sent_ = 0;    // bytes the system was asked to start writing to disk
    std::size_t unsent_ = 0;  // bytes written since
    int writeError_ = 0;      // of the first write that failed
};

}  // namespace gleanor::xml
