/*
 * Keeps findings as fixed-size records of numbers and offsets into shared buffers, and turns them
 * back into text on request. A file is registered with AddFile() first, and the number it returns
 * goes into Add(), which interns the label and suggestion, appends the detail and raises the
 * severity's count. Records are read by index in the order of adding, as raw values or as wording
 * through Cell(). Nothing is ever removed, so numbers and offsets stay good.
 */
#include "core/CheckFindings.h"

#include <functional>

#include "core/ErrorBoxText.h"

namespace gleanor {

const char* SeverityName(TSeverity severity) {
    // Without a default case a compiler can warn about an enumerator left out; the return after
    // the switch also answers for a value outside them.
    switch (severity) {
        case TSeverity::kError:
            return "error";
        case TSeverity::kWarning:
            return "warning";
        case TSeverity::kNote:
            break;
    }
    return "note";
}

const char* KindName(TCheckKind kind) {
    switch (kind) {
        case TCheckKind::kUnreadableFile:
            return "unreadable file";
        case TCheckKind::kUnknownLabel:
            return "unknown label";
        case TCheckKind::kEmptyLabel:
            return "empty label";
        case TCheckKind::kUnreadableLabel:
            return "unreadable label";
        case TCheckKind::kRows:
            return "rows";
        case TCheckKind::kTimes:
            return "times";
        case TCheckKind::kOverlap:
            return "overlap";
        case TCheckKind::kDuplicateEntry:
            return "duplicate entry";
        case TCheckKind::kUnusedLabel:
            return "unused label";
        case TCheckKind::kDuplicateCatalogue:
            return "duplicate catalogue label";
        case TCheckKind::kEmptyCatalogueName:
            break;
    }
    return "empty catalogue name";
}

TSeverity DefaultSeverity(TCheckKind kind) {
    switch (kind) {
        case TCheckKind::kUnreadableFile:
        case TCheckKind::kUnknownLabel:
        case TCheckKind::kEmptyLabel:
        case TCheckKind::kUnreadableLabel:
        case TCheckKind::kRows:
            return TSeverity::kError;
        case TCheckKind::kUnusedLabel:
            return TSeverity::kNote;
        // Times, overlaps, duplicates and empty catalogue names end here, as does a kind added
        // later without a case of its own.
        default:
            return TSeverity::kWarning;
    }
}

const std::array<const char*, kCheckColumns>& CheckHeaders() {
    // In the order of TCheckColumn, since one index picks both the header here and the cell in
    // Cell().
    static const std::array<const char*, kCheckColumns> headers = {
        "Severity", "Kind", "Label", "File", "Entry", "Line", "Detail", "Suggestion"};
    return headers;
}

std::string SuggestionText(std::string_view label) {
    return "did you mean \u201C" + std::string(label) + "\u201D?";
}

std::uint32_t TCheckFindings::AddFile(std::string_view path, std::uint32_t listed) {
    // Only the file added last is compared, so a file's findings must be registered together: for
    // paths A, B, A the second A gets number 2 and, if listed, is counted again.
    if (!files_.empty()) {
        const TFile& last = files_.back();
        if (last.listed == listed &&
            std::string_view(paths_).substr(last.path, last.length) == path)
            return static_cast<std::uint32_t>(files_.size() - 1);
    }
    files_.push_back(TFile{static_cast<std::uint32_t>(paths_.size()),
                           static_cast<std::uint32_t>(path.size()), listed});
    paths_.append(path);
    if (listed != kNone) ++labelledFiles_;
    return static_cast<std::uint32_t>(files_.size() - 1);
}

std::uint32_t TCheckFindings::Intern(std::string_view text) {
    if (text.empty()) return 0;
    // The slot count starts at 64 and only doubles, so it stays a power of two and masking can
    // replace a remainder.
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = std::hash<std::string_view>()(text) & mask;
    // Different texts may hash to one slot, so the text itself decides and a mismatch tries the
    // next slot. The table always has free slots, which ends the loop.
    for (; slots_[at] != 0; at = (at + 1) & mask) {
        if (Text(slots_[at]) == text) return slots_[at];
    }
    // textStart_ ends with the end of texts_. A first text of 4 bytes turns {0, 0} into {0, 0, 4}:
    // its number is 1 and it spans bytes 0 to 4.
    const auto id = static_cast<std::uint32_t>(textStart_.size() - 1);
    texts_.append(text);
    textStart_.push_back(static_cast<std::uint32_t>(texts_.size()));
    slots_[at] = id;
    if (2 * id >= slots_.size()) {
        // Kept at most half full: grown and filled again.
        std::vector<std::uint32_t> grown(slots_.size() * 2, 0u);
        const std::size_t wider = grown.size() - 1;
        // A slot depends on the mask, so every number is placed anew; text 32 takes the table from
        // 64 slots to 128. The texts are distinct, so none are compared.
        for (std::uint32_t each = 1; each <= id; ++each) {
            std::size_t slot = std::hash<std::string_view>()(Text(each)) & wider;
            while (grown[slot] != 0) slot = (slot + 1) & wider;
            grown[slot] = each;
        }
        slots_.swap(grown);
    }
    return id;
}

void TCheckFindings::Add(TSeverity severity, TCheckKind kind, std::uint32_t file,
                         std::uint32_t entry, std::uint32_t line, std::string_view label,
                         std::string_view detail, std::string_view suggestion) {
    TRecord record{file,
                   entry,
                   line,
                   Intern(label),
                   Intern(suggestion),
                   static_cast<std::uint32_t>(details_.size()),
                   static_cast<std::uint32_t>(detail.size()),
                   severity,
                   kind};
    // Has to follow the record, which took the size before this append as the detail's start.
    details_.append(detail);
    records_.push_back(record);
    ++bySeverity_[static_cast<std::size_t>(severity)];
}

std::string_view TCheckFindings::File(std::size_t i) const {
    const std::uint32_t file = records_[i].file;
    if (file == kNone) return {};
    return std::string_view(paths_).substr(files_[file].path, files_[file].length);
}

std::string TCheckFindings::Cell(std::size_t column, std::size_t i) const {
    switch (column) {
        case kColSeverity:
            return SeverityName(Severity(i));
        case kColKind:
            return KindName(Kind(i));
        case kColLabel:
            return std::string(Label(i));
        case kColFile:
            return DisplayText(std::string(File(i)));
        case kColEntry:
            return Entry(i) ? std::to_string(Entry(i)) : std::string();
        case kColLine:
            return Line(i) ? std::to_string(Line(i)) : std::string();
        case kColDetail:
            return std::string(Detail(i));
        case kColSuggestion:
            return Suggestion(i).empty() ? std::string() : SuggestionText(Suggestion(i));
        default:
            return {};
    }
}

std::size_t TCheckFindings::BytesHeld() const {
    // Capacities, not sizes: room reserved but not yet filled counts too.
    return records_.capacity() * sizeof(TRecord) + files_.capacity() * sizeof(TFile) +
           paths_.capacity() + details_.capacity() + texts_.capacity() +
           textStart_.capacity() * sizeof(std::uint32_t);
}

}  // namespace gleanor
