#include "core/BatchSearch.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CommitQueue.h"
#include "core/EntryNodes.h"
#include "core/Paths.h"
#include "core/ReadAhead.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

using xml::mijn_labels::IXMLMijnlabelsType;

// The cells 2 to 7 of a hit row, in the order they are written: naam, startrij, eindrij,
// starttijd, eindtijd, tekst.
constexpr int kHitFields = 6;

// An entry whose name equals a catalogue label, with what its results row needs: its values lie
// one after the other from `texts` on. A value whose read raised an error has the length
// kError + the number of the captured error, and no text.
struct THit {
    static constexpr std::uint32_t kError = std::uint32_t{1} << 31;
    const char* texts = nullptr;
    std::uint32_t file = 0;
    std::uint32_t length[kHitFields] = {};
};

// Storage for the texts of one label's hits, in the order they are added, so that saving the
// label reads its texts from one stretch of memory rather than from all over. Blocks grow with
// the label, so that a label with few hits takes little room; texts never move once stored.
class TTextStore {
public:
    char* Allocate(std::size_t size) {
        if (size > room_) {
            next_ = std::max(next_ * 2, std::max(size, std::size_t{64} << 10));
            next_ = std::min(next_, std::max(size, std::size_t{4} << 20));
            blocks_.emplace_back(
                new char[next_]);  // left unfilled: every byte is written before use
            free_ = blocks_.back().get();
            room_ = next_;
        }
        char* at = free_;
        free_ += size;
        room_ -= size;
        return at;
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t room_ = 0;
    std::size_t next_ = 0;  // size of the last block
};

// An integer as the decimal text the search writes into the grid, written into `digits`.
constexpr std::size_t kDigits = 16;
std::string_view DecimalText(std::int32_t number, char (&digits)[kDigits]) {
    const auto end = std::to_chars(digits, digits + kDigits, number).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
}

// The entries of a labelled file with those values that are in plain form copied out of the
// tree. The loader works this out while the tree is fresh in its cache, so that indexing reads
// the values from one stretch of memory instead of walking the tree again.
struct TFoundEntries : TPrepared {
    // The length of a value that is not in plain form, to be read through the entry's accessor.
    static constexpr std::uint32_t kNotPlain = THit::kError;
    struct TEntry {
        pugi::xml_node node;
        std::uint32_t length[kHitFields];  // the plain values follow each other in `bytes`
    };
    std::vector<TEntry> entries;  // every `mijnlabel`, in document order
    std::string bytes;
};

std::unique_ptr<TPrepared> FindEntries(const IXMLMijnlabelsType& doc) {
    auto found = std::make_unique<TFoundEntries>();
    for (pugi::xml_node node = doc->Node().first_child(); node; node = node.next_sibling()) {
        if (!IsElementNamed(node, "mijnlabel")) continue;
        const TEntryNodes nodes(node);
        TFoundEntries::TEntry entry{node, {}};
        const auto keep = [&](int field, std::string_view text) {
            if (text.size() >= TFoundEntries::kNotPlain) {
                entry.length[field] = TFoundEntries::kNotPlain;  // left to the accessor to refuse
                return;
            }
            entry.length[field] = static_cast<std::uint32_t>(text.size());
            found->bytes += text;
        };
        const auto keepText = [&](int field, const char* text) {
            if (text) {
                keep(field, text);
            } else {
                entry.length[field] = TFoundEntries::kNotPlain;
            }
        };
        // An integer as the decimal text the search writes into the grid.
        const auto keepInt = [&](int field, const pugi::xml_attribute& attribute) {
            entry.length[field] = TFoundEntries::kNotPlain;
            if (!attribute) return;
            std::int32_t number;
            try {
                number = xml::AttributeTextToInt(attribute.value());
            } catch (const Error&) {
                return;  // raised again where the index reads it
            }
            char digits[kDigits];
            keep(field, DecimalText(number, digits));
        };
        keepText(0, PlainText(nodes.naam));
        keepInt(1, nodes.startrij);
        keepInt(2, nodes.eindrij);
        keepText(3, nodes.starttijd);
        keepText(4, nodes.eindtijd);
        keepText(5, PlainText(nodes.tekst));
        found->entries.push_back(entry);
    }
    return found;
}

// Every labelled file read once: the entries grouped by the catalogue label they match, so
// that each label's search replays the rows, and the errors, that reading the files anew would
// give.
class TBatchIndex {
public:
    TBatchIndex(const LabelCollator& collator, const TStringGrid& catalogue, std::size_t rows)
        : collator_(collator) {
        rowGroup_.reserve(rows);
        std::unordered_map<std::string, int> groupOfKey;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::string& label = catalogue.Cell(3, r);
            auto known = groupOfName_.find(label);
            if (known == groupOfName_.end()) {
                const auto key =
                    groupOfKey.emplace(collator_.SortKey(label), int(groupOfKey.size()));
                known = groupOfName_.emplace(names_.emplace_back(label), key.first->second).first;
            }
            rowGroup_.push_back(known->second);
        }
        groupOfKey_ = std::move(groupOfKey);
        hits_.resize(groupOfKey_.size());
        texts_.resize(groupOfKey_.size());
        firstError_.assign(groupOfKey_.size(), kNoError);
    }

