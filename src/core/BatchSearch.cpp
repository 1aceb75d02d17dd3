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

#include "core/EntryNodes.h"
#include "core/HitStore.h"
#include "core/Paths.h"
#include "core/ReadPass.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "documents/MemoryAvailable.h"
#include "documents/MessageText.h"

namespace gleanor {

namespace {

using xml::mijn_labels::IXMLMijnlabelsType;
constexpr int kValues = TResultsGrid::kValues;
static_assert(kValues == kHitValues && kValues == THitRecord::kValues);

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

    // The same for file `file` taken as its record in the label index: the same hits, errors
    // and stops, the values read where the record holds them.
    void IndexRecord(std::uint32_t file, const TFileRecord& record, const TIndexedFiles& source,
                     std::vector<std::pair<int, std::string>>* groupErrors,
                     const TStopRequest& stop) {
        pending_.clear();
        kept_.clear();
        failedHere_.clear();
        const auto failedHere = [this](int group) {
            return std::find(failedHere_.begin(), failedHere_.end(), group) != failedHere_.end();
        };
        const TIndexEntry* entries = record.Entries();
        const char* texts = record.Texts();
        const std::uint32_t count = record.EntryCount();
        if (groupOfId_.size() < source.NameCount()) groupOfId_.resize(source.NameCount(), -2);
        for (std::uint32_t e = 0; e < count; ++e) {
            if ((e + 1) % kEntriesBetweenStops == 0) stop.Check();
            const TIndexEntry entry = entries[e];
            if (entry.name == TIndexEntry::kNameUnreadable) ThrowNameError(texts + entry.at);
            int& group = groupOfId_[entry.name];
            if (group == -2) group = GroupOfName(source.Name(entry.name));
            if (group < 0 || failed_[group] || failedHere(group)) continue;
            const TEntryValues read = ReadEntryValues(texts + entry.at);
            if (read.filled < kValues) {
                try {
                    read.Throw();
                } catch (const Error& error) {
                    failedHere_.push_back(group);
                    if (groupErrors) {
                        groupErrors->emplace_back(group, SkipReason(error));
                    } else {
                        failed_[group] = true;
                    }
                }
                continue;
            }
            TPending hit;
            hit.group = group;
            hit.values[0] = source.Name(entry.name);
            for (int f = 1; f < kValues; ++f) hit.values[f] = read.values[f];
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
    std::vector<int> groupOfId_;  // per name of the index: its group, -1 none, -2 not asked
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

class TBatch : private TReadConsumer {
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

    // Phase one: every labelled file is read once, in the one pass over the files, whose
    // consumer the batch is; each entry that carries a label goes to that label's hits. A file
    // that cannot be loaded, or an entry whose name cannot be read, stops every search there.
    void ReadEveryFileOnce() {
        if (input_.index) {
            ReadEachRecordOnce(*input_.index, input_.files, {this}, work_);
        } else {
            ReadEachFileOnce(input_.files->Items(), {this}, work_);
        }
    }

    bool TakeRecord(std::size_t j, const std::string& path, const TFileRecord& record,
                    const TIndexedFiles& source, const IXMLMijnlabelsType& document) override {
        if (document) state_.mijnLabels = document;
        return IndexHits(path, [&](auto* groupErrors, TStopRequest stop) {
            index_.IndexRecord(static_cast<std::uint32_t>(j), record, source, groupErrors, stop);
        });
    }

    std::unique_ptr<TPrepared> Prepare(const IXMLMijnlabelsType& document) const override {
        return FindEntries(document);
    }

    bool Take(std::size_t j, const std::string& path, const IXMLMijnlabelsType& document,
              std::unique_ptr<TPrepared> found) override {
        state_.mijnLabels = document;
        return IndexHits(path, [&](auto* groupErrors, TStopRequest stop) {
            index_.IndexFile(static_cast<std::uint32_t>(j), document,
                             static_cast<const TFoundEntries&>(*found), groupErrors, stop);
        });
    }

    // Runs `index` (the hits of one file into the store, from its record or its document), then
    // passes the labels it could not take over, when skipping; false when the file failed.
    template <class Index>
    bool IndexHits(const std::string& path, Index index) {
        groupErrors_.clear();
        try {
            NamingFile(path, [&] {
                index(input_.skipUnreadable ? &groupErrors_ : nullptr,
                      work_ ? TStopRequest(&work_->CancelFlag()) : TStopRequest());
            });
        } catch (const TCancelled&) {
            throw;
        } catch (const THitStoreFailure& failure) {
            // The batch cannot go on, whichever file it was reading.
            std::rethrow_exception(failure.error);
        } catch (...) {
            return FileFailed(path, std::current_exception());
        }
        for (const auto& [group, reason] : groupErrors_) {
            Skip(
                TSkippedFile{path, reason + " (for label " + QuotedValue(GroupLabel(group)) + ")"});
        }
        return true;
    }

    bool Unreadable(std::size_t, const std::string& path,
                    const std::exception_ptr& error) override {
        return FileFailed(path, error);
    }

    // A file that could not be read: passed over when unreadable files are skipped, otherwise
    // every search stops there. Returns whether the files after it are read.
    bool FileFailed(const std::string& path, const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error& error) {
            // A file that would have fitted alone did not take the memory: the batch did.
            if (dynamic_cast<const OutOfMemoryError*>(&error) &&
                FileSizeOr(path, 0) < std::max(budget_, availableAtStart_ / 2)) {
                throw OutOfMemoryError(HitBudgetMessage(budget_));
            }
            if (!input_.skipUnreadable) {
                stopped_ = failure;
                return false;
            }
            Skip(TSkippedFile{path, SkipReason(error)});
            return true;
        } catch (...) {
            stopped_ = failure;
            return false;
        }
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
    std::vector<std::pair<int, std::string>> groupErrors_;  // of the file being read
    // Declared before the saves that use it, so that it goes last.
    TSerialQueue queue_;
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
