#pragma once
// Replacing a document file whole, with its bytes handed over in large blocks.

#include <QSaveFile>
#include <cstddef>
#include <string>

namespace gleanor::xml {

// Writes a new file over `path` through a temporary that replaces the old file only on Commit(),
// so the old file stays untouched when any step fails. Failures are thrown as XmlSaveError
// "Cannot save "<path>": <reason>", the way a document save reports them.
class TBlockFileWriter {
public:
    // Bytes gathered before they are written to the file.
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    // Opens the temporary for `path`; throws XmlSaveError when it cannot be created.
    explicit TBlockFileWriter(const std::string& path);
    // Drops the temporary unless Commit() succeeded.
    ~TBlockFileWriter();
    TBlockFileWriter(const TBlockFileWriter&) = delete;
    TBlockFileWriter& operator=(const TBlockFileWriter&) = delete;

    // Appends bytes; after the first failed write the rest is dropped and Commit() reports it.
    void Write(const char* data, std::size_t size);
    // Writes what is gathered and replaces the file; throws XmlSaveError when any write failed
    // or the file cannot be replaced.
    void Commit();

private:
    void Put(const char* data, std::size_t size);
    [[noreturn]] void Fail(const std::string& reason);

    std::string path_;
    QSaveFile file_;
    std::string buffer_;
    bool failed_ = false;
    bool committed_ = false;
};

}  // namespace gleanor::xml
