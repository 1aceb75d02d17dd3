#include "core/BatchSearch.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

using xml::mijn_labels::IXMLMijnlabelsType;

// One value of an entry as the search reads it: a text in its file's arena, or the error that
// reading it raised (then `offset` indexes the captured errors).
struct TField {
    static constexpr std::uint32_t kError = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The cells 2 to 7 of a hit row, in the order they are written: naam, startrij, eindrij,
// starttijd, eindtijd, tekst.
constexpr int kHitFields = 6;

// An entry whose name equals a catalogue label, with what its results row needs.
struct THit {
    std::uint32_t file = 0;
    TField fields[kHitFields];
};

bool IsElementNamed(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The text of an element holding exactly one text node; null when the accessor must decide
// (element missing, empty, or holding anything else).
const char* PlainText(const pugi::xml_node& element) {
    if (!element) return nullptr;
    const pugi::xml_node first = element.first_child();
    if (!first || first.next_sibling()) return nullptr;
    if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) return nullptr;
    return first.value();
}

// What one pass over an entry finds: the first child element and the first attribute of each
// name the search reads, as the accessors would look them up.
struct TEntryNodes {
    explicit TEntryNodes(const pugi::xml_node& entry) {
        for (pugi::xml_node child = entry.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            const char* name = child.name();
            if (!naam && std::strcmp(name, "naam") == 0) {
                naam = child;
            } else if (!tekst && std::strcmp(name, "tekst") == 0) {
                tekst = child;
            }
        }
        for (pugi::xml_attribute a = entry.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            if (!startrij && std::strcmp(name, "startrij") == 0) {
                startrij = a;
            } else if (!eindrij && std::strcmp(name, "eindrij") == 0) {
                eindrij = a;
            } else if (!starttijdAttribute && std::strcmp(name, "starttijd") == 0) {
                starttijdAttribute = a;
            } else if (!eindtijdAttribute && std::strcmp(name, "eindtijd") == 0) {
                eindtijdAttribute = a;
            }
        }
        starttijd = starttijdAttribute ? starttijdAttribute.value() : nullptr;
        eindtijd = eindtijdAttribute ? eindtijdAttribute.value() : nullptr;
    }
    pugi::xml_node naam, tekst;
    pugi::xml_attribute startrij, eindrij, starttijdAttribute, eindtijdAttribute;
    const char* starttijd = nullptr;  // text of the attribute, or null when it is missing
    const char* eindtijd = nullptr;
};

// Every labelled file read once: the entries grouped by the catalogue label they match, so
// that each label's search replays the rows, and the errors, that reading the files anew would
// give.
class TBatchIndex {
public:
    TBatchIndex(const LabelCollator& collator, const TStringGrid& catalogue, std::size_t rows,
                std::size_t fileCount)
        : collator_(collator), arenas_(fileCount) {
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
        firstError_.assign(groupOfKey_.size(), kNoError);
    }

    static constexpr std::size_t kNoError = static_cast<std::size_t>(-1);

    // The group of catalogue row r.
    int GroupOfRow(std::size_t r) const { return rowGroup_[r]; }
    // The hits of a group, in list order of the files and document order within a file.
    const std::vector<THit>& Hits(int group) const { return hits_[group]; }
    // Position of the first hit of a group holding a value that could not be read, or kNoError.
    std::size_t FirstError(int group) const { return firstError_[group]; }
    // The text of a field that was read without error.
    std::string_view Text(const THit& hit, int field) const {
        const TField& f = hit.fields[field];
        return std::string_view(arenas_[hit.file]).substr(f.offset, f.length);
    }

    // Reads the entries of file `file` from its loaded document. Returns the error of an entry
    // whose name cannot be read (the entries before it are indexed), or null.
    // Values are read straight from the tree where they are present in plain form; anything
    // else (a missing child or attribute, an empty or mixed element) goes through the entry's
    // accessor, which fills in what is missing or raises the error, exactly as the search does.
    std::exception_ptr IndexFile(std::uint32_t file, const IXMLMijnlabelsType& doc) {
        std::string& arena = arenas_[file];
        // Files of one corpus are much alike: sized like the last one, the arena seldom grows.
        arena.reserve(lastArenaSize_ + lastArenaSize_ / 4);
        const int n = doc->Mijnlabel()->Count();
        pugi::xml_node node = doc->Node().first_child();
        for (int e = 0; e < n; ++e, node = node.next_sibling()) {
            while (!IsElementNamed(node, "mijnlabel")) node = node.next_sibling();
            xml::mijn_labels::TXMLMijnlabelType entry(doc->OwnerDocument(), node);
            TEntryNodes found(node);

            TField naamField;
            const char* naam = PlainText(found.naam);
            try {
                naamField = naam ? Store(arena, naam) : Store(arena, entry.Naam());
            } catch (const Error&) {
                return std::current_exception();
            }
            const int group = GroupOfName(Text(arena, naamField));
            if (group < 0) {
                arena.resize(naamField.offset);  // the name of an entry no label wants
                continue;
            }
            THit hit;
            hit.file = file;
            hit.fields[0] = naamField;
            hit.fields[1] = CaptureInt(arena, found.startrij, [&] { return entry.Startrij(); });
            hit.fields[2] = CaptureInt(arena, found.eindrij, [&] { return entry.Eindrij(); });
            hit.fields[3] = CaptureText(arena, found.starttijd, [&] { return entry.Starttijd(); });
            hit.fields[4] = CaptureText(arena, found.eindtijd, [&] { return entry.Eindtijd(); });
            hit.fields[5] =
                CaptureText(arena, PlainText(found.tekst), [&] { return entry.Tekst(); });
            for (const TField& field : hit.fields) {
                if (field.length == TField::kError && firstError_[group] == kNoError) {
                    firstError_[group] = hits_[group].size();
                }
            }
            hits_[group].push_back(hit);
        }
        lastArenaSize_ = arena.size();
        return nullptr;
    }

