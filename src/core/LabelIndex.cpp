#include "core/LabelIndex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "core/EntryNodes.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

using xml::mijn_labels::IXMLMijnlabelsType;

constexpr char kMagic[8] = {'G', 'L', 'N', 'R', 'I', 'D', 'X', '\n'};
constexpr std::uint32_t kVersion = 1;
constexpr int kValues = kHitValues;

struct THeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t
        endianMark;  // 0x01020304 as written: an index from another byte order is not ours
    std::uint64_t bodySize;
    std::uint64_t checksum;
    std::uint64_t fileCount;
    std::uint64_t nameCount;
    std::uint64_t folderSize;  // the canonical read folder's bytes follow the header
};
static_assert(sizeof(THeader) == 56);

// A file of the directory; its path's bytes lie in the paths area.
struct TDirEntry {
    std::uint64_t device, inode, size;
    std::int64_t modifiedNs, changedNs;
    std::uint64_t pathAt;  // in the paths area
    std::uint64_t recordAt;
    std::uint32_t pathSize;
    std::uint32_t recordSize;
};
static_assert(sizeof(TDirEntry) == 64);

// Record flags.
constexpr std::uint32_t kLoadFailed = 1;
// An entry's texts: the value that fails, then the values before it, then its error.
constexpr std::uint8_t kNoError = kValues;

// Errors the index can hold: those that the content of a file decides.
enum class TErrorKind : std::uint8_t { kParse = 1, kNode, kInterface, kCast, kOverflow, kConvert };

std::optional<TErrorKind> KindOf(const Error& error) {
    if (dynamic_cast<const XmlParseError*>(&error)) return TErrorKind::kParse;
    if (dynamic_cast<const XmlNodeError*>(&error)) return TErrorKind::kNode;
    if (dynamic_cast<const InterfaceNotSupportedError*>(&error)) return TErrorKind::kInterface;
    if (dynamic_cast<const VariantTypeCastError*>(&error)) return TErrorKind::kCast;
    if (dynamic_cast<const VariantOverflowError*>(&error)) return TErrorKind::kOverflow;
    if (dynamic_cast<const ConvertError*>(&error)) return TErrorKind::kConvert;
    return std::nullopt;
}

template <class E>
[[noreturn]] void Raise(const std::string& message, const std::string& where) {
    E error(message);
    if (!where.empty()) error.SetWhere(where);
    throw error;
}

void PutVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::uint64_t GetVarint(const char*& at) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return value;
    }
}

void PutText(std::string& out, std::string_view text) {
    PutVarint(out, text.size());
    out.append(text);
}

std::string_view GetText(const char*& at) {
    const std::size_t size = GetVarint(at);
    const std::string_view text(at, size);
    at += size;
    return text;
}

void PutError(std::string& out, TErrorKind kind, const Error& error) {
    out += static_cast<char>(kind);
    PutText(out, error.what());
    PutText(out, error.where());
}

[[noreturn]] void ThrowRecordedError(const char* at) {
    const auto kind = static_cast<TErrorKind>(*at++);
    const std::string message(GetText(at));
    const std::string where(GetText(at));
    switch (kind) {
        case TErrorKind::kParse:
            Raise<XmlParseError>(message, where);
        case TErrorKind::kNode:
            Raise<XmlNodeError>(message, where);
        case TErrorKind::kInterface:
            Raise<InterfaceNotSupportedError>(message, where);
        case TErrorKind::kCast:
            Raise<VariantTypeCastError>(message, where);
        case TErrorKind::kOverflow:
            Raise<VariantOverflowError>(message, where);
        case TErrorKind::kConvert:
            break;
    }
    Raise<ConvertError>(message, where);
}