    static constexpr std::size_t kNoError = static_cast<std::size_t>(-1);

    // The group of catalogue row r.
    int GroupOfRow(std::size_t r) const { return rowGroup_[r]; }
    // The hits of a group, in list order of the files and document order within a file.
    const std::vector<THit>& Hits(int group) const { return hits_[group]; }
    // Position of the first hit of a group holding a value that could not be read, or kNoError.
    std::size_t FirstError(int group) const { return firstError_[group]; }
    // The text of a value that was read without error.
    static std::string_view Text(const THit& hit, int field) {
        const char* at = hit.texts;
        for (int f = 0; f < field; ++f) {
            if (!(hit.length[f] & THit::kError)) at += hit.length[f];
        }
        return std::string_view(at, hit.length[field]);
    }

    // Reads the entries of file `file` from its loaded document, as FindEntries found them.
    // Returns the error of an entry whose name cannot be read (the entries before it are
    // indexed), or null. A value not in plain form (a missing child or attribute, an empty or
    // mixed element) goes through the entry's accessor, which fills in what is missing or raises
    // the error, exactly as the search does.
    std::exception_ptr IndexFile(std::uint32_t file, const IXMLMijnlabelsType& doc,
                                 const TFoundEntries& found) {
        const char* bytes = found.bytes.data();
        for (const TFoundEntries::TEntry& e : found.entries) {
            // The values as read, before they are stored: views of the plain values, or of what
            // an accessor returned, kept in `read`.
            std::string read[kHitFields];
            std::string_view values[kHitFields];
            bool plain = true;
            for (int f = 0; f < kHitFields; ++f) {
                if (e.length[f] == TFoundEntries::kNotPlain) {
                    plain = false;
                    continue;
                }
                values[f] = std::string_view(bytes, e.length[f]);
                bytes += e.length[f];
            }
            // Only for values not in plain form: the entry's binding and nodes, found before any
            // accessor runs, as the search finds them.
            std::optional<xml::mijn_labels::TXMLMijnlabelType> entry;
            std::optional<TEntryNodes> nodes;
            if (!plain) {
                entry.emplace(doc->OwnerDocument(), e.node);
                nodes.emplace(e.node);
            }

            if (e.length[0] == TFoundEntries::kNotPlain) {
                try {
                    values[0] = read[0] = entry->Naam();
                } catch (const Error&) {
                    return std::current_exception();
                }
            }
            const int group = GroupOfName(values[0]);
            if (group < 0) continue;  // an entry no label wants

            THit hit;
            hit.file = file;
            if (e.length[1] == TFoundEntries::kNotPlain) {
                ReadInt(hit, 1, read[1], values[1], nodes->startrij,
                        [&] { return entry->Startrij(); });
            }
            if (e.length[2] == TFoundEntries::kNotPlain) {
                ReadInt(hit, 2, read[2], values[2], nodes->eindrij,
                        [&] { return entry->Eindrij(); });
            }
            if (e.length[3] == TFoundEntries::kNotPlain) {
                ReadText(hit, 3, read[3], values[3], nodes->starttijd,
                         [&] { return entry->Starttijd(); });
            }
            if (e.length[4] == TFoundEntries::kNotPlain) {
                ReadText(hit, 4, read[4], values[4], nodes->eindtijd,
                         [&] { return entry->Eindtijd(); });
            }
            if (e.length[5] == TFoundEntries::kNotPlain) {
                ReadText(hit, 5, read[5], values[5], PlainText(nodes->tekst),
                         [&] { return entry->Tekst(); });
            }

            std::size_t size = 0;
            for (int f = 0; f < kHitFields; ++f) {
                if (hit.length[f] & THit::kError) {
                    if (firstError_[group] == kNoError) firstError_[group] = hits_[group].size();
                    continue;
                }
                if (values[f].size() >= THit::kError) throw std::length_error("value too large");
                hit.length[f] = static_cast<std::uint32_t>(values[f].size());
                size += values[f].size();
            }
            char* at = texts_[group].Allocate(size);
            hit.texts = at;
            for (int f = 0; f < kHitFields; ++f) {
                if (hit.length[f] & THit::kError) continue;
                std::memcpy(at, values[f].data(), values[f].size());
                at += values[f].size();
            }
            hits_[group].push_back(hit);
        }
        return nullptr;
    }