    // Appends the row of a hit, writing its cells in order; a captured error is raised at the
    // cell whose read raised it.
    void AppendRow(const THit& hit, const TFoundFiles& files, TStringGrid& results) const {
        const std::size_t row = results.AddRow();
        results.SetCell(0, row, std::to_string(std::size_t{hit.file} + 1));
        results.SetCell(1, row, files[hit.file]);
        const std::string& arena = arenas_[hit.file];
        for (int f = 0; f < kHitFields; ++f) {
            const TField& field = hit.fields[f];
            if (field.length == TField::kError) std::rethrow_exception(errors_[field.offset]);
            results.SetCell(2 + f, row, arena.substr(field.offset, field.length));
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

    static TField Store(std::string& arena, std::string_view text) {
        if (arena.size() + text.size() >= TField::kError)
            throw std::length_error("labelled file too large");
        TField field{static_cast<std::uint32_t>(arena.size()),
                     static_cast<std::uint32_t>(text.size())};
        arena += text;
        return field;
    }

    static std::string_view Text(const std::string& arena, const TField& field) {
        return std::string_view(arena).substr(field.offset, field.length);
    }

    TField CaptureError() {
        errors_.push_back(std::current_exception());
        return TField{static_cast<std::uint32_t>(errors_.size() - 1), TField::kError};
    }

    // A text value: the text found in the tree, or what the accessor reads.
    template <typename Read>
    TField CaptureText(std::string& arena, const char* plain, Read read) {
        try {
            return plain ? Store(arena, plain) : Store(arena, read());
        } catch (const Error&) {
            return CaptureError();
        }
    }

    // An integer attribute, stored as the decimal text the search writes into the grid.
    template <typename Read>
    TField CaptureInt(std::string& arena, const pugi::xml_attribute& attribute, Read read) {
        try {
            const std::int32_t value =
                attribute ? xml::AttributeTextToInt(attribute.value()) : read();
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            return Store(arena, std::string_view(digits, static_cast<std::size_t>(end - digits)));
        } catch (const Error&) {
            return CaptureError();
        }
    }

    const LabelCollator& collator_;
    std::vector<int> rowGroup_;
    std::deque<std::string> names_;  // the distinct names met, where groupOfName_'s keys point
    std::unordered_map<std::string_view, int> groupOfName_;  // name text -> group, or -1
    std::unordered_map<std::string, int> groupOfKey_;        // collation key -> group
    std::vector<std::vector<THit>> hits_;                    // per group
    std::vector<std::string> arenas_;                        // per file: the texts of its hits
    std::vector<std::exception_ptr> errors_;
    std::vector<std::size_t> firstError_;  // per group
    std::size_t lastArenaSize_ = 0;        // the texts kept of the file indexed last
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

    TBatchIndex index(files.Collator(), catalogue, rows, fileCount);
    for (std::size_t r = 0; r < rows; ++r) {
        state.zoekwoord = catalogue.Cell(3, r);
        results.SetRowCount(0);
        const int group = index.GroupOfRow(r);
        const auto& hits = index.Hits(group);

        if (r == 0) {
            // The first label reads every file. When the search stops in a file, the grid shows
            // the label's rows up to that point.
            for (std::size_t j = 0; j < fileCount; ++j) {
                try {
                    state.mijnLabels = xml::mijn_labels::LoadMijnlabels(files[j]);
                } catch (...) {
                    FillGrid(index, hits, files, results);
                    throw;
                }
                const std::exception_ptr nameError =
                    index.IndexFile(static_cast<std::uint32_t>(j), state.mijnLabels);
                if (index.FirstError(group) != TBatchIndex::kNoError) {
                    FillGrid(index, hits, files, results);  // raises the file's read error
                }
                if (nameError) {
                    FillGrid(index, hits, files, results);
                    std::rethrow_exception(nameError);
                }
            }
        } else if (index.FirstError(group) != TBatchIndex::kNoError) {
            // Searching the files anew would have stopped in this file, with it loaded.
            const std::uint32_t file = hits[index.FirstError(group)].file;
            try {
                state.mijnLabels = xml::mijn_labels::LoadMijnlabels(files[file]);
            } catch (...) {
            }
            FillGrid(index, hits, files, results);  // raises the error
        }

        const TSearchCounts counts = CountsOf(hits);
        state.filesFoundText = FilesFoundText(counts.files);
        state.itemsFoundText = ItemsFoundText(counts.hits);
        state.fnSave = IncludeTrailingDelimiter(schrijfDir) + ProposedResultsName(state.zoekwoord);
        // Only the grid of the last label, or of one whose save fails, stays to be seen: the
        // others are saved straight from the hits.
        try {
            RefuseDelimiterIn(state.zoekwoord);
            SaveResults(state.fnSave, state.zoekwoord, THitRows(index, hits, files), datum,
                        state.fnExcel, log);
        } catch (...) {
            FillGrid(index, hits, files, results);
            log.Add(state.fnSave);
            throw;
        }
        log.Add(state.fnSave);
        if (r + 1 == rows) FillGrid(index, hits, files, results);
    }
}

}  // namespace gleanor