// A load error the index can hold: one the file's content decides. One that the system gave
// while opening or reading ("Line: 0") may pass, and running out of memory is no property of
// the file: such files are read anew every time.
std::optional<TErrorKind> RecordableLoadError(const Error& error) {
    const std::optional<TErrorKind> kind = KindOf(error);
    if (kind == TErrorKind::kParse &&
        std::string_view(error.what()).find("\r\nLine: 0\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    return kind;
}

std::string LoadErrorRecord(TErrorKind kind, const Error& error) {
    std::string record(8, '\0');
    const std::uint32_t flags = kLoadFailed;
    std::memcpy(record.data() + 4, &flags, 4);
    PutError(record, kind, error);
    return record;
}

// Builds a record. `valueOf(node, f, plainValue)` is not needed: values not in plain form are
// read through the accessor when `accessors` is set; otherwise the build gives up (returns
// false) at the first of them.
bool BuildRecord(const IXMLMijnlabelsType& document,
                 const std::function<std::uint32_t(std::string_view)>& nameId, bool accessors,
                 std::string& out) {
    // Built in buffers each thread keeps, so that a record is allocated once, at its size.
    thread_local std::vector<TIndexEntry> entries;
    thread_local std::string texts;
    entries.clear();
    texts.clear();
    for (pugi::xml_node node = document->Node().first_child(); node; node = node.next_sibling()) {
        if (!IsElementNamed(node, "mijnlabel")) continue;
        std::string_view values[kValues];
        TEntryDigits digits;
        const unsigned plain = ReadPlainValues(node, values, digits);
        if (plain != (1u << kValues) - 1 && !accessors) return false;
        TIndexEntry entry{0, static_cast<std::uint32_t>(texts.size())};
        std::optional<xml::mijn_labels::TXMLMijnlabelType> accessor;
        std::string read[kValues];
        int filled = 0;
        try {
            for (; filled < kValues; ++filled) {
                if (plain & (1u << filled)) continue;
                if (!accessor) accessor.emplace(document->OwnerDocument(), node);
                switch (filled) {
                    case 0:
                        read[0] = accessor->Naam();
                        break;
                    case 1:
                        read[1] = std::to_string(accessor->Startrij());
                        break;
                    case 2:
                        read[2] = std::to_string(accessor->Eindrij());
                        break;
                    case 3:
                        read[3] = accessor->Starttijd();
                        break;
                    case 4:
                        read[4] = accessor->Eindtijd();
                        break;
                    default:
                        read[5] = accessor->Tekst();
                        break;
                }
                values[filled] = read[filled];
            }
        } catch (const Error& error) {
            const std::optional<TErrorKind> kind = KindOf(error);
            if (!kind) throw;
            if (filled == 0) entry.name = TIndexEntry::kNameUnreadable;
            texts += static_cast<char>(filled);
            for (int f = 1; f < filled; ++f) PutText(texts, values[f]);
            PutError(texts, *kind, error);
            if (filled > 0) entry.name = nameId(values[0]);
            entries.push_back(entry);
            continue;
        }
        entry.name = nameId(values[0]);
        texts += static_cast<char>(kNoError);
        for (int f = 1; f < kValues; ++f) PutText(texts, values[f]);
        entries.push_back(entry);
    }
    out.clear();
    out.reserve(8 + entries.size() * sizeof(TIndexEntry) + texts.size());
    out.assign(8, '\0');
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::memcpy(out.data(), &count, 4);
    out.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(TIndexEntry));
    out += texts;
    return true;
}

// What a loading thread makes of a document whose values are all in plain form: its record,
// with its names numbered in the order met; the caller numbers them in its own table.
struct TPreparedRecord : TPrepared {
    bool complete = false;
    std::string record;
    std::deque<std::string> names;  // where `local`'s keys point
};

std::unique_ptr<TPrepared> PrepareRecord(const IXMLMijnlabelsType& document) {
    auto prepared = std::make_unique<TPreparedRecord>();
    std::unordered_map<std::string_view, std::uint32_t> local;
    prepared->complete = BuildRecord(
        document,
        [&](std::string_view name) {
            const auto known = local.find(name);
            if (known != local.end()) return known->second;
            const auto id = static_cast<std::uint32_t>(local.size());
            local.emplace(prepared->names.emplace_back(name), id);
            return id;
        },
        false, prepared->record);
    return prepared;
}

// A checksum of 8-byte words in four lanes, fast enough that checking the index costs little
// beside reading it.
constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;

void MixLanes(std::uint64_t* lanes, const std::uint64_t* words) {
    for (int l = 0; l < 4; ++l) {
        lanes[l] = (lanes[l] ^ words[l]) * kPrime;
        lanes[l] ^= lanes[l] >> 29;
    }
}

// The sum of the lanes, the words left over (fewer than four) and the count of all words.
std::uint64_t FinishSum(const std::uint64_t* lanes, const std::uint64_t* rest, std::size_t left,
                        std::uint64_t count) {
    std::uint64_t sum = count;
    for (std::size_t i = 0; i < left; ++i) sum = ((sum ^ rest[i]) * kPrime) ^ (sum >> 31);
    for (int l = 0; l < 4; ++l) sum = ((sum ^ lanes[l]) * kPrime) ^ (sum >> 31);
    return sum;
}

std::uint64_t Checksum(const std::uint64_t* words, std::size_t count) {
    std::uint64_t lanes[4] = {1, 2, 3, 4};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) MixLanes(lanes, words + i);
    return FinishSum(lanes, words + i, count - i, count);
}

