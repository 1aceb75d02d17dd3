#include "documents/BlockFileWriter.h"

#include <QString>
#include <cstring>
#include <utility>

#include "documents/Errors.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace gleanor::xml {

TBlockFileWriter::TBlockFileWriter(const std::string& path, TFail fail)
    : path_(path),
      fail_(std::move(fail)),
      file_(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))) {
    if (!file_.open(QIODevice::WriteOnly)) Fail(file_.errorString().toStdString());
    block_.reset(new char[kBlock]);  // left unfilled: only written bytes are read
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
        block_.reset(new char[size]);
        capacity_ = size;
    }
}

void TBlockFileWriter::Commit() {
    Finish();
    Replace(Sync());
}

void TBlockFileWriter::Finish() {
    Put(block_.get(), used_);
    used_ = 0;
    if (!failed_) failed_ = !file_.flush();
    if (failed_) {
        const std::string reason = file_.errorString().toStdString();
        file_.cancelWriting();
        Fail(reason);
    }
}

int TBlockFileWriter::Sync() {
#if defined(Q_OS_UNIX)
    const int fd = file_.handle();
    if (fd < 0) return 0;
#if defined(Q_OS_LINUX)
    const int done = ::fdatasync(fd);
#else
    const int done = ::fsync(fd);
#endif
    // A file system that cannot sync says so; that is no failure of this file.
    if (done != 0 && errno != EINVAL && errno != ENOTSUP) return errno;
#endif
    return 0;
}

void TBlockFileWriter::Replace(int syncError) {
    // The temporary takes the file's place only once its bytes are known to be on disk: a file
    // the system failed to store must not replace the old one.
    if (syncError != 0) {
        file_.cancelWriting();
        Fail(std::strerror(syncError));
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
#if defined(Q_OS_LINUX)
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
