#include "documents/BlockFileWriter.h"

#include <QString>
#include <cstring>
#include <utility>

#include "documents/Errors.h"

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace gleanor::xml {

TBlockFileWriter::TBlockFileWriter(const std::string& path, TFail fail)
    : path_(path),
      fail_(std::move(fail)),
      file_(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))) {
    if (!file_.open(QIODevice::WriteOnly)) Fail(file_.errorString().toStdString());
    block_ = std::make_unique<char[]>(kBlock);
    capacity_ = kBlock;
}

TBlockFileWriter::~TBlockFileWriter() {
    if (!committed_ && file_.isOpen()) file_.cancelWriting();
}

void TBlockFileWriter::Write(const char* data, std::size_t size) {
    if (size >= kBlock) {
        // Too large to be worth gathering: what is gathered goes first, then this as it is.
        Put(block_.get(), used_);
        used_ = 0;
        Put(data, size);
        return;
    }
    char* out = Claim(size);
    std::memcpy(out, data, size);
    Advance(out + size);
}

void TBlockFileWriter::MakeRoom(std::size_t size) {
    Put(block_.get(), used_);
    used_ = 0;
    if (size > capacity_) {
        block_ = std::make_unique<char[]>(size);
        capacity_ = size;
    }
}

void TBlockFileWriter::Commit() {
    Put(block_.get(), used_);
    used_ = 0;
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
    if (failed_) return;
    unsent_ += size;
    if (unsent_ >= kWriteBehind) StartWriteBack();
}

void TBlockFileWriter::StartWriteBack() {
    // The commit waits until the file is on disk. Asking the system to start writing what it
    // has so far lets the disk work while the rest is produced, instead of all of it afterwards.
#if defined(__linux__)
    if (!file_.flush()) return;  // reported by the commit
    const int fd = file_.handle();
    if (fd >= 0) {
        ::sync_file_range(fd, static_cast<off64_t>(sent_), static_cast<off64_t>(unsent_),
                          SYNC_FILE_RANGE_WRITE);
    }
#endif
    sent_ += unsent_;
    unsent_ = 0;
}

void TBlockFileWriter::Fail(const std::string& reason) {
    if (fail_) fail_(reason);
    throw XmlSaveError("Cannot save \"" + path_ + "\": " + reason);
}

}  // namespace gleanor::xml