// The record's parts lie within it.
bool RecordFits(const char* record, std::size_t size) {
    std::uint32_t count;
    std::memcpy(&count, record, 4);
    return (size - 8) / sizeof(TIndexEntry) >= count;
}

// The checksum of the whole index: the body's, and the header's fields with it.
std::uint64_t WithHeader(const THeader& header, std::uint64_t bodySum) {
    THeader fields = header;
    fields.checksum = 0;
    std::uint64_t words[sizeof(THeader) / 8];
    std::memcpy(words, &fields, sizeof fields);
    return bodySum ^ (Checksum(words, sizeof(THeader) / 8) * 0xff51afd7ed558ccdull);
}

std::uint64_t IndexChecksum(const THeader& header, const std::uint64_t* body) {
    return WithHeader(header, Checksum(body, header.bodySize / 8));
}

std::size_t Padded(std::size_t size) { return (size + 7) & ~std::size_t{7}; }

std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string CanonicalFolder(const std::string& folder) {
    if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
        std::string canonical(resolved);
        std::free(resolved);
        return canonical;
    }
    return folder;
}

std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The time a file's times can still take without a change showing: a change within the same
// tick of the file system's clock leaves them as they are, so a file last changed at or after
// this time is not trusted next time.
std::int64_t TrustedBefore() {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Nanoseconds(now);
}

// Maps the whole index file for reading, its pages brought in at once; null when it cannot be
// (missing, not a regular file, too short to hold a header, not a whole number of words).
const std::uint64_t* MapWhole(const std::string& path, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) >= sizeof(THeader) && status.st_size % 8 == 0) {
        size = static_cast<std::size_t>(status.st_size);
        // The file is only ever replaced, never written in place: the mapping stays whole.
        mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    ::close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<const std::uint64_t*>(mapped);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the body of an index through a buffer, taking its checksum as it goes: the index is
// never held whole in memory a second time. Every piece is padded to whole words.
class TBodyWriter {
public:
    explicit TBodyWriter(int fd) : fd_(fd) { buffer_.reserve(kBuffer); }
    void Put(const void* data, std::size_t size) {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0 && ok_) {
            const std::size_t room = kBuffer - buffer_.size();
            const std::size_t take = std::min(room, size);
            buffer_.append(bytes, take);
            bytes += take;
            size -= take;
            if (buffer_.size() == kBuffer) Flush();
        }
    }
    void Pad() {
        static const char kZeros[8] = {};
        Put(kZeros, Padded(written_ + buffer_.size()) - (written_ + buffer_.size()));
    }
    // The body's size and checksum once it is all put; false when writing failed.
    bool Finish(std::uint64_t& size, std::vector<std::uint64_t>& tail) {
        Flush();
        size = written_;
        tail.swap(words_);
        return ok_;
    }
    // The checksum so far over whole groups of four words; `words_` keeps those left over.
    const std::uint64_t* Lanes() const { return lanes_; }
    std::uint64_t Words() const { return wordCount_; }

private:
    static constexpr std::size_t kBuffer = std::size_t{1} << 20;
    void Flush() {
        if (buffer_.empty()) return;
        // Whole words only go to the checksum; a piece is padded before the next begins, so a
        // flush in the middle of one leaves its few last bytes for the next flush.
        const std::size_t whole = buffer_.size() / 8 * 8;
        for (std::size_t at = 0; at < whole; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, buffer_.data() + at, 8);
            words_.push_back(word);
            ++wordCount_;
            if (words_.size() == 4) {
                Mix(lanes_, words_.data());
                words_.clear();
            }
        }
        ok_ = ok_ && WriteAll(fd_, buffer_.data(), whole);
        written_ += whole;
        buffer_.erase(0, whole);
    }
    static void Mix(std::uint64_t* lanes, const std::uint64_t* words);
    const int fd_;
    std::string buffer_;
    std::vector<std::uint64_t> words_;
    std::uint64_t lanes_[4] = {1, 2, 3, 4};
    std::uint64_t wordCount_ = 0;
    std::uint64_t written_ = 0;
    bool ok_ = true;
};

void TBodyWriter::Mix(std::uint64_t* lanes, const std::uint64_t* words) { MixLanes(lanes, words); }

}  // namespace

