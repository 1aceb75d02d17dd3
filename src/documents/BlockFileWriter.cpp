#include "documents/BlockFileWriter.h"

#include <QString>

#include "documents/Errors.h"

namespace gleanor::xml {

TBlockFileWriter::TBlockFileWriter(const std::string& path)
    : path_(path), file_(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))) {
    if (!file_.open(QIODevice::WriteOnly)) Fail(file_.errorString().toStdString());
    buffer_.reserve(kBlock);
}

TBlockFileWriter::~TBlockFileWriter() {
    if (!committed_ && file_.isOpen()) file_.cancelWriting();
}

void TBlockFileWriter::Write(const char* data, std::size_t size) {
    if (failed_) return;
    if (buffer_.size() + size > kBlock) {
        Put(buffer_.data(), buffer_.size());
        buffer_.clear();
        if (size >= kBlock) {
            Put(data, size);
            return;
        }
    }
    buffer_.append(data, size);
}

void TBlockFileWriter::Commit() {
    if (!buffer_.empty()) Put(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (failed_) {
        const std::string reason = file_.errorString().toStdString();
        file_.cancelWriting();
        Fail(reason);
    }
    if (!file_.commit()) Fail(file_.errorString().toStdString());
    committed_ = true;
}

void TBlockFileWriter::Put(const char* data, std::size_t size) {
    if (failed_ || size == 0) return;
    failed_ = file_.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size);
}

void TBlockFileWriter::Fail(const std::string& reason) {
    throw XmlSaveError("Cannot save \"" + path_ + "\": " + reason);
}

}  // namespace gleanor::xml
