#pragma once
// Which rows of the results grid are shown, and in which order: the rows in the order of the
// sort, those the filter keeps. Only an index of row numbers changes; the cells stay where the
// search put them, so that "Save results" still writes the whole search in search order.
//
// Sorting and filtering a million rows is work of up to a second, to be run on a worker: a
// request gives the work to do and a ticket, the work runs anywhere (SortedRows, FilterRows),
// and Apply takes its result only when no later request of the same kind, and no new grid, came
// in the meantime. A filter asked for at each keystroke thus replaces the one before; the
// window stops the outdated work through its stop flag, and its late result is dropped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ResultsExport.h"
#include "core/ResultsFilter.h"
#include "core/ResultsGrid.h"
#include "core/ResultsSort.h"

namespace gleanor {

// "<k> of <n> shown", the numbers grouped by "," ("1,234 of 1,000,000 shown").
std::string ShownCountText(std::size_t shown, std::size_t rows);

// Names one request, so that its result is taken only while it is the latest of its kind.
struct TViewTicket {
    unsigned long long grid = 0;     // the grid the request was made for
    unsigned long long request = 0;  // the request, counted per kind
};

// Work for a header click: the order of `sort`.
struct TSortRequest {
    TViewTicket ticket;
    TSortState sort;
};

// Work for a change of the filter field: the rows `filter` keeps.
struct TFilterRequest {
    TViewTicket ticket;
    std::shared_ptr<const TResultsFilter> filter;
};

class THitsView {
public:
    // The view of a grid of `rows` rows, all shown in search order.
    explicit THitsView(std::size_t rows = 0) { Reset(rows); }

    // Starts over for a grid of `rows` rows (after a search): all shown in search order, no sort
    // and no filter; the results of earlier requests are dropped when they come.
    void Reset(std::size_t rows);

    // --- Sort
    // The sort state the headers show: that of the last click, even while its order is worked
    // out.
    const TSortState& Sort() const { return sort_; }
    // A click on the header of `column`: the next sort state, and the work to order the rows.
    TSortRequest ClickHeader(std::size_t column);
    // The order SortedRows() gave for `request`. Returns false, changing nothing, when the
    // request is outdated or the order does not fit the grid.
    bool ApplySort(const TSortRequest& request, std::vector<std::uint32_t> order);

    // --- Filter
    // The filter the field holds now (null for none).
    const std::shared_ptr<const TResultsFilter>& Filter() const { return filter_; }
    // A new filter (null for none): the work to find the rows it keeps.
    TFilterRequest SetFilter(std::shared_ptr<const TResultsFilter> filter);
    // The rows FilterRows() kept for `request` (for no filter, or one that keeps all, any flags
    // or none). Returns false, changing nothing, when the request is outdated or the flags do
    // not fit the grid.
    bool ApplyFilter(const TFilterRequest& request, std::vector<std::uint8_t> kept);

    // --- What is shown
    // Number of rows of the grid.
    std::size_t RowCount() const { return rows_; }
    // Number of rows shown.
    std::size_t ShownCount() const { return searchOrder_ ? rows_ : shown_.size(); }
    // The grid row shown at position `at` (from 0, below ShownCount()).
    std::uint32_t ShownRow(std::size_t at) const {
        return searchOrder_ ? static_cast<std::uint32_t>(at) : shown_[at];
    }
    // True when every row is shown in search order.
    bool InSearchOrder() const { return searchOrder_; }
    // "<k> of <n> shown".
    std::string CountText() const { return ShownCountText(ShownCount(), rows_); }

private:
    // Works out the rows shown from the order and the flags.
    void Combine();

    std::size_t rows_ = 0;
    unsigned long long grid_ = 0;
    unsigned long long sortRequests_ = 0;
    unsigned long long filterRequests_ = 0;
    TSortState sort_;
    std::shared_ptr<const TResultsFilter> filter_;
    std::vector<std::uint32_t> order_;  // empty for search order
    std::vector<std::uint8_t> kept_;    // empty for every row
    std::vector<std::uint32_t> shown_;  // the rows shown, unless in search order
    bool searchOrder_ = true;
};

// The rows a view shows, in its order, as an export reads them.
class TShownRows : public TResultRows {
public:
    // Both must outlive it, unchanged.
    TShownRows(const TResultsGrid& grid, const THitsView& view) : grid_(grid), view_(view) {}
    std::size_t RowCount() const override { return view_.ShownCount(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        return grid_.Cell(col, view_.ShownRow(row));
    }

private:
    const TResultsGrid& grid_;
    const THitsView& view_;
};

// Rows of `grid` as the text file of an export holds them, for the clipboard: start row, end
// row, text and the labelled file's path, tab-separated, each line ended by CR LF.
std::string TextFileRows(const TResultsGrid& grid, const std::vector<std::uint32_t>& rows);

// "Save shown rows": SaveResults() of the rows `view` shows, in its order: the same two files,
// with the same errors, as "Save results" writes for the whole grid (and the very same bytes
// when every row is shown in search order).
void SaveShownRows(const std::string& fnSave, const std::string& zoekwoord,
                   const TResultsGrid& grid, const THitsView& view, const std::string& datum,
                   std::string& fnExcel, TLines& log);

}  // namespace gleanor
