#include "core/BatchSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/BigBlock.h"
#include "core/CommitQueue.h"
#include "core/EntryNodes.h"
#include "core/Paths.h"
#include "core/ReadAhead.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "documents/MemoryAvailable.h"
#include "documents/MessageText.h"

namespace gleanor {

namespace {

using xml::mijn_labels::IXMLMijnlabelsType;
constexpr int kValues = TResultsGrid::kValues;
static_assert(kValues == kHitValues);

// ---------------------------------------------------------------------------------------------
// What the loaders work out of each file while its tree is fresh in their cache: the entries,
// with those values that are in plain form copied out, so that reading them later touches one
// stretch of memory instead of the tree.

struct TFoundEntries : TPrepared {
    // The length of a value that is not in plain form, to be read through the entry's accessor.
    static constexpr std::uint32_t kNotPlain = ~std::uint32_t{0};
    struct TEntry {
        pugi::xml_node node;
        std::uint32_t length[kValues];  // the plain values follow each other in `bytes`
    };
    std::vector<TEntry> entries;  // every `mijnlabel`, in document order
    std::string bytes;
};

std::unique_ptr<TPrepared> FindEntries(const IXMLMijnlabelsType& doc) {
    auto found = std::make_unique<TFoundEntries>();
    for (pugi::xml_node node = doc->Node().first_child(); node; node = node.next_sibling()) {
        if (!IsElementNamed(node, "mijnlabel")) continue;
        TFoundEntries::TEntry entry{node, {}};
        std::string_view values[kValues];
        TEntryDigits digits;
        const unsigned plain = ReadPlainValues(node, values, digits);
        for (int f = 0; f < kValues; ++f) {
            if (!(plain & (1u << f)) || values[f].size() >= TFoundEntries::kNotPlain) {
                entry.length[f] = TFoundEntries::kNotPlain;  // left to the accessor
                continue;
            }
            entry.length[f] = static_cast<std::uint32_t>(values[f].size());
            found->bytes += values[f];
        }
        found->entries.push_back(entry);
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// A hit as the hit store keeps it: the file's position and the lengths of the six values, each
// as four bytes, then the values one after the other.

struct THitRecord {
    std::uint32_t file;
    std::uint32_t length[kValues];
    const char* texts;

    static constexpr std::size_t kHead = sizeof(std::uint32_t) * (1 + kValues);
    explicit THitRecord(const char* at) : texts(at + kHead) {
        std::memcpy(&file, at, sizeof file);
        std::memcpy(length, at + sizeof file, sizeof length);
    }
    std::string_view Value(int v) const {
        const char* at = texts;
        for (int before = 0; before < v; ++before) at += length[before];
        return std::string_view(at, length[v]);
    }
    std::size_t Size() const {
        std::size_t size = kHead;
        for (const std::uint32_t l : length) size += l;
        return size;
    }
};

// A label's hits as the rows an export reads, taken straight from the hit store's records: those
// in memory are not copied, those spilled are read back once. Valid until the store fills it
// again.
class THitRows : public TResultRows {
public:
    std::size_t RowCount() const override { return records_.size(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        if (row >= records_.size()) return {};
        const THitRecord hit(records_[row]);
        if (col == 1) return (*files_)[hit.file];
        if (col < 2 || col >= 2 + kValues) return {};
        return hit.Value(static_cast<int>(col - 2));
    }
    // Gives back the memory of the rows.
    void Release() {
        records_ = {};
        readBack_.reset();
        readBackSize_ = 0;
    }

private:
    friend class THitStore;
    const TFoundFiles* files_ = nullptr;
    std::vector<const char*> records_;  // where each row's record starts
    // The label's spilled records, read back; a big block, so that reading a large label back
    // costs no page fault per 4 KB and no zeroing beforehand.
    TBigBlock readBack_;
    std::size_t readBackSize_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The message when the batch runs out of memory: its hits are what it holds.
std::string HitBudgetMessage(std::size_t budget) {
    return "Cannot keep the hits of the labels: the memory available is too small for the "
           "batch's hit budget of " +
           std::to_string((budget + (std::size_t{1} << 20) - 1) >> 20) + " MB";
}

// The budget the batch keeps its hits within: the one asked for, or less where the memory
// available is scarce, so that the hits leave room for the files being read.
std::size_t HitBudget(std::size_t asked) {
    return std::min(asked, std::max(std::size_t{1} << 20, AvailableMemory() / 4));
}

// Carries an error of the hit store through the reading of a labelled file untouched, so that
// it is not taken for an error of that file.
struct THitStoreFailure {
    std::exception_ptr error;
};

// The hits of every label, as records in blocks per label. Past a memory budget, full blocks go
// to an unnamed temporary file (in TMPDIR), so that memory stays bounded however large the
// corpus; a label's records are read back, in order, when the label is saved. Running out of
// memory raises the hit budget's error, a failure of the temporary file names it.

class THitStore {
public:
    THitStore(std::size_t groups, std::size_t budget)
        : groups_(groups),
          budget_(budget),
          blockSize_(std::clamp<std::size_t>(budget / (4 * std::max<std::size_t>(groups, 1)),
                                             std::size_t{4} << 10, std::size_t{256} << 10)) {}

    // Appends a hit of `group`: the file's position and the entry's six values. Files come in
    // list order.
    void Add(int group, std::uint32_t file, const std::string_view* values) {
        try {
            Append(group, file, values);
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryError(HitBudgetMessage(budget_));
        }
    }

    // The counts of the hits of `group`.
    const TSearchCounts& Counts(int group) const { return groups_[group].counts; }

    // Fills `rows` with the hits of `group`, over `files`; the memory of the rows before is used
    // again.
    void View(int group, const TFoundFiles& files, THitRows& rows) {
        try {
            Gather(group, files, rows);
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryError(HitBudgetMessage(budget_));
        }
    }

    // Calls `take` with each hit of `group` in order, reading spilled blocks back one at a time.
    template <class TTake>
    void EachHit(int group, TTake&& take) {
        std::string scratch;
        for (const TBlock& block : groups_[group].blocks) {
            const char* at = block.data;
            if (!at) {
                scratch.resize(block.used);
                ReadSpill(block.spillOffset, scratch.data(), block.used);
                at = scratch.data();
            }
            for (const char* const end = at + block.used; at < end;) {
                const THitRecord hit(at);
                take(hit);
                at += hit.Size();
            }
        }
    }

private:
    void Append(int group, std::uint32_t file, const std::string_view* values) {
        TGroup& g = groups_[group];
        ++g.counts.hits;
        if (g.counts.hits == 1 || g.lastFile != file) {
            ++g.counts.files;
            g.lastFile = file;
        }
        std::size_t size = THitRecord::kHead;
        for (int v = 0; v < kValues; ++v) size += values[v].size();
        char* at = Claim(g, size);
        at = Put(at, file);
        for (int v = 0; v < kValues; ++v)
            at = Put(at, static_cast<std::uint32_t>(values[v].size()));
        for (int v = 0; v < kValues; ++v) {
            if (!values[v].empty()) std::memcpy(at, values[v].data(), values[v].size());
            at += values[v].size();
        }
    }

    void Gather(int group, const TFoundFiles& files, THitRows& rows) {
        const std::vector<TBlock>& blocks = groups_[group].blocks;
        rows.files_ = &files;
        rows.records_.clear();
        rows.records_.reserve(groups_[group].counts.hits);
        std::size_t spilled = 0;
        for (const TBlock& block : blocks) {
            if (!block.data) spilled += block.used;
        }
        if (spilled > rows.readBackSize_) {
            rows.readBack_.reset();
            rows.readBack_ = NewBigBlock(spilled);
            rows.readBackSize_ = spilled;
        }
        char* readBack = rows.readBack_.get();
        for (const TBlock& block : blocks) {
            const char* at = block.data;
            if (!at) {
                ReadSpill(block.spillOffset, readBack, block.used);
                at = readBack;
                readBack += block.used;
            }
            for (const char* const end = at + block.used; at < end; at += THitRecord(at).Size()) {
                rows.records_.push_back(at);
            }
        }
    }

    struct TBlock {
        char* data = nullptr;           // null once spilled
        std::unique_ptr<char[]> large;  // where data is, for a record larger than a block
        std::size_t used = 0;
        std::size_t capacity = 0;
        std::uint64_t spillOffset = 0;
    };
    struct TGroup {
        std::vector<TBlock> blocks;  // the last one takes the next records
        TSearchCounts counts;
        std::uint32_t lastFile = 0;
    };

    static char* Put(char* at, std::uint32_t value) {
        std::memcpy(at, &value, sizeof value);
        return at + sizeof value;
    }

    char* Claim(TGroup& group, std::size_t size) {
        if (group.blocks.empty() ||
            group.blocks.back().capacity - group.blocks.back().used < size) {
            TBlock block;
            block.capacity = std::max(size, blockSize_);
            if (block.capacity == blockSize_) {
                block.data = NewBlockMemory();
            } else {
                block.large.reset(new char[block.capacity]);  // only written bytes are read
                block.data = block.large.get();
            }
            inMemory_ += block.capacity;
            group.blocks.push_back(std::move(block));
            if (inMemory_ > budget_) Spill();
        }
        TBlock& block = group.blocks.back();
        char* at = block.data + block.used;
        block.used += size;
        return at;
    }

    // Memory for a block of blockSize_ bytes: one given up by a spilled block, or the next piece
    // of a big block, which the system may back with huge pages (a page fault per 2 MB rather
    // than per 4 KB, for the budget's worth of blocks filled once).
    char* NewBlockMemory() {
        if (!free_.empty()) {
            char* const memory = free_.back();
            free_.pop_back();
            return memory;
        }
        if (bigBlocks_.empty() || kBigBlockAlign - carved_ < blockSize_) {
            bigBlocks_.push_back(NewBigBlock(kBigBlockAlign));
            carved_ = 0;
        }
        char* const memory = bigBlocks_.back().get() + carved_;
        carved_ += blockSize_;
        return memory;
    }

    // Makes the temporary file in the folder for temporary files (TMPDIR), without a name from
    // then on, so that nothing is left behind however the program ends.
    void OpenSpill() {
        // TMPDIR as given: a folder that is not there is the user's to hear of, not a reason to
        // write elsewhere.
        const char* tmpdir = std::getenv("TMPDIR");
        std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        spillPath_ = folder + "/gleanor-hits-XXXXXX";
        const int fd = ::mkostemp(spillPath_.data(), O_CLOEXEC);
        if (fd < 0) Fail(errno);
        ::unlink(spillPath_.c_str());
        spill_.reset(::fdopen(fd, "w+b"));
        if (!spill_) {
            const int error = errno;
            ::close(fd);
            Fail(error);
        }
    }

    // Moves every block but the last of each label to the temporary file.
    void Spill() {
        if (!spill_) OpenSpill();
        for (TGroup& group : groups_) {
            for (std::size_t b = 0; b + 1 < group.blocks.size(); ++b) {
                TBlock& block = group.blocks[b];
                if (!block.data) continue;
                if (std::fwrite(block.data, 1, block.used, spill_.get()) != block.used) {
                    Fail(errno);
                }
                block.spillOffset = spillSize_;
                spillSize_ += block.used;
                inMemory_ -= block.capacity;
                // Kept for the next blocks: memory the system hands out afresh costs a page
                // fault per page, more than the copy into it.
                if (!block.large) free_.push_back(block.data);
                block.large.reset();
                block.data = nullptr;
            }
        }
    }

    void ReadSpill(std::uint64_t offset, char* out, std::size_t size) {
        if (std::fflush(spill_.get()) != 0 ||
            ::fseeko(spill_.get(), static_cast<off_t>(offset), SEEK_SET) != 0 ||
            std::fread(out, 1, size, spill_.get()) != size ||
            ::fseeko(spill_.get(), 0, SEEK_END) != 0) {
            Fail(errno);
        }
    }

    [[noreturn]] void Fail(int error) const {
        Error failure("Cannot keep the hits of the labels in a temporary file: " +
                      std::string(std::strerror(error ? error : EIO)));
        failure.SetFile(spillPath_);
        throw failure;
    }

    struct TCloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::vector<TGroup> groups_;
    const std::size_t budget_;
    const std::size_t blockSize_;
    std::size_t inMemory_ = 0;
    std::vector<TBigBlock> bigBlocks_;  // where the blocks of blockSize_ bytes are carved
    std::size_t carved_ = 0;            // bytes of the last big block given to blocks
    std::vector<char*> free_;           // spilled blocks' memory, for the next blocks
    std::unique_ptr<std::FILE, TCloseFile> spill_;
    std::string spillPath_;  // the temporary file's path while it had one, for messages
    std::uint64_t spillSize_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The labels grouped by the comparison (rows with equal names share the hits), the hits of every
// group, and where a search would stop.

class TBatchIndex {
public:
    TBatchIndex(const LabelCollator& collator, const std::vector<std::string>& labels,
                std::size_t budget)
        : collator_(collator), store_(CountGroups(labels), budget) {
        failed_.assign(groupOfKey_.size(), false);
    }

    // The group of label row r.
    int GroupOfRow(std::size_t r) const { return rowGroup_[r]; }
    // Whether a search for the group's label would stop on a value it cannot read.
    bool Failed(int group) const { return failed_[group]; }
    // The group's hits, as the rows a search would give, and their counts.
    void View(int group, const TFoundFiles& files, THitRows& rows) {
        store_.View(group, files, rows);
    }
    template <class TTake>
    void EachHit(int group, TTake&& take) {
        store_.EachHit(group, std::forward<TTake>(take));
    }
    const TSearchCounts& Counts(int group) const { return store_.Counts(group); }

    // Reads the entries of file `file` from its loaded document, as FindEntries found them, and
    // takes their hits once the whole file is read. Raises the error of an entry whose name
    // cannot be read: every search stops there, and nothing of the file is taken. A value not in
    // plain form goes through the entry's accessor, which fills in what is missing or raises the
    // error, exactly as the search does; such an error stops the group's search at this file.
    // Without `groupErrors` that marks the group as failed; with it, the file is passed over for
    // that group alone, and the group and the reason are added to `groupErrors`. A stop asked
    // for through `stop` raises TCancelled part-way through a large file.
    void IndexFile(std::uint32_t file, const IXMLMijnlabelsType& doc, const TFoundEntries& found,
                   std::vector<std::pair<int, std::string>>* groupErrors,
                   const TStopRequest& stop) {
        pending_.clear();
        kept_.clear();
        failedHere_.clear();
        const auto failedHere = [this](int group) {
            return std::find(failedHere_.begin(), failedHere_.end(), group) != failedHere_.end();
        };
        const char* bytes = found.bytes.data();
        std::size_t read = 0;
        for (const TFoundEntries::TEntry& e : found.entries) {
            if (++read % kEntriesBetweenStops == 0) stop.Check();
            TPending hit;
            bool plain = true;
            for (int f = 0; f < kValues; ++f) {
                if (e.length[f] == TFoundEntries::kNotPlain) {
                    plain = false;
                    continue;
                }
                hit.values[f] = std::string_view(bytes, e.length[f]);
                bytes += e.length[f];
            }
            std::optional<xml::mijn_labels::TXMLMijnlabelType> entry;
            if (!plain) entry.emplace(doc->OwnerDocument(), e.node);
            // Values read through an accessor are kept until the file's hits are taken.
            const auto keep = [this](std::string value) -> std::string_view {
                return kept_.emplace_back(std::move(value));
            };
            if (e.length[0] == TFoundEntries::kNotPlain) hit.values[0] = keep(entry->Naam());

            hit.group = GroupOfName(hit.values[0]);
            // No label wants it, or its search stops before.
            if (hit.group < 0 || failed_[hit.group] || failedHere(hit.group)) continue;
            try {
                char digits[kDigits];
                if (e.length[1] == TFoundEntries::kNotPlain) {
                    hit.values[1] = keep(std::string(DecimalText(entry->Startrij(), digits)));
                }
                if (e.length[2] == TFoundEntries::kNotPlain) {
                    hit.values[2] = keep(std::string(DecimalText(entry->Eindrij(), digits)));
                }
                if (e.length[3] == TFoundEntries::kNotPlain)
                    hit.values[3] = keep(entry->Starttijd());
                if (e.length[4] == TFoundEntries::kNotPlain)
                    hit.values[4] = keep(entry->Eindtijd());
                if (e.length[5] == TFoundEntries::kNotPlain) hit.values[5] = keep(entry->Tekst());
            } catch (const Error& error) {
                failedHere_.push_back(hit.group);
                if (groupErrors) {
                    groupErrors->emplace_back(hit.group, SkipReason(error));
                } else {
                    failed_[hit.group] = true;  // its search is replayed to stop exactly there
                }
                continue;
            }
            pending_.push_back(hit);
        }
        for (const TPending& hit : pending_) {
            if (failedHere(hit.group)) continue;
            try {
                store_.Add(hit.group, file, hit.values);
            } catch (const Error&) {
                throw THitStoreFailure{std::current_exception()};
            }
        }
    }

private:
    std::size_t CountGroups(const std::vector<std::string>& labels) {
        rowGroup_.reserve(labels.size());
        for (const std::string& label : labels) {
            auto known = groupOfName_.find(label);
            if (known == groupOfName_.end()) {
                const auto key =
                    groupOfKey_.emplace(collator_.SortKey(label), int(groupOfKey_.size()));
                known = groupOfName_.emplace(names_.emplace_back(label), key.first->second).first;
            }
            rowGroup_.push_back(known->second);
        }
        return groupOfKey_.size();
    }

    // The group whose label equals the name, or -1; the collator is asked once per distinct name.
    int GroupOfName(std::string_view naam) {
        auto known = groupOfName_.find(naam);
        if (known == groupOfName_.end()) {
            const std::string& stored = names_.emplace_back(naam);
            const auto key = groupOfKey_.find(collator_.SortKey(stored));
            known = groupOfName_.emplace(stored, key == groupOfKey_.end() ? -1 : key->second).first;
        }
        return known->second;
    }

    // A hit of the file being read, taken once the file is read whole.
    struct TPending {
        int group = -1;
        std::string_view values[kValues];
    };

    const LabelCollator& collator_;
    std::vector<TPending> pending_;  // of the file being read
    std::deque<std::string> kept_;   // its values read through an accessor
    std::vector<int> failedHere_;    // the groups whose search stops at it
    std::vector<int> rowGroup_;
    std::deque<std::string> names_;  // the distinct names met, where groupOfName_'s keys point
    std::unordered_map<std::string_view, int> groupOfName_;  // name text -> group, or -1
    std::unordered_map<std::string, int> groupOfKey_;        // collation key -> group
    std::vector<bool> failed_;                               // per group
    THitStore store_;
};

// A label name holding a delimiter would place its files outside the write directory.
void RefuseDelimiterIn(const std::string& label) {
    if (label.find_first_of("/\\") == std::string::npos) return;
    throw UnsafePathError("Cannot save the results of label \"" + QuotedValue(label) +
                          "\": a label name holding \"/\" or \"\\\" would place its files outside "
                          "the write directory.");
}

// The last line of a batch that completed: what it wrote, and where.
void Summarize(const TBatchInput& input, TSearchState& state, std::uint64_t hits) {
    std::string folder = input.schrijfDir;
    while (folder.size() > 1 && EndsWithDelimiter(folder)) folder.pop_back();
    state.notice = "Saved " + GroupedNumber(input.labels.size()) + " label pairs (" +
                   GroupedNumber(hits) + " hits) into " + folder;
    state.log.Add(state.notice);
}

// ---------------------------------------------------------------------------------------------
// The batch in its phases.

class TBatch {
public:
    TBatch(const TBatchInput& input, std::size_t budget, TSearchState& state, TWork* work)
        : input_(input),
          state_(state),
          work_(work),
          budget_(budget),
          availableAtStart_(AvailableMemory()),
          index_(input.files->Collator(), input.labels, budget) {}

    void Run() {
        try {
            ReadEveryFileOnce();
        } catch (const TCancelled&) {
            state_.log.Add("Batch cancelled before label " + QuotedValue(Label(0)));
            throw;
        }
        for (std::size_t r = 0; r < input_.labels.size(); ++r) SaveLabel(r);
        PlaceBefore();
        ShowRows(before_->group);
        std::uint64_t hits = 0;
        for (std::size_t r = 0; r < input_.labels.size(); ++r) {
            hits += static_cast<std::uint64_t>(index_.Counts(index_.GroupOfRow(r)).hits);
        }
        Summarize(input_, state_, hits);
    }

private:
    const std::string& Label(std::size_t r) const { return input_.labels[r]; }

    static std::size_t FileSizeOr(const std::string& path, std::size_t otherwise) {
        struct stat status;
        if (::stat(path.c_str(), &status) != 0) return otherwise;
        return static_cast<std::size_t>(status.st_size);
    }

    struct TLabelSave {
        std::size_t row = 0;
        int group = 0;
        std::string fnSave;
        std::unique_ptr<TPendingResults> files;
    };

    // Phase one: every labelled file is read once, on several threads; each entry that carries
    // a label goes to that label's hits. A file that cannot be loaded, or an entry whose name
    // cannot be read, stops every search there.
    void ReadEveryFileOnce() {
        const TFoundFiles& files = *input_.files;
        const std::size_t count = files.Count();
        if (work_) work_->Begin(count);
        TReadAhead loader(files.Items(), FindEntries, 0, work_ ? &work_->CancelFlag() : nullptr);
        std::unique_ptr<TPrepared> found;
        std::vector<std::pair<int, std::string>> groupErrors;
        for (std::size_t j = 0; j < count; ++j) {
            if (work_) work_->Step(j, files[j]);
            groupErrors.clear();
            try {
                NamingFile(files[j], [&] {
                    state_.mijnLabels = loader.Next(&found);
                    index_.IndexFile(static_cast<std::uint32_t>(j), state_.mijnLabels,
                                     static_cast<const TFoundEntries&>(*found),
                                     input_.skipUnreadable ? &groupErrors : nullptr,
                                     work_ ? TStopRequest(&work_->CancelFlag()) : TStopRequest());
                });
            } catch (const TCancelled&) {
                throw;
            } catch (const THitStoreFailure& failure) {
                // The batch cannot go on, whichever file it was reading.
                std::rethrow_exception(failure.error);
            } catch (const Error& error) {
                // A file that would have fitted alone did not take the memory: the batch did.
                if (dynamic_cast<const OutOfMemoryError*>(&error) &&
                    FileSizeOr(files[j], 0) < std::max(budget_, availableAtStart_ / 2)) {
                    throw OutOfMemoryError(HitBudgetMessage(budget_));
                }
                if (!input_.skipUnreadable) {
                    stopped_ = std::current_exception();
                    return;
                }
                Skip(TSkippedFile{files[j], SkipReason(error)});
            } catch (...) {
                stopped_ = std::current_exception();
                return;
            }
            for (const auto& [group, reason] : groupErrors) {
                Skip(TSkippedFile{files[j],
                                  reason + " (for label " + QuotedValue(GroupLabel(group)) + ")"});
            }
        }
        if (work_) work_->Done();
    }

    void Skip(TSkippedFile skipped) {
        state_.skipped.push_back(std::move(skipped));
        state_.log.Add(SkippedLine(state_.skipped.back()));
        if (work_) work_->Skipped();
    }

    // The name of the first catalogue row of a group.
    const std::string& GroupLabel(int group) const {
        for (std::size_t r = 0; r < input_.labels.size(); ++r) {
            if (index_.GroupOfRow(r) == group) return Label(r);
        }
        return Label(0);
    }

    // Phase two, per label: what its search leaves. A search that stops part-way is searched
    // again plainly, which leaves its rows, its loaded file and its error exactly.
    void ReplaySearch(std::size_t r, int group) {
        if (!stopped_ && !index_.Failed(group)) return;
        PlaceBefore();
        state_.zoekwoord = Label(r);
        state_.resultsChanged = true;
        std::vector<TSkippedFile> skippedAgain;  // reported when the files were read
        try {
            SearchLabel(Label(r), input_.files, state_.results, nullptr, state_.mijnLabels, nullptr,
                        input_.skipUnreadable ? &skippedAgain : nullptr);
        } catch (...) {
            ShowKeptRows();
            throw;
        }
        // The files changed since they were read: report what stopped the reading.
        ShowKeptRows();
        if (stopped_) std::rethrow_exception(stopped_);
        throw Error("The labelled files changed while the labels were searched; search again.");
    }

    // Phase three, per label: its two files written while those of the label before are put in
    // place; the window shows a label only once its files are in place, so that everything
    // happens in the order of saving one label after the other.
    void SaveLabel(std::size_t r) {
        if (work_) {
            try {
                work_->Label(r + 1, input_.labels.size(), Label(r));
            } catch (const TCancelled&) {
                // The label whose files are on their way to disk is put in place first, so that
                // no pair is left half done; the window shows the last label in place.
                PlaceBefore();
                if (before_) ShowRows(before_->group);
                state_.log.Add("Batch cancelled before label " + QuotedValue(Label(r)));
                throw;
            }
        }
        const int group = index_.GroupOfRow(r);
        ReplaySearch(r, group);

        auto save = std::make_unique<TLabelSave>();
        save->row = r;
        save->group = group;
        save->fnSave = IncludeTrailingDelimiter(input_.schrijfDir) + ProposedResultsName(Label(r));
        try {
            RefuseDelimiterIn(Label(r));
            index_.View(group, *input_.files, rows_);
            save->files = WriteResults(save->fnSave, Label(r), rows_, input_.datum, &queue_);
        } catch (...) {
            PlaceBefore();
            FailedSave(*save);
            throw;
        }
        PlaceBefore();
        before_ = std::move(save);
    }

    void PlaceBefore() {
        if (!before_ || !before_->files) return;
        TLabelSave& save = *before_;
        ShowCounts(save);
        try {
            PlaceResults(*save.files, state_.fnExcel, state_.log);
        } catch (...) {
            save.files.reset();
            FailedSave(save);
            throw;
        }
        save.files.reset();
        state_.log.Add(save.fnSave);
        state_.written.push_back({save.fnSave, state_.fnExcel});
    }

    // A label's search completed: its counts, search word and document path.
    void ShowCounts(const TLabelSave& save) {
        const TSearchCounts& counts = index_.Counts(save.group);
        state_.zoekwoord = Label(save.row);
        state_.filesFoundText = ForLabel(FilesFoundText(counts.files), state_.zoekwoord);
        state_.itemsFoundText = ForLabel(ItemsFoundText(counts.hits), state_.zoekwoord);
        state_.fnSave = save.fnSave;
    }

    void ShowRows(int group) {
        // The grid is built from the records themselves, one spilled block at a time, so that
        // a large label is not held twice.
        rows_.Release();
        TResultsGrid grid;
        grid.Reset(input_.files);
        index_.EachHit(group, [&grid](const THitRecord& hit) {
            std::string_view values[kValues];
            for (int v = 0; v < kValues; ++v) values[v] = hit.Value(v);
            grid.AddRow(hit.file, values, kValues);
        });
        state_.results = std::move(grid);
        state_.resultsChanged = true;
    }

    // A label whose save failed is left as saving it alone would leave it: its grid shown, and
    // its document path logged as not saved, as "Save results" logs it, so that the log never
    // lists a file that is not there.
    void FailedSave(const TLabelSave& save) {
        ShowCounts(save);
        ShowRows(save.group);
        state_.log.Add("Not saved: " + save.fnSave);
    }

    // A search that stopped part-way: the counts tell of the rows it kept, and those rows must
    // not be saved as if they were complete.
    void ShowKeptRows() {
        const TSearchCounts counts = CountRows(state_.results);
        state_.filesFoundText = ForLabel(FilesFoundText(counts.files), state_.zoekwoord);
        state_.itemsFoundText = ForLabel(ItemsFoundText(counts.hits), state_.zoekwoord);
        state_.saveEnabled = false;
    }

    const TBatchInput& input_;
    TSearchState& state_;
    TWork* const work_;
    const std::size_t budget_;
    const std::size_t availableAtStart_;
    TBatchIndex index_;
    THitRows rows_;               // of the label being saved or shown
    std::exception_ptr stopped_;  // what stopped the reading of the files, if anything did
    // Declared before the saves that use it, so that it goes last.
    TCommitQueue queue_;
    // The label saved last: its files on their way to disk until PlaceBefore() is done.
    std::unique_ptr<TLabelSave> before_;
};

}  // namespace

bool IsFileSystemRoot(const std::string& schrijfDir) {
    std::error_code ec;
    const std::filesystem::path folder = ToFsPath(IncludeTrailingDelimiter(schrijfDir));
    std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, ec);
    if (ec) resolved = folder;
    return resolved.lexically_normal().relative_path().empty();
}

void CheckWriteDirectory(const std::string& schrijfDir) {
    if (!IsFileSystemRoot(schrijfDir)) return;
    throw UnsafePathError(
        "Choose a write directory on the Settings tab first: the results of all labels are not "
        "written into the file system's root.");
}

void SearchAllLabels(const TBatchInput& input, TSearchState& state, TWork* work) {
    CheckWriteDirectory(input.schrijfDir);
    state.log.Clear();
    if (input.labels.empty()) {
        Summarize(input, state, 0);
        return;
    }
    const std::size_t budget = HitBudget(input.memoryBudget);
    try {
        TBatch batch(input, budget, state, work);
        batch.Run();
    } catch (const std::bad_alloc&) {
        // Whatever asked for memory last, the batch's hits are what it holds.
        throw OutOfMemoryError(HitBudgetMessage(budget));
    }
}

}  // namespace gleanor