// ---------------------------------------------------------------------------------------------

bool TFileIdentity::operator==(const TFileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

bool ReadIdentity(const std::string& path, TFileIdentity& identity) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modifiedNs = Nanoseconds(status.st_mtim);
    identity.changedNs = Nanoseconds(status.st_ctim);
    return true;
}

std::string IndexFileOf(const std::string& readFolder) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.index",
                  static_cast<unsigned long long>(Fnv1a(CanonicalFolder(readFolder))));
    return (cache + QStringLiteral("/Gleanor/")).toStdString() + name;
}

bool DropIndex(const std::string& readFolder) {
    return ::unlink(IndexFileOf(readFolder).c_str()) == 0;
}

bool TFileRecord::LoadFailed() const {
    std::uint32_t flags;
    std::memcpy(&flags, bytes + 4, 4);
    return flags & kLoadFailed;
}

std::uint32_t TFileRecord::EntryCount() const {
    std::uint32_t count;
    std::memcpy(&count, bytes, 4);
    return count;
}

const TIndexEntry* TFileRecord::Entries() const {
    return reinterpret_cast<const TIndexEntry*>(bytes + 8);
}

const char* TFileRecord::Texts() const {
    return bytes + 8 + std::size_t{EntryCount()} * sizeof(TIndexEntry);
}

void TFileRecord::ThrowLoadError() const { ThrowRecordedError(bytes + 8); }

TEntryValues ReadEntryValues(const char* at) {
    TEntryValues read;
    const int failing = static_cast<unsigned char>(*at++);
    read.filled = failing;
    for (int f = 1; f < failing; ++f) read.values[f] = GetText(at);
    if (failing < kValues) read.error = at;
    return read;
}

void TEntryValues::Throw() const { ThrowRecordedError(error); }

void ThrowNameError(const char* at) { ThrowRecordedError(at + 1); }

// ---------------------------------------------------------------------------------------------

TIndexedFiles::TIndexedFiles(std::string indexFile, std::string readFolder,
                             std::shared_ptr<const TFoundFiles> files,
                             const std::atomic<bool>* stop)
    : indexFile_(std::move(indexFile)),
      folder_(CanonicalFolder(readFolder)),
      files_(std::move(files)),
      stop_(stop) {
    Open();
    const std::int64_t trustedBefore = TrustedBefore();
    const std::vector<std::string>& paths = files_->Items();
    state_.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        TFileState& file = state_[i];
        file.known = ReadIdentity(paths[i], file.identity);
        file.racy = file.known && (file.identity.changedNs >= trustedBefore ||
                                   file.identity.modifiedNs >= trustedBefore);
        const std::size_t found = file.known ? FindOld(paths[i]) : kNotOld;
        if (found != kNotOld) {
            const TDirEntry& dir = reinterpret_cast<const TDirEntry*>(directory_)[found];
            const TFileIdentity recorded{dir.device, dir.inode, dir.size, dir.modifiedNs,
                                         dir.changedNs};
            if (recorded == file.identity) {
                file.old = found;
                continue;
            }
        }
        changed_ = true;
        toLoad_.push_back(i);
        toLoadPaths_.push_back(paths[i]);
    }
    if (oldCount_ != paths.size()) changed_ = true;
    use_.readAnew = toLoad_.size();
    use_.fromIndex = paths.size() - toLoad_.size();
    if (!toLoad_.empty()) {
        loader_ = std::make_unique<TReadAhead>(toLoadPaths_, PrepareRecord, 0, stop);
    }
}

TIndexedFiles::~TIndexedFiles() = default;

