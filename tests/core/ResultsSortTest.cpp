// Sorting the results grid by a column: the click cycle, the order of each kind of column, and
// agreement with a plain sort on many rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/LabelledFiles.h"
#include "core/ResultsExport.h"
#include "core/ResultsSort.h"
#include "support/RefusedThreads.h"

namespace gleanor {
namespace {

using Dir = TSortState::TDirection;
using Order = std::vector<std::uint32_t>;
using test::HitsGrid;
using test::THit;

TSortState State(std::size_t column, Dir direction) {
    TSortState state;
    state.column = column;
    state.direction = direction;
    return state;
}

TEST(SortStateTest, AClickSortsASecondReversesAThirdRestoresTheSearchOrder) {
    const TSortState none;
    EXPECT_FALSE(none.Sorted());
    TSortState state = none.Clicked(3);
    EXPECT_EQ(state, State(3, Dir::kAscending));
    state = state.Clicked(3);
    EXPECT_EQ(state, State(3, Dir::kDescending));
    state = state.Clicked(3);
    EXPECT_EQ(state, none);
    // Another column starts again from ascending, whatever the sorted one was at.
    EXPECT_EQ(State(3, Dir::kDescending).Clicked(5), State(5, Dir::kAscending));
    EXPECT_EQ(State(3, Dir::kAscending).Clicked(5), State(5, Dir::kAscending));
}

// Seven hits in three files, with ties, signs, hexadecimal, blanks, texts among numbers, empty
// cells, a row cut short after its name, and texts that differ only in letter case.
const std::vector<std::string> kPaths = {"/data/a_labels.xml", "/data/B_labels.xml",
                                         "/data/c_labels.xml"};
const std::vector<THit> kHits = {
    {0, {"music", "3", "7", "1500", "2500", "Hello"}},
    {0, {"Music", "-3", "-1", "-1500", " 20", "hello"}},
    {1, {"MUSIC", "10", "12", "$FF", "5000000000", "apple"}},
    {1, {"speech", "3", "4", "", "+7", "\xC3\x84pfel"}},
    {2, {"Speech", "0", "1", "00:00:01,500", "x", ""}},
    {2, {"music"}},
    {2, {"b", "7", "7", "7", "-7", "Zebra"}},
};

struct SortCase {
    std::size_t column;
    Order ascending;
    Order descending;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << "column " << c.column; }

class SortTableTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTableTest, OrdersTheRowsOfTheColumn) {
    const LabelCollator collator("en_US");
    const TResultsGrid grid = HitsGrid(collator, kPaths, kHits);
    const SortCase& c = GetParam();
    EXPECT_EQ(SortedRows(grid, State(c.column, Dir::kAscending), collator), c.ascending);
    EXPECT_EQ(SortedRows(grid, State(c.column, Dir::kDescending), collator), c.descending);
    EXPECT_EQ(SortedRows(grid, TSortState(), collator), (Order{0, 1, 2, 3, 4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, SortTableTest,
    ::testing::Values(
        // "#" and "Filename": by the file's place in the list; a file's rows keep their order.
        SortCase{0, {0, 1, 2, 3, 4, 5, 6}, {4, 5, 6, 2, 3, 0, 1}},
        SortCase{1, {0, 1, 2, 3, 4, 5, 6}, {4, 5, 6, 2, 3, 0, 1}},
        // "Label": the empty cell of the short row does not exist here (it has its name);
        // music, Music, MUSIC and music tie.
        SortCase{2, {6, 0, 1, 2, 5, 3, 4}, {3, 4, 0, 1, 2, 5, 6}},
        // Row numbers with signs; the short row's empty cell first.
        SortCase{3, {5, 1, 4, 0, 3, 6, 2}, {2, 6, 0, 3, 4, 1, 5}},
        SortCase{4, {5, 1, 4, 3, 0, 6, 2}, {2, 0, 6, 3, 4, 1, 5}},
        // Times: empty, then numerals ($FF is 255), then texts.
        SortCase{5, {3, 5, 1, 6, 2, 0, 4}, {4, 0, 2, 6, 1, 3, 5}},
        SortCase{6, {5, 6, 3, 1, 0, 2, 4}, {4, 2, 0, 1, 3, 6, 5}},
        // Texts: Äpfel before apple (f before p, the accent comes later), Hello and hello tie.
        SortCase{7, {4, 5, 3, 2, 0, 1, 6}, {6, 0, 1, 2, 3, 4, 5}}));

// A plain sort of the same rows: a stable sort comparing cells one pair at a time.
Order PlainSort(const TResultsGrid& grid, const TSortState& state, const LabelCollator& collator) {
    const std::size_t column = state.column;
    const bool numbers = column == 0 || (column >= 3 && column <= 6);
    const auto cell = [&](std::uint32_t row) { return grid.CellText(column, row); };
    const auto kind = [&](std::uint32_t row, std::int64_t& value) {
        const std::string text = cell(row);
        if (text.empty()) return 0;
        return numbers && IsInt64Numeral(text, value) ? 1 : 2;
    };
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        std::int64_t va = 0, vb = 0;
        const int ka = kind(a, va), kb = kind(b, vb);
        if (ka != kb) return ka < kb;
        if (ka == 1) return va < vb;
        if (ka == 2) return collator.Compare(cell(a), cell(b)) < 0;
        return false;
    };
    Order order(grid.RowCount());
    std::iota(order.begin(), order.end(), 0u);
    if (state.direction == Dir::kAscending) {
        std::stable_sort(order.begin(), order.end(), less);
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return less(b, a); });
    }
    return order;
}

TEST(SortTest, AgreesWithAPlainSortOnManyRows) {
    // Texts with beginnings longer than the part of their keys compared first, in several
    // letter cases, with accents, stray bytes and repeats; numerals of every form among texts.
    const LabelCollator collator("en_US");
    std::mt19937 random(7);
    const std::vector<std::string> beginnings = {
        "",
        "a",
        "The same long beginning of a sentence that goes on and on ",
        "the SAME long beginning of a sentence that goes on and on ",
        "\xC3\xA9t\xC3\xA9 ",
        "ete ",
        "x\xFFy "};
    const std::vector<std::string> ends = {"", "z", "Z", "apple", "\xC3\xA4pfel", "b\xE9"};
    const std::vector<std::string> numbers = {"",
                                              "0",
                                              "-0",
                                              "+5",
                                              " 5",
                                              "5 ",
                                              "$1A",
                                              "0x1a",
                                              "-7",
                                              "12",
                                              "x",
                                              "3.5",
                                              "9223372036854775807",
                                              "-9223372036854775808",
                                              "9223372036854775808"};
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[random() % from.size()];
    };
    std::vector<std::string> paths;
    for (int f = 0; f < 40; ++f)
        paths.push_back(pick(beginnings) + std::to_string(f) + "_labels.xml");
    std::vector<THit> hits;
    for (int r = 0; r < 3000; ++r) {
        hits.push_back({random() % paths.size(),
                        {pick(beginnings) + pick(ends), pick(numbers), pick(numbers), pick(numbers),
                         pick(numbers), pick(beginnings) + pick(ends)}});
        if (r % 97 == 0) hits.back().values.resize(random() % 6);
    }
    const TResultsGrid grid = HitsGrid(collator, paths, hits);
    for (std::size_t column = 0; column < grid.ColCount(); ++column) {
        for (const Dir direction : {Dir::kAscending, Dir::kDescending}) {
            SCOPED_TRACE(testing::Message() << "column " << column << " descending "
                                            << (direction == Dir::kDescending));
            const TSortState state = State(column, direction);
            EXPECT_EQ(SortedRows(grid, state, collator), PlainSort(grid, state, collator));
        }
    }
}

