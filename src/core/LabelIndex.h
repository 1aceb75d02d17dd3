#pragma once
// The label index of a read folder: for each labelled file, its identity on disk and what the
// searches need of its entries (every entry's values in document order, or the error that
// reading it raises), kept in the user's cache folder. A search takes a file whose identity is
// unchanged from the index and reads any other file anew, recording it; the rows, counts and
// errors are those of reading every file anew.
//
// The index file is compact binary, read whole in one read and used in place: a header with a
// format version, the size and a checksum of the body, then the distinct entry names, a
// directory of the files and their records. It is written whole to a temporary file that then
// replaces the old one, so two programs at once never damage it (the last to finish wins). One
// that is missing, damaged, of another version or of another folder is taken as empty and
// written anew.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/FoundFiles.h"
#include "core/ReadAhead.h"
#include "core/Work.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

// What tells whether a file changed: any write changes its change time at least.
struct TFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const TFileIdentity& other) const;
    bool operator!=(const TFileIdentity& other) const { return !(*this == other); }
};

// The identity of the file `path` names (following links); false when it cannot be looked at.
bool ReadIdentity(const std::string& path, TFileIdentity& identity);

// The index file of a read folder: in the cache folder ($XDG_CACHE_HOME/Gleanor), named after a
// hash of the folder's canonical path.
std::string IndexFileOf(const std::string& readFolder);
// Removes the index of a read folder; true when there was one.
bool DropIndex(const std::string& readFolder);

// One entry of a file's record: its name's number in the name table, or kNameUnreadable when
// reading the name raises an error; and where its other values lie among the record's texts.
struct TIndexEntry {
    static constexpr std::uint32_t kNameUnreadable = ~std::uint32_t{0};
    std::uint32_t name;
    std::uint32_t at;
};

// A file's record as a search reads it, wherever its bytes lie.
struct TFileRecord {
    const char* bytes = nullptr;
    std::size_t size = 0;
    // Whether the file failed to load (then LoadError() raises that error).
    bool LoadFailed() const;
    std::uint32_t EntryCount() const;
    const TIndexEntry* Entries() const;
    // The texts after the entries, where TIndexEntry::at points.
    const char* Texts() const;
    [[noreturn]] void ThrowLoadError() const;
};

// The values of an entry after its name, as the search writes them: `values[1..filled-1]` are
// read from `at` (values[0] is left to the caller); when reading value `filled` raises an error
// (filled < 6), Throw() raises it.
struct TEntryValues {
    std::string_view values[6];
    int filled = 0;
    const char* error = nullptr;  // the recorded error, when filled < 6
    [[noreturn]] void Throw() const;
};
TEntryValues ReadEntryValues(const char* at);
// The error recorded for an entry whose name cannot be read.
[[noreturn]] void ThrowNameError(const char* at);

// How the last search used the index (for tests and the benchmark).
struct TIndexUse {
    std::size_t fromIndex = 0;  // files taken from the index
    std::size_t readAnew = 0;   // files read (or tried) anew
    bool rebuilt = false;       // the index file was missing, damaged or of another kind
    bool saved = false;         // the index file was written
};

// The files of a search, each served from the index when it is unchanged, else loaded, recorded
// and served. Made for one search, on its thread.
class TIndexedFiles {
public:
    // Opens the index at `indexFile` (one read) and looks at every file of `files` (one stat
    // each); starts loading, ahead of the caller, the files that must be read anew. Once `stop`
    // is set, a load under way stops and gives TCancelled.
    TIndexedFiles(std::string indexFile, std::string readFolder,
                  std::shared_ptr<const TFoundFiles> files,
                  const std::atomic<bool>* stop = nullptr);
    ~TIndexedFiles();
    TIndexedFiles(const TIndexedFiles&) = delete;
    TIndexedFiles& operator=(const TIndexedFiles&) = delete;

    // The record of file `i`; called once per file in list order. Raises the file's load error,
    // recorded or met anew. `loaded`, when given, receives the document when the file was read.
    TFileRecord Next(std::size_t i, xml::mijn_labels::IXMLMijnlabelsType* loaded = nullptr);

    // The name table: every name that a record served so far can point to.
    std::size_t NameCount() const { return names_.size(); }
    std::string_view Name(std::uint32_t id) const { return names_[id]; }

    // Writes the index as the files are now known, when anything changed: whole or not at all.
    // A failure to write is no error of the search: the index is a cache.
    void Save();

    const TIndexUse& Use() const { return use_; }

private:
    static constexpr std::size_t kNotOld = static_cast<std::size_t>(-1);
    struct TFileState {
        TFileIdentity identity;
        bool known = false;                // its identity could be read
        bool racy = false;                 // changed too recently to be trusted next time
        bool recorded = false;             // read anew and to be kept in the index
        std::size_t old = kNotOld;         // its place in the old index's directory
        std::string fresh;                 // a record read anew, as made
        std::vector<std::uint64_t> words;  // the same in whole words, read in place
        std::size_t size = 0;
    };
    void Open();
    std::uint32_t NameId(std::string_view name);
    TFileRecord Fresh(TFileState& file);
    void Write();
    std::string_view OldPath(std::size_t f) const;
    // The old index's directory position of `path`, or kNotOld.
    std::size_t FindOld(const std::string& path);

    const std::string indexFile_;
    const std::string folder_;
    const std::shared_ptr<const TFoundFiles> files_;
    const std::atomic<bool>* const stop_;
    // The old index, read whole; its names and records are used where they lie.
    std::shared_ptr<const std::uint64_t> old_;  // mapped
    const char* directory_ = nullptr;
    const char* records_ = nullptr;
    std::size_t oldCount_ = 0;  // files in the old index's directory
    std::size_t nextOld_ = 0;   // where the next file of the list is looked for first
    // Path -> directory position, made only when the list and the directory part ways.
    std::unordered_map<std::string_view, std::size_t> oldByPath_;
    std::vector<TFileState> state_;  // per file of the list
    std::vector<std::size_t> toLoad_;
    std::vector<std::string> toLoadPaths_;
    std::unique_ptr<TReadAhead> loader_;
    std::vector<std::string_view> names_;
    std::deque<std::string> ownNames_;
    std::unordered_map<std::string_view, std::uint32_t> nameIds_;
    bool changed_ = false;
    TIndexUse use_;
};

namespace internal {
// Builds the record of a loaded document, with names numbered by `nameId`. Reads values that are
// not in plain form through the entries' accessors (which may add what is missing to the tree).
std::string RecordOf(const xml::mijn_labels::IXMLMijnlabelsType& document,
                     const std::function<std::uint32_t(std::string_view)>& nameId);
}  // namespace internal

}  // namespace gleanor
