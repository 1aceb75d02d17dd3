#pragma once
// The findings of a check of the labelling, held compactly: a fixed-size record per finding,
// label and suggestion texts kept once each (they repeat), details in one flat block of bytes and
// the paths of the files with findings once each. A million findings take some tens of MB.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gleanor {

// How much a finding matters, most first.
enum class TSeverity : std::uint8_t { kError, kWarning, kNote };

// What a finding is about.
enum class TCheckKind : std::uint8_t {
    kUnreadableFile,      // the file cannot be loaded (its load error)
    kUnknownLabel,        // a `naam` equal to no catalogue label
    kEmptyLabel,          // a `naam` missing or empty
    kUnreadableLabel,     // a `naam` holding more than one text node
    kRows,                // `startrij`/`eindrij` unreadable, or start after end
    kTimes,               // `starttijd`/`eindtijd` no integer numeral, or start after end
    kOverlap,             // two entries of one file and label whose time spans overlap
    kDuplicateEntry,      // two entries of one file with the same label, rows and times
    kUnusedLabel,         // a catalogue label no file uses
    kDuplicateCatalogue,  // two catalogue labels equal under the label comparison
    kEmptyCatalogueName,  // a catalogue label without a name
};
constexpr std::size_t kCheckKinds = 11;

// "error", "warning", "note".
const char* SeverityName(TSeverity severity);
// The kind as the table and the reports name it ("unknown label").
const char* KindName(TCheckKind kind);
// The severity a finding of this kind has, but for rows and times, which have two.
TSeverity DefaultSeverity(TCheckKind kind);

// The columns of the findings table, in order.
enum TCheckColumn : std::size_t {
    kColSeverity,
    kColKind,
    kColLabel,
    kColFile,
    kColEntry,
    kColLine,
    kColDetail,
    kColSuggestion,
    kCheckColumns
};
// "Severity", "Kind", "Label", "File", "Entry", "Line", "Detail", "Suggestion".
const std::array<const char*, kCheckColumns>& CheckHeaders();

// "did you mean “<label>”?"
std::string SuggestionText(std::string_view label);

class TCheckFindings {
public:
    // No file, entry or line.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // A file findings may name: its path (exact bytes) and its place in the found-files list
    // (kNone for the catalogue). Returns its number; the same path given again in a row gets
    // the same number.
    std::uint32_t AddFile(std::string_view path, std::uint32_t listed);

    // One finding. `entry` counts from 1 (0 for none), `line` from 1 (0 when not known);
    // `suggestion` is a label name, "" for none.
    void Add(TSeverity severity, TCheckKind kind, std::uint32_t file, std::uint32_t entry,
             std::uint32_t line, std::string_view label, std::string_view detail,
             std::string_view suggestion = {});

    std::size_t Count() const { return records_.size(); }
    TSeverity Severity(std::size_t i) const { return records_[i].severity; }
    TCheckKind Kind(std::size_t i) const { return records_[i].kind; }
    std::string_view Label(std::size_t i) const { return Text(records_[i].label); }
    // The file's path as its exact bytes ("" for none).
    std::string_view File(std::size_t i) const;
    // The file's number (kNone for none).
    std::uint32_t FileNumber(std::size_t i) const { return records_[i].file; }
    std::uint32_t Entry(std::size_t i) const { return records_[i].entry; }
    std::uint32_t Line(std::size_t i) const { return records_[i].line; }
    std::string_view Detail(std::size_t i) const {
        return std::string_view(details_.data() + records_[i].detail, records_[i].detailLength);
    }
    std::string_view Suggestion(std::size_t i) const { return Text(records_[i].suggestion); }
    // The label and suggestion as numbers of the distinct texts held (0 for ""), and the text of
    // each number: a sort orders the few distinct texts once.
    std::uint32_t LabelId(std::size_t i) const { return records_[i].label; }
    std::uint32_t SuggestionId(std::size_t i) const { return records_[i].suggestion; }
    std::size_t TextCount() const { return textStart_.size() - 1; }
    std::string_view TextById(std::uint32_t id) const { return Text(id); }

    // A cell as the table shows it and the report writes it: numbers in decimal (empty for
    // none), the path as DisplayText() shows it, the suggestion as SuggestionText().
    std::string Cell(std::size_t column, std::size_t i) const;

    // Findings of each severity.
    std::size_t CountOf(TSeverity severity) const {
        return bySeverity_[static_cast<std::size_t>(severity)];
    }
    // Labelled files (not the catalogue) with at least one finding.
    std::size_t FilesWithFindings() const { return labelledFiles_; }
    // Distinct texts and bytes held, for a measure of the memory taken.
    std::size_t BytesHeld() const;

private:
    struct TRecord {
        std::uint32_t file, entry, line, label, suggestion, detail, detailLength;
        TSeverity severity;
        TCheckKind kind;
    };
    struct TFile {
        std::uint32_t path, length, listed;
    };
    std::uint32_t Intern(std::string_view text);
    std::string_view Text(std::uint32_t id) const {
        return std::string_view(texts_.data() + textStart_[id],
                                textStart_[id + 1] - textStart_[id]);
    }

    std::vector<TRecord> records_;
    std::vector<TFile> files_;
    std::string paths_;
    std::string details_;
    std::string texts_;                           // interned texts, one after the other
    std::vector<std::uint32_t> textStart_{0, 0};  // text 0 is ""
    // Open addressing over the text numbers (0: a free slot, as "" is never looked up): finding
    // a text makes no copy of it.
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(64, 0u);
    std::array<std::size_t, 3> bySeverity_{};
    std::size_t labelledFiles_ = 0;
};

}  // namespace gleanor
