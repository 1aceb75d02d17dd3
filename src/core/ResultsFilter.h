#pragma once
// Filtering the results grid: which rows a text or a regular expression keeps.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ResultsGrid.h"
#include "core/TextMatch.h"
#include "documents/Stop.h"

namespace gleanor {

// How the text of the filter field is read.
enum class TFilterKind { kText, kRegex };

// The filter of the results grid. A row is kept when one of its eight cells, as the grid shows
// it, contains the text with letter case ignored (full Unicode case folding, no other folding:
// accents count), or has a part that the regular expression matches (ICU's syntax, letter case
// ignored, "^" and "$" at the ends of a cell). An empty text keeps every row. Never changed once
// made, so that a worker may use it while the window holds it.
class TResultsFilter {
public:
    // The filter for `text` read as `kind`, or null with `error` set when `text` is not a valid
    // regular expression.
    static std::shared_ptr<const TResultsFilter> Make(std::string_view text, TFilterKind kind,
                                                      TPatternError& error);

    // True when every row is kept whatever it holds (an empty text).
    bool KeepsAll() const { return text_.empty(); }
    // The text as typed, and how it is read.
    const std::string& Text() const { return text_; }
    TFilterKind Kind() const { return kind_; }
    // The compiled expression (kind kRegex).
    const TRegex* Regex() const { return regex_.get(); }

private:
    TResultsFilter(std::string text, TFilterKind kind, std::shared_ptr<const TRegex> regex)
        : text_(std::move(text)), kind_(kind), regex_(std::move(regex)) {}

    std::string text_;
    TFilterKind kind_;
    std::shared_ptr<const TRegex> regex_;
};

// What a filter made of the rows of a grid.
struct TFilterOutcome {
    // One flag per row of the grid, in search order: 1 for a row kept. Empty after an error.
    std::vector<std::uint8_t> kept;
    // Why the filter could not be applied, to show beside its field; "" when it was applied.
    std::string error;
};

// Applies `filter` to every row of `grid`. A regular expression that cannot complete a match
// gives an outcome with an error, not an exception. Takes well under a second for a million rows
// with a plain text. Looks at `stop` between rows and within a long match, and raises TCancelled
// when a stop is asked for, so that the next keystroke's filter can take over at once.
TFilterOutcome FilterRows(const TResultsGrid& grid, const TResultsFilter& filter,
                          const TStopRequest& stop = TStopRequest());

}  // namespace gleanor