// Enough distinct texts for their keys to be shared out among threads: the order is that of the
// label comparison, ties in search order, and the same as keyed on the calling thread alone.
TEST(SortTest, ManyDistinctTextsSortTheSameOnOneThreadOrSeveral) {
    const LabelCollator collator("en_US");
    std::mt19937 random(11);
    const std::vector<std::string> pieces = {"a", "B", "\xC3\xA9", "e", "\xC3\x84", "z", " ", "Zo"};
    std::vector<THit> hits;
    for (int r = 0; r < 80000; ++r) {
        std::string text;
        for (int p = 0; p < 6; ++p) text += pieces[random() % pieces.size()];
        text += std::to_string(random() % 50000);
        hits.push_back({0, {"music", "1", "2", "3", "4", text}});
    }
    const TResultsGrid grid = HitsGrid(collator, {"/a_labels.xml"}, hits);
    const TSortState state = State(7, Dir::kAscending);
    const std::vector<std::uint32_t> shared = SortedRows(grid, state, collator);
    ASSERT_EQ(shared.size(), hits.size());
    for (std::size_t i = 1; i < shared.size(); ++i) {
        const int order = collator.Compare(grid.Cell(7, shared[i - 1]), grid.Cell(7, shared[i]));
        ASSERT_TRUE(order < 0 || (order == 0 && shared[i - 1] < shared[i])) << i;
    }
    const test::RefusedThreads refused;
    EXPECT_EQ(SortedRows(grid, state, collator), shared);
}

TEST(SortTest, AStopAskedForEndsTheSort) {
    const LabelCollator collator("en_US");
    std::vector<THit> hits(100000, THit{0, {"music", "1", "2", "3", "4", "text"}});
    const TResultsGrid grid = HitsGrid(collator, {"/a_labels.xml"}, hits);
    std::atomic<bool> stop{true};
    EXPECT_THROW(SortedRows(grid, State(7, Dir::kAscending), collator, TStopRequest(&stop)),
                 TCancelled);
}

}  // namespace
}  // namespace gleanor
