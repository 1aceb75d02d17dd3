#include "documents/BlockFileWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "documents/Errors.h"
#include "documents/MessageText.h"

namespace gleanor::xml {

TBlockFileWriter::TBlockFileWriter(const std::string& path, TFail fail, TLink link)
    : path_(path), fail_(std::move(fail)) {
    if (const int error = file_.Open(path, link)) Fail(error);
    // Most files are small: the block grows to its full size only when one is not.
    block_ = TBuffer::Take(kFirstBlock);  // left unfilled: only written bytes are read
    capacity_ = block_.Capacity();
}

TBlockFileWriter::~TBlockFileWriter() = default;

void TBlockFileWriter::Write(const char* data, std::size_t size) {
    if (size >= kBlock) {
        // Too large to be worth gathering: what is gathered goes first, then this as it is.
        Put(block_.Data(), used_);
        used_ = 0;
        Put(data, size);
        return;
    }
    char* out = Claim(size);
    std::memcpy(out, data, size);
    Advance(out + size);
}

void TBlockFileWriter::MakeRoom(std::size_t size) {
    Put(block_.Data(), used_);
    used_ = 0;
    if (size > capacity_ || capacity_ < kBlock) {
        block_.Release();
        block_ = TBuffer::Take(std::max(size, kBlock));
        capacity_ = block_.Capacity();
    }
}

void TBlockFileWriter::Commit() {
    Finish();
    Replace(Sync());
}

void TBlockFileWriter::Finish() {
    Put(block_.Data(), used_);
    used_ = 0;
    // Nothing more is written: the block serves the next file while this one goes to disk.
    block_.Release();
    capacity_ = 0;
    if (writeError_ != 0) Fail(writeError_);
}

int TBlockFileWriter::Sync() { return file_.Sync(); }

void TBlockFileWriter::Replace(int syncError) {
    Stage(syncError);
    Place();
}

void TBlockFileWriter::Stage(int syncError) {
    // A file the system failed to store must not replace the old one.
    if (syncError != 0) Fail(syncError);
    if (const int error = file_.Stage()) Fail(error);
}

void TBlockFileWriter::Place() {
    if (const int error = file_.Place()) Fail(error);
}

void TBlockFileWriter::Put(const char* data, std::size_t size) {
    if (writeError_ != 0 || size == 0) return;
    writeError_ = file_.Write(data, size);
    if (writeError_ != 0) return;
    unsent_ += size;
    if (unsent_ >= kWriteBehind) {
        // The save waits until the file is on disk. Asking the system to start writing what it
        // has so far lets the disk work while the rest is produced, instead of all afterwards.
        file_.StartWriteBack(sent_, unsent_);
        sent_ += unsent_;
        unsent_ = 0;
    }
}

void TBlockFileWriter::Fail(int error) {
    // The old file stays; the temporary goes at once rather than when the writer does.
    file_.Discard();
    const std::string reason = ReplaceErrorText(error);
    if (fail_) fail_(reason);
    throw XmlSaveError("Cannot save \"" + QuotedPath(path_) + "\": " + reason);
}

}  // namespace gleanor::xml
