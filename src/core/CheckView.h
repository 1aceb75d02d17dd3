#pragma once
// Which findings of a check the table shows, and in which order: those the severity, kind and
// text filters keep, sorted by a column. Only an index of finding numbers changes; the findings
// stay as the check found them, in file and entry order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CheckFindings.h"
#include "core/Collation.h"
#include "core/ResultsSort.h"

namespace gleanor {

// What the filters of the findings table keep.
struct TCheckFilter {
    unsigned severities = 0x7;                 // bit s for TSeverity s
    unsigned kinds = (1u << kCheckKinds) - 1;  // bit k for TCheckKind k
    // Kept when a cell holds it, letter case ignored; "" keeps all.
    std::string text;
};

// The finding numbers of `findings` in the order of a click on `column`'s header: Severity and
// Kind in their order of gravity and listing, Label and Suggestion by the label comparison, File
// in the order of the found-files list (the catalogue last), Entry and Line by number (empty
// first), Detail by its bytes. Descending reverses it; ties keep the order of the check.
std::vector<std::uint32_t> SortedFindings(const TCheckFindings& findings, const TSortState& sort,
                                          const LabelCollator& collator);

// One flag per finding: whether `filter` keeps it.
std::vector<std::uint8_t> FilterFindings(const TCheckFindings& findings,
                                         const TCheckFilter& filter);

class TCheckView {
public:
    // Starts over for `findings` (null for none), which must outlive the view or the next Reset:
    // every finding shown in the check's order.
    void Reset(const TCheckFindings* findings);
    // A click on the header of `column`: the next sort state, applied.
    void ClickHeader(std::size_t column, const LabelCollator& collator);
    void SetFilter(TCheckFilter filter);

    const TSortState& Sort() const { return sort_; }
    const TCheckFilter& Filter() const { return filter_; }
    std::size_t ShownCount() const { return shown_.size(); }
    std::uint32_t ShownRow(std::size_t at) const { return shown_[at]; }
    const TCheckFindings* Findings() const { return findings_; }
    // Changes with every change of what is shown.
    unsigned long long Revision() const { return revision_; }

private:
    void Combine();

    const TCheckFindings* findings_ = nullptr;
    TSortState sort_;
    TCheckFilter filter_;
    std::vector<std::uint32_t> order_;  // empty for the check's order
    std::vector<std::uint8_t> kept_;    // empty for every finding
    std::vector<std::uint32_t> shown_;
    unsigned long long revision_ = 0;
};

}  // namespace gleanor