    // Makes room for the hits of all `total` files, judging by the first `indexed`: files of one
    // corpus are much alike, and growing the lists step by step copies them over and over.
    void ReserveLike(std::size_t indexed, std::size_t total) {
        for (auto& hits : hits_) {
            const double expected = static_cast<double>(hits.size()) * total / indexed * 1.1;
            hits.reserve(static_cast<std::size_t>(expected));
        }
    }

    // Appends the row of a hit, writing its cells in order; a captured error is raised at the
    // cell whose read raised it.
    void AppendRow(const THit& hit, const TFoundFiles& files, TStringGrid& results) const {
        const std::size_t row = results.AddRow();
        results.SetCell(0, row, std::to_string(std::size_t{hit.file} + 1));
        results.SetCell(1, row, files[hit.file]);
        for (int f = 0; f < kHitFields; ++f) {
            if (hit.length[f] & THit::kError) {
                std::rethrow_exception(errors_[hit.length[f] & ~THit::kError]);
            }
            results.SetCell(2 + f, row, std::string(Text(hit, f)));
        }
    }

private:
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

    void CaptureError(THit& hit, int field) {
        errors_.push_back(std::current_exception());
        hit.length[field] = THit::kError | static_cast<std::uint32_t>(errors_.size() - 1);
    }

    // A text value: the text found in the tree, or what the accessor reads.
    template <typename Read>
    void ReadText(THit& hit, int field, std::string& read, std::string_view& value,
                  const char* plain, Read accessor) {
        try {
            value = plain ? std::string_view(plain) : (read = accessor());
        } catch (const Error&) {
            CaptureError(hit, field);
        }
    }

    // An integer attribute, as the decimal text the search writes into the grid.
    template <typename Read>
    void ReadInt(THit& hit, int field, std::string& read, std::string_view& value,
                 const pugi::xml_attribute& attribute, Read accessor) {
        try {
            const std::int32_t number =
                attribute ? xml::AttributeTextToInt(attribute.value()) : accessor();
            char digits[kDigits];
            value = read = DecimalText(number, digits);
        } catch (const Error&) {
            CaptureError(hit, field);
        }
    }

    const LabelCollator& collator_;
    std::vector<int> rowGroup_;
    std::deque<std::string> names_;  // the distinct names met, where groupOfName_'s keys point
    std::unordered_map<std::string_view, int> groupOfName_;  // name text -> group, or -1
    std::unordered_map<std::string, int> groupOfKey_;        // collation key -> group
    std::vector<std::vector<THit>> hits_;                    // per group
    std::vector<TTextStore> texts_;                          // per group: the texts of its hits
    std::vector<std::exception_ptr> errors_;
    std::vector<std::size_t> firstError_;  // per group
};

// The hits of one label as the rows an export reads; every value was read without error.
class THitRows : public TResultRows {
public:
    THitRows(const TBatchIndex& index, const std::vector<THit>& hits, const TFoundFiles& files)
        : index_(index), hits_(hits), files_(files) {}
    std::size_t RowCount() const override { return hits_.size(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        const THit& hit = hits_[row];
        if (col == 1) return files_[hit.file];
        if (col >= 2 && col < 2 + kHitFields) return index_.Text(hit, static_cast<int>(col - 2));
        return {};
    }

private:
    const TBatchIndex& index_;
    const std::vector<THit>& hits_;
    const TFoundFiles& files_;
};

// The counts of a label: its hits, and the files they lie in.
TSearchCounts CountsOf(const std::vector<THit>& hits) {
    TSearchCounts counts;
    std::uint32_t lastFile = std::numeric_limits<std::uint32_t>::max();
    for (const THit& hit : hits) {
        ++counts.hits;
        if (hit.file != lastFile) {
            lastFile = hit.file;
            ++counts.files;
        }
    }
    return counts;
}

// Fills the results grid with the rows of these hits as the search writes them, up to the
// first value that could not be read, whose error is raised there.
void FillGrid(const TBatchIndex& index, const std::vector<THit>& hits, const TFoundFiles& files,
              TStringGrid& results) {
    results.SetRowCount(0);
    for (const THit& hit : hits) index.AppendRow(hit, files, results);
}

// A label name holding a delimiter would place its files outside the write directory.
void RefuseDelimiterIn(const std::string& label) {
    if (label.find_first_of("/\\") == std::string::npos) return;
    throw UnsafePathError("Cannot save the results of label \"" + label +
                          "\": a label name holding \"/\" or \"\\\" would place its files outside "
                          "the write directory.");
}

}  // namespace

