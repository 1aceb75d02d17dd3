/*
 * Combines a sort order and a set of keep flags, both computed outside the view, into one list of
 * row numbers. Header clicks and filter changes hand out numbered requests; a result comes back
 * with its request and is taken only while both numbers are current, after which Combine rebuilds
 * the list. Exports then read the grid through that list.
 */
#include "core/ShownRows.h"

#include "core/ErrorBoxText.h"
#include "core/LabelSearch.h"

namespace gleanor {

std::string ShownCountText(std::size_t shown, std::size_t rows) {
    return GroupedNumber(shown) + " of " + GroupedNumber(rows) + " shown";
}

void THitsView::Reset(std::size_t rows) {
    rows_ = rows;
    // A new grid number outdates all earlier requests, so the two request counters can simply run
    // on.
    ++grid_;
    sort_ = TSortState();
    filter_.reset();
    order_.clear();
    kept_.clear();
    Combine();
}

TSortRequest THitsView::ClickHeader(std::size_t column) {
    sort_ = sort_.Clicked(column);
    return TSortRequest{TViewTicket{grid_, ++sortRequests_}, sort_};
}

bool THitsView::ApplySort(const TSortRequest& request, std::vector<std::uint32_t> order) {
    if (request.ticket.grid != grid_ || request.ticket.request != sortRequests_) return false;
    // Combine reads one entry of the order per grid row, so a shorter one must not get in.
    if (order.size() != rows_) return false;
    if (request.sort.Sorted()) {
        order_ = std::move(order);
    } else {
        order_.clear();
    }
    Combine();
    return true;
}

TFilterRequest THitsView::SetFilter(std::shared_ptr<const TResultsFilter> filter) {
    filter_ = std::move(filter);
    return TFilterRequest{TViewTicket{grid_, ++filterRequests_}, filter_};
}

bool THitsView::ApplyFilter(const TFilterRequest& request, std::vector<std::uint8_t> kept) {
    if (request.ticket.grid != grid_ || request.ticket.request != filterRequests_) return false;
    if (!request.filter || request.filter->KeepsAll()) {
        // Empty flags stand for "every row", so the size of `kept` does not matter here.
        kept_.clear();
    } else {
        if (kept.size() != rows_) return false;
        kept_ = std::move(kept);
    }
    Combine();
    return true;
}

void THitsView::Combine() {
    searchOrder_ = order_.empty() && kept_.empty();
    shown_.clear();
    if (searchOrder_) {
        shown_.shrink_to_fit();
        return;
    }
    for (std::size_t at = 0; at < rows_; ++at) {
        // The order gives grid rows and the flags are indexed by grid row, not by position: order
        // {2, 0, 1} with flags {1, 0, 1} shows rows 2, 0.
        const std::uint32_t row = order_.empty() ? static_cast<std::uint32_t>(at) : order_[at];
        if (kept_.empty() || kept_[row]) shown_.push_back(row);
    }
}

std::string TextFileRows(const TResultsGrid& grid, const std::vector<std::uint32_t>& rows) {
    std::string text;
    for (const std::uint32_t row : rows) {
        text += TextFileCell(grid.Cell(3, row)) + '\t' + TextFileCell(grid.Cell(4, row)) + '\t' +
                TextFileCell(grid.Cell(7, row)) + '\t' +
                TextFileCell(DisplayText(std::string(grid.Cell(1, row)))) + "\r\n";
    }
    return text;
}

void SaveShownRows(const std::string& fnSave, const std::string& zoekwoord,
                   const TResultsGrid& grid, const THitsView& view, const std::string& datum,
                   std::string& fnExcel, TLines& log) {
    SaveResults(fnSave, zoekwoord, TShownRows(grid, view), datum, fnExcel, log);
}

}  // namespace gleanor
