#pragma once
// What the window shows of an overview: the table's rows in the order and under the filter the
// user chose, and the chart's bars with their places, so that both can be checked without
// painting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/OverviewFiles.h"

namespace gleanor {

// The labels of the table shown, as indexes into TOverview::labels: those whose name or
// catalogue column contains `filter` (letter case ignored; "" keeps all), sorted on `column`
// (numbers as numbers, texts under the label comparison, ties in label order), descending when
// `ascending` is false.
std::vector<std::uint32_t> OverviewRows(const TOverview& overview, TOverviewColumn column,
                                        bool ascending, const std::string& filter);

// One bar of the chart.
struct TChartBar {
    std::uint32_t label;  // index into TOverview::labels
    std::uint64_t hits;
    bool inCatalogue;
};

// The chart of hits per label: one bar per label with hits, longest first (ties in label order),
// stacked from the top, each kBarPitch pixels below the one before.
class TOverviewChart {
public:
    static constexpr int kBarHeight = 16;
    static constexpr int kBarPitch = 20;
    static constexpr int kMargin = 4;  // above the first bar and below the last

    // Takes the bars of `overview` (null for none).
    void SetOverview(const TOverview* overview);
    const std::vector<TChartBar>& Bars() const { return bars_; }
    // The height all bars take, margins included.
    int ContentHeight() const;
    // The top of bar `i`.
    static int BarTop(std::size_t i) { return kMargin + static_cast<int>(i) * kBarPitch; }
    // The bar at height `y` of the content (a click between bars misses), or -1.
    int BarAt(int y) const;
    // The length of bar `i` where the longest takes `width` pixels; at least one pixel.
    int BarLength(std::size_t i, int width) const;

private:
    std::vector<TChartBar> bars_;
};

}  // namespace gleanor
