#pragma once
// Sorting the results grid by a column: an order of row numbers, never a move of the cells.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Collation.h"
#include "core/ResultsGrid.h"
#include "documents/Stop.h"

namespace gleanor {

// The order the header clicks chose: a column and a direction, or the search order.
struct TSortState {
    enum class TDirection { kSearchOrder, kAscending, kDescending };

    std::size_t column = 0;  // meaningful only when sorted
    TDirection direction = TDirection::kSearchOrder;

    // The state after a click on the header of `clicked`: another column sorts ascending; the
    // sorted column turns descending, and then back to the search order.
    TSortState Clicked(std::size_t clicked) const;
    // True unless in search order.
    bool Sorted() const { return direction != TDirection::kSearchOrder; }

    bool operator==(const TSortState& other) const {
        return direction == other.direction && (!Sorted() || column == other.column);
    }
    bool operator!=(const TSortState& other) const { return !(*this == other); }
};

// The row numbers of `grid` in the order `state` asks for, each once; 0, 1, 2 … in search order.
//
// Ascending: empty cells first. Then, in "#", "Start row", "End row", "Start time" and
// "End time", the integer numerals (as the export reads them: leading blanks, a sign, decimal or
// hexadecimal) by their value, and after them any other texts; in "Filename", "Label" and
// "Resulting text" the texts. Texts are ordered by the label comparison `collator`. Descending
// is the same order reversed. Rows that tie (equal numbers, texts equal but for letter case)
// keep their search order either way.
//
// Takes well under a second for a million rows. Looks at `stop` between steps and raises
// TCancelled when a stop is asked for. `collator` must not be used by another thread meanwhile
// (a sort on a worker takes a Clone()).
std::vector<std::uint32_t> SortedRows(const TResultsGrid& grid, const TSortState& state,
                                      const LabelCollator& collator,
                                      const TStopRequest& stop = TStopRequest());

}  // namespace gleanor