void TIndexedFiles::Open() {
    use_.rebuilt = true;
    std::size_t size = 0;
    const std::uint64_t* words = MapWhole(indexFile_, size);
    if (!words) return;
    old_.reset(words, [size](const std::uint64_t* mapped) {
        ::munmap(const_cast<std::uint64_t*>(mapped), size);
    });
    const char* base = reinterpret_cast<const char*>(words);
    THeader header;
    std::memcpy(&header, base, sizeof header);
    const auto fail = [this] {
        old_.reset();
        return;
    };
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion ||
        header.endianMark != 0x01020304u || header.bodySize != size - sizeof(THeader) ||
        IndexChecksum(header, words + sizeof(THeader) / 8) != header.checksum) {
        return fail();
    }
    // Every offset is checked once here, so that using the records needs no more checks.
    const char* at = base + sizeof(THeader);
    const char* end = base + size;
    if (header.folderSize > std::size_t(end - at) ||
        std::string_view(at, header.folderSize) != folder_) {
        return fail();
    }
    at += Padded(header.folderSize);
    if (header.nameCount > std::size_t(end - at) / 8) return fail();
    const auto* nameSizes = reinterpret_cast<const std::uint64_t*>(at);
    at += 8 * header.nameCount;
    names_.reserve(header.nameCount);
    for (std::uint64_t n = 0; n < header.nameCount; ++n) {
        if (nameSizes[n] > std::size_t(end - at)) {
            names_.clear();
            return fail();
        }
        names_.emplace_back(at, nameSizes[n]);
        at += nameSizes[n];
    }
    at = base + Padded(std::size_t(at - base));
    if (at > end || header.fileCount > std::size_t(end - at) / sizeof(TDirEntry)) {
        names_.clear();
        return fail();
    }
    directory_ = at;
    const auto* dir = reinterpret_cast<const TDirEntry*>(at);
    at += header.fileCount * sizeof(TDirEntry);
    const std::size_t rest = std::size_t(end - at);
    const char* records = at;
    for (std::uint64_t f = 0; f < header.fileCount; ++f) {
        const TDirEntry& entry = dir[f];
        if (entry.pathAt > rest || entry.pathSize > rest - entry.pathAt || entry.recordAt > rest ||
            entry.recordSize > rest - entry.recordAt || entry.recordAt % 8 != 0 ||
            entry.recordSize < 8 || !RecordFits(records + entry.recordAt, entry.recordSize)) {
            names_.clear();
            return fail();
        }
    }
    records_ = records;
    oldCount_ = header.fileCount;
    nameIds_.reserve(names_.size());
    for (std::uint32_t n = 0; n < names_.size(); ++n) nameIds_.emplace(names_[n], n);
    use_.rebuilt = false;
}

std::string_view TIndexedFiles::OldPath(std::size_t f) const {
    const TDirEntry& dir = reinterpret_cast<const TDirEntry*>(directory_)[f];
    return std::string_view(records_ + dir.pathAt, dir.pathSize);
}

std::size_t TIndexedFiles::FindOld(const std::string& path) {
    // The directory is in list order: mostly the next one is the one.
    if (nextOld_ < oldCount_ && OldPath(nextOld_) == path) return nextOld_++;
    if (oldByPath_.empty() && oldCount_ > 0) {
        oldByPath_.reserve(oldCount_);
        for (std::size_t f = 0; f < oldCount_; ++f) oldByPath_.emplace(OldPath(f), f);
    }
    const auto found = oldByPath_.find(path);
    if (found == oldByPath_.end()) return kNotOld;
    nextOld_ = found->second + 1;
    return found->second;
}

