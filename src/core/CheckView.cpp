/*
 * Turns a set of findings into the list of row numbers a table shows, without moving the findings
 * themselves. Sorting yields a permutation of finding numbers and filtering yields one flag per
 * finding; the view caches both separately and merges them in Combine. A click on a header
 * therefore recomputes only the order, and a new filter only the flags. Reset drops the order but
 * applies the current filter to the new findings.
 */
#include "core/CheckView.h"

#include <algorithm>
#include <numeric>

#include "core/TextMatch.h"

namespace gleanor {

namespace {

// A key per finding whose order is the column's, for every column but Detail.
std::vector<std::uint64_t> Keys(const TCheckFindings& findings, std::size_t column,
                                const LabelCollator& collator) {
    const std::size_t n = findings.Count();
    std::vector<std::uint64_t> keys(n);
    if (column == kColLabel || column == kColSuggestion) {
        // The few distinct texts are ranked once.
        std::vector<std::uint32_t> ids(findings.TextCount());
        std::iota(ids.begin(), ids.end(), 0u);
        std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
            return collator.Before(findings.TextById(a), findings.TextById(b));
        });
        std::vector<std::uint32_t> rank(ids.size());
        // Inverts the sorted list, so that a text id leads straight to its place: ids sorted as
        // {0, 2, 1} give rank[2] = 1 and rank[1] = 2. Each finding then costs a lookup instead of
        // collator calls.
        for (std::uint32_t r = 0; r < ids.size(); ++r) rank[ids[r]] = r;
        rank[0] = 0;  // the empty text first
        for (std::size_t i = 0; i < n; ++i) {
            keys[i] = rank[column == kColLabel ? findings.LabelId(i) : findings.SuggestionId(i)];
        }
        return keys;
    }
    for (std::size_t i = 0; i < n; ++i) {
        switch (column) {
            case kColSeverity:
                keys[i] = static_cast<std::uint64_t>(findings.Severity(i));
                break;
            case kColKind:
                keys[i] = static_cast<std::uint64_t>(findings.Kind(i));
                break;
            case kColFile:
                keys[i] = findings.FileNumber(i);
                break;
            case kColEntry:
                keys[i] = findings.Entry(i);
                break;
            case kColLine:
                keys[i] = findings.Line(i);
                break;
            // The keys keep their initial zero, so all findings tie and the stable sort leaves
            // them in place.
            default:
                break;
        }
    }
    return keys;
}

}  // namespace

std::vector<std::uint32_t> SortedFindings(const TCheckFindings& findings, const TSortState& sort,
                                          const LabelCollator& collator) {
    std::vector<std::uint32_t> order(findings.Count());
    std::iota(order.begin(), order.end(), 0u);
    if (!sort.Sorted()) return order;
    const bool descending = sort.direction == TSortState::TDirection::kDescending;
    // Detail texts are compared directly, byte by byte, and need no keys.
    if (sort.column == kColDetail) {
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return descending ? findings.Detail(b) < findings.Detail(a)
                              : findings.Detail(a) < findings.Detail(b);
        });
        return order;
    }
    const std::vector<std::uint64_t> keys = Keys(findings, sort.column, collator);
    // Descending swaps the operands rather than reversing the result, which would also reverse
    // ties. Keys {5, 3, 5} give 0, 2, 1 here; the ascending order 1, 0, 2 read backwards would put
    // finding 2 before finding 0.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
    });
    return order;
}

std::vector<std::uint8_t> FilterFindings(const TCheckFindings& findings,
                                         const TCheckFilter& filter) {
    std::vector<std::uint8_t> kept(findings.Count(), 0);
    TFoldedFinder finder(filter.text);
    for (std::size_t i = 0; i < findings.Count(); ++i) {
        // The enum value is the bit's position: with severities 0x5, values 0 and 2 pass, while
        // value 1 tests bit 0x2 and is dropped.
        if (!(filter.severities & (1u << static_cast<unsigned>(findings.Severity(i))))) continue;
        if (!(filter.kinds & (1u << static_cast<unsigned>(findings.Kind(i))))) continue;
        kept[i] = filter.text.empty() || finder.FoundIn(findings.Label(i)) ||
                  finder.FoundIn(findings.File(i)) || finder.FoundIn(findings.Detail(i)) ||
                  finder.FoundIn(findings.Suggestion(i)) ||
                  finder.FoundIn(KindName(findings.Kind(i))) ||
                  finder.FoundIn(SeverityName(findings.Severity(i)));
    }
    return kept;
}

void TCheckView::Reset(const TCheckFindings* findings) {
    findings_ = findings;
    sort_ = TSortState();
    order_.clear();
    kept_.clear();
    // A filter that keeps everything is not run: kept_ stays empty, which Combine reads as no
    // filtering.
    if (findings_ && (filter_.severities != 0x7 || filter_.kinds != (1u << kCheckKinds) - 1 ||
                      !filter_.text.empty())) {
        kept_ = FilterFindings(*findings_, filter_);  // the filters stay as the user set them
    }
    Combine();
}

void TCheckView::ClickHeader(std::size_t column, const LabelCollator& collator) {
    sort_ = sort_.Clicked(column);
    order_.clear();
    // In the unsorted state order_ stays empty, which stands for the check's order.
    if (findings_ && sort_.Sorted()) order_ = SortedFindings(*findings_, sort_, collator);
    Combine();
}

void TCheckView::SetFilter(TCheckFilter filter) {
    filter_ = std::move(filter);
    kept_.clear();
    if (findings_) kept_ = FilterFindings(*findings_, filter_);
    Combine();
}

void TCheckView::Combine() {
    ++revision_;
    shown_.clear();
    if (!findings_) return;
    const std::size_t n = findings_->Count();
    shown_.reserve(n);
    for (std::size_t at = 0; at < n; ++at) {
        // The flags are indexed by finding number, not by position in the order: order {2, 0, 1}
        // with flags {1, 0, 1} shows {2, 0}.
        const std::uint32_t row = order_.empty() ? static_cast<std::uint32_t>(at) : order_[at];
        if (kept_.empty() || kept_[row]) shown_.push_back(row);
    }
}

}  // namespace gleanor