void SearchAllLabels(const TStringGrid& catalogue, const TFoundFiles& files,
                     const std::string& schrijfDir, const std::string& datum, TStringGrid& results,
                     TLines& log, TBatchState& state) {
    const std::size_t fileCount = files.Count();
    const std::size_t rows = catalogue.RowCount();
    log.Clear();
    if (rows == 0) return;

    TBatchIndex index(files.Collator(), catalogue, rows);

    // A label's files are written while the disk still stores those of the label before; they
    // are put in place, and the window shows the label, only after the label before is done, so
    // everything happens in the order of saving one label after the other.
    struct TLabelSave {
        std::string zoekwoord;
        int group = 0;
        std::string fnSave;
        std::unique_ptr<TPendingResults> files;
    };
    const auto showLabel = [&](const TLabelSave& save) {
        const TSearchCounts counts = CountsOf(index.Hits(save.group));
        state.zoekwoord = save.zoekwoord;
        state.filesFoundText = FilesFoundText(counts.files);
        state.itemsFoundText = ItemsFoundText(counts.hits);
        state.fnSave = save.fnSave;
    };
    // Only the grid of the last label, or of one whose save fails, stays to be seen: the others
    // are saved straight from the hits.
    const auto failedSave = [&](const TLabelSave& save) {
        FillGrid(index, index.Hits(save.group), files, results);
        log.Add(save.fnSave);
    };
    const auto place = [&](TLabelSave& save) {
        showLabel(save);
        try {
            PlaceResults(*save.files, state.fnExcel, log);
        } catch (...) {
            failedSave(save);
            throw;
        }
        log.Add(save.fnSave);
    };

    constexpr std::size_t kSampleFiles = 64;
    TCommitQueue queue;
    std::unique_ptr<TLabelSave> before;  // the label whose files are on their way to disk
    for (std::size_t r = 0; r < rows; ++r) {
        auto save = std::make_unique<TLabelSave>();
        save->zoekwoord = catalogue.Cell(3, r);
        save->group = index.GroupOfRow(r);
        const auto& hits = index.Hits(save->group);

        if (r == 0) {
            // The first label reads every file. When the search stops in a file, the grid shows
            // the label's rows up to that point.
            state.zoekwoord = save->zoekwoord;
            results.SetRowCount(0);
            TReadAhead loader(files.Items(), FindEntries);
            std::unique_ptr<TPrepared> found;
            for (std::size_t j = 0; j < fileCount; ++j) {
                try {
                    state.mijnLabels = loader.Next(&found);
                } catch (...) {
                    FillGrid(index, hits, files, results);
                    throw;
                }
                const std::exception_ptr nameError =
                    index.IndexFile(static_cast<std::uint32_t>(j), state.mijnLabels,
                                    static_cast<const TFoundEntries&>(*found));
                if (j + 1 == kSampleFiles) index.ReserveLike(kSampleFiles, fileCount);
                if (index.FirstError(save->group) != TBatchIndex::kNoError) {
                    FillGrid(index, hits, files, results);  // raises the file's read error
                }
                if (nameError) {
                    FillGrid(index, hits, files, results);
                    std::rethrow_exception(nameError);
                }
            }
        } else if (index.FirstError(save->group) != TBatchIndex::kNoError) {
            // Searching the files anew would have stopped in this file, with it loaded.
            if (before) place(*before);
            state.zoekwoord = save->zoekwoord;
            const std::uint32_t file = hits[index.FirstError(save->group)].file;
            try {
                state.mijnLabels = xml::mijn_labels::LoadMijnlabels(files[file]);
            } catch (...) {
            }
            FillGrid(index, hits, files, results);  // raises the error
        }

        save->fnSave = IncludeTrailingDelimiter(schrijfDir) + ProposedResultsName(save->zoekwoord);
        try {
            RefuseDelimiterIn(save->zoekwoord);
            save->files = WriteResults(save->fnSave, save->zoekwoord, THitRows(index, hits, files),
                                       datum, &queue);
        } catch (...) {
            if (before) place(*before);
            showLabel(*save);
            failedSave(*save);
            throw;
        }
        if (before) place(*before);
        before = std::move(save);
    }
    place(*before);
    FillGrid(index, index.Hits(before->group), files, results);
}

}  // namespace gleanor