std::uint32_t TIndexedFiles::NameId(std::string_view name) {
    const auto found = nameIds_.find(name);
    if (found != nameIds_.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(ownNames_.emplace_back(name));
    nameIds_.emplace(names_.back(), id);
    return id;
}

TFileRecord TIndexedFiles::Next(std::size_t i, IXMLMijnlabelsType* loaded) {
    TFileState& file = state_[i];
    if (file.old != kNotOld) {
        const TDirEntry& dir = reinterpret_cast<const TDirEntry*>(directory_)[file.old];
        return TFileRecord{records_ + dir.recordAt, dir.recordSize};
    }
    // Files read anew come from the loader in list order too.
    std::unique_ptr<TPrepared> prepared;
    IXMLMijnlabelsType document;
    try {
        document = loader_->Next(&prepared);
    } catch (const Error& error) {
        const std::optional<TErrorKind> kind = RecordableLoadError(error);
        if (kind && !file.racy) {
            file.fresh = LoadErrorRecord(*kind, error);
            file.recorded = true;
        }
        throw;
    }
    if (loaded) *loaded = document;
    auto& made = static_cast<TPreparedRecord&>(*prepared);
    if (made.complete) {
        // Its names numbered as this table numbers them.
        std::vector<std::uint32_t> ids(made.names.size());
        for (std::size_t n = 0; n < ids.size(); ++n) ids[n] = NameId(made.names[n]);
        file.fresh = std::move(made.record);
        std::uint32_t count;
        std::memcpy(&count, file.fresh.data(), 4);
        char* entries = file.fresh.data() + 8;
        for (std::uint32_t e = 0; e < count; ++e) {
            TIndexEntry entry;
            std::memcpy(&entry, entries + e * sizeof entry, sizeof entry);
            if (entry.name != TIndexEntry::kNameUnreadable) entry.name = ids[entry.name];
            std::memcpy(entries + e * sizeof entry, &entry, sizeof entry);
        }
    } else {
        BuildRecord(
            document, [this](std::string_view name) { return NameId(name); }, true, file.fresh);
    }
    file.recorded = !file.racy;
    return Fresh(file);
}

TFileRecord TIndexedFiles::Fresh(TFileState& file) {
    // Read in place: a string's bytes are aligned as its allocation (at least 8 bytes), or lie
    // within the string itself, which is 8-aligned too.
    return TFileRecord{file.fresh.data(), file.fresh.size()};
}

void TIndexedFiles::Save() {
    if (!changed_) return;
    // The index is a cache: failing to write it (even for want of memory) is no error of the
    // search, whose own outcome or error stands.
    try {
        Write();
    } catch (...) {
    }
}

void TIndexedFiles::Write() {
    // What goes in: every file of the list known now, from the old index or read anew.
    struct TPut {
        const std::string* path;
        const TFileIdentity* identity;
        const char* record;
        std::size_t size;
    };
    std::vector<TPut> put;
    put.reserve(state_.size());
    const std::vector<std::string>& paths = files_->Items();
    for (std::size_t i = 0; i < state_.size(); ++i) {
        TFileState& file = state_[i];
        if (file.old != kNotOld) {
            const TDirEntry& dir = reinterpret_cast<const TDirEntry*>(directory_)[file.old];
            put.push_back({&paths[i], &file.identity, records_ + dir.recordAt, dir.recordSize});
        } else if (file.recorded) {
            put.push_back({&paths[i], &file.identity, file.fresh.data(), file.fresh.size()});
        }
    }
    // Where each path and record lies.
    std::vector<TDirEntry> directory(put.size());
    std::size_t pathAt = 0;
    std::size_t pathsSize = 0;
    for (const TPut& p : put) pathsSize += p.path->size();
    std::size_t recordAt = Padded(pathsSize);
    for (std::size_t f = 0; f < put.size(); ++f) {
        const TFileIdentity& id = *put[f].identity;
        directory[f] = TDirEntry{id.device,
                                 id.inode,
                                 id.size,
                                 id.modifiedNs,
                                 id.changedNs,
                                 pathAt,
                                 recordAt,
                                 static_cast<std::uint32_t>(put[f].path->size()),
                                 static_cast<std::uint32_t>(put[f].size)};
        pathAt += put[f].path->size();
        recordAt += Padded(put[f].size);
    }
    // Written whole beside the old one, then put in its place in one step: a reader sees the
    // old index or the new one, never a part; of two writers the last wins.
    const std::size_t slash = indexFile_.rfind('/');
    if (slash != std::string::npos) {
        QDir().mkpath(QString::fromStdString(indexFile_.substr(0, slash)));
    }
    std::string temporary = indexFile_ + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    THeader header{};
    bool written = WriteAll(fd, reinterpret_cast<const char*>(&header), sizeof header);
    TBodyWriter body(fd);
    body.Put(folder_.data(), folder_.size());
    body.Pad();
    for (const std::string_view name : names_) {
        const std::uint64_t size = name.size();
        body.Put(&size, 8);
    }
    for (const std::string_view name : names_) body.Put(name.data(), name.size());
    body.Pad();
    body.Put(directory.data(), directory.size() * sizeof(TDirEntry));
    for (const TPut& p : put) body.Put(p.path->data(), p.path->size());
    body.Pad();
    for (const TPut& p : put) {
        body.Put(p.record, p.size);
        body.Pad();
    }
    std::vector<std::uint64_t> rest;
    written = body.Finish(header.bodySize, rest) && written;
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.endianMark = 0x01020304u;
    header.fileCount = put.size();
    header.nameCount = names_.size();
    header.folderSize = folder_.size();
    header.checksum =
        WithHeader(header, FinishSum(body.Lanes(), rest.data(), rest.size(), body.Words()));
    written = written && ::pwrite(fd, &header, sizeof header, 0) == sizeof header;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), indexFile_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return;
    }
    use_.saved = true;
}

namespace internal {
std::string RecordOf(const IXMLMijnlabelsType& document,
                     const std::function<std::uint32_t(std::string_view)>& nameId) {
    std::string record;
    BuildRecord(document, nameId, true, record);
    return record;
}
}  // namespace internal

}  // namespace gleanor
