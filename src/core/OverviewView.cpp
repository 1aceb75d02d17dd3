/*
 * Works out what to show of a TOverview without painting it: which table rows appear and in what
 * order, and where the chart's bars lie. Rows and bars refer to labels by index, so they fit only
 * the overview they were made from. Ties in table and chart fall back on the label order of that
 * overview. The chart copies its bars in SetOverview, and its measuring methods then use those
 * copies alone.
 */
#include "core/OverviewView.h"

#include <algorithm>
#include <numeric>

#include "core/Collation.h"
#include "core/TextMatch.h"

namespace gleanor {

namespace {

// -1, 0 or 1 as label a orders before, with or after label b on `column`.
int CompareOn(const TOverview& overview, TOverviewColumn column, std::uint32_t a, std::uint32_t b) {
    const TOverviewLabel& x = overview.labels[a];
    const TOverviewLabel& y = overview.labels[b];
    const auto order = [](auto u, auto v) { return u < v ? -1 : (v < u ? 1 : 0); };
    switch (column) {
        case TOverviewColumn::Label:
            return 0;  // the labels are in label order already
        case TOverviewColumn::InCatalogue: {
            // Compares the texts shown, so unlisted labels sort under "not in catalogue", among
            // the statuses.
            const int c = LabelCollator::Instance().Compare(OverviewCell(overview, a, column),
                                                            OverviewCell(overview, b, column));
            return order(c, 0);
        }
        case TOverviewColumn::Hits:
            return order(x.hits, y.hits);
        case TOverviewColumn::Files:
        case TOverviewColumn::Share:
            // The share divides by the same total for every label, so the file counts give its
            // order without rounding.
            return order(x.files, y.files);
        case TOverviewColumn::Timed:
            return order(x.timed, y.timed);
        case TOverviewColumn::TotalDuration:
            // Labels without usable times go before every duration.
            if ((x.timed == 0) != (y.timed == 0)) return x.timed == 0 ? -1 : 1;
            return order(x.totalDuration, y.totalDuration);
        case TOverviewColumn::MeanDuration: {
            // Cross-multiplying keeps apart means that look equal when rounded: 1 / 3 and 33 / 100
            // both show "0.3", but compare as 100 against 99.
            if ((x.timed == 0) != (y.timed == 0)) return x.timed == 0 ? -1 : 1;
            if (x.timed == 0) return 0;
            // x.total / x.timed against y.total / y.timed, exactly.
            return order(x.totalDuration * static_cast<__int128>(y.timed),
                         y.totalDuration * static_cast<__int128>(x.timed));
        }
    }
    return 0;
}

}  // namespace

std::vector<std::uint32_t> OverviewRows(const TOverview& overview, TOverviewColumn column,
                                        bool ascending, const std::string& filter) {
    std::vector<std::uint32_t> rows;
    rows.reserve(overview.labels.size());
    TFoldedFinder finder(filter);
    for (std::uint32_t r = 0; r < overview.labels.size(); ++r) {
        if (filter.empty() || finder.FoundIn(overview.labels[r].name) ||
            finder.FoundIn(OverviewCell(overview, r, TOverviewColumn::InCatalogue))) {
            rows.push_back(r);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = CompareOn(overview, column, a, b);
        if (c != 0) return ascending ? c < 0 : c > 0;
        // Ties stay in label order when descending too: hits 5, 9, 5 give rows 1, 0, 2. Only the
        // Label column, where CompareOn finds nothing but ties, reverses the indexes.
        return ascending || column != TOverviewColumn::Label ? a < b : a > b;
    });
    return rows;
}

void TOverviewChart::SetOverview(const TOverview* overview) {
    bars_.clear();
    if (!overview) return;
    for (std::uint32_t l = 0; l < overview->labels.size(); ++l) {
        const TOverviewLabel& label = overview->labels[l];
        if (label.hits > 0) bars_.push_back({l, label.hits, label.inCatalogue});
    }
    std::stable_sort(bars_.begin(), bars_.end(),
                     [](const TChartBar& a, const TChartBar& b) { return a.hits > b.hits; });
}

int TOverviewChart::ContentHeight() const {
    // Without this, size() - 1 would wrap around. Three bars take 44 + 16 + 4 = 64 pixels.
    if (bars_.empty()) return 0;
    return BarTop(bars_.size() - 1) + kBarHeight + kMargin;
}

int TOverviewChart::BarAt(int y) const {
    // Tested before dividing, since division truncates toward zero and would put the top margin in
    // bar 0. Below it, y = 25 hits bar 1 (top 24), while y = 21 falls in the gap after bar 0.
    if (y < kMargin) return -1;
    const int i = (y - kMargin) / kBarPitch;
    if (static_cast<std::size_t>(i) >= bars_.size() || y - BarTop(i) >= kBarHeight) return -1;
    return i;
}

int TOverviewChart::BarLength(std::size_t i, int width) const {
    // The first bar is the longest, as SetOverview sorted them.
    const std::uint64_t longest = bars_.empty() ? 0 : bars_.front().hits;
    if (longest == 0 || width <= 0) return 0;
    // Multiplied in floating point, where hits times width cannot overflow an integer. 50 hits of
    // 200 at width 300 give 75 pixels; 1 of 1000 gives 0, raised to 1 below.
    const auto length = static_cast<int>(static_cast<long double>(bars_.at(i).hits) * width /
                                         static_cast<long double>(longest));
    return std::max(length, 1);
}

}  // namespace gleanor
