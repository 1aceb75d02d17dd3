// Filtering the results grid: which rows a text or a regular expression keeps, and what a bad
// expression says.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/LabelledFiles.h"
#include "core/ResultsFilter.h"

namespace gleanor {
namespace {

using test::HitsGrid;
using test::THit;
using Rows = std::vector<std::size_t>;

// A hit's first number counts into this list from 0, while the grid's "#" column counts from 1. A
// hit with 1 therefore shows "#" 2 and the path of b_labels.xml.
const std::vector<std::string> kPaths = {"/data/a_Muziek_labels.xml", "/data/b_labels.xml"};
// The values stand in the order label, start row, end row, start time, end time and text. The
// sharp s is split from the "e" after it because a hexadecimal escape takes every hex digit that
// follows, and "e" is one.
const std::vector<THit> kHits = {
    {0, {"Music", "3", "7", "1500", "2500", "Hello world"}},
    {1,
     {"speech", "12", "14", "-1500", " 20",
      "Stra\xC3\x9F"
      "e"}},
    {1, {"LAUGHTER", "112", "120", "$FF", "x", "tab\tinside"}},
    {1, {"laughter"}},  // a row whose reading stopped after the name
};

// Turns the flag per row into row numbers, so that a failure prints which rows differ. An outcome
// with an error gives an empty list too, so the error has to be checked separately.
Rows Kept(const TFilterOutcome& outcome) {
    Rows rows;
    for (std::size_t row = 0; row < outcome.kept.size(); ++row) {
        if (outcome.kept[row]) rows.push_back(row);
    }
    return rows;
}

struct FilterCase {
    std::string text;
    TFilterKind kind;
    Rows kept;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of FilterCase. It
// names the failing pattern in the output.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << (c.kind == TFilterKind::kRegex ? "regex " : "text ") << '"' << c.text << '"';
}

class FilterTableTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTableTest, KeepsTheRowsWithAMatchingCell) {
    const LabelCollator collator("en_US");
    const TResultsGrid grid = HitsGrid(collator, kPaths, kHits);
    const FilterCase& c = GetParam();
    TPatternError error;
    const auto filter = TResultsFilter::Make(c.text, c.kind, error);
    // An ASSERT, not an EXPECT, because the next line dereferences the filter.
    ASSERT_NE(filter, nullptr) << error.message;
    const TFilterOutcome outcome = FilterRows(grid, *filter);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(Kept(outcome), c.kept);
}

constexpr TFilterKind kText = TFilterKind::kText;
constexpr TFilterKind kRegex = TFilterKind::kRegex;

// The expected rows are indices into kHits. Text "12" keeps row 1 by its start row and row 2 by
// "112" and "120", while "^12$" has to fill a cell and keeps row 1 alone. "-15" is found inside
// "-1500". Changing a cell of kHits can change the result of several cases here.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTableTest,
    ::testing::Values(FilterCase{"", kText, {0, 1, 2, 3}}, FilterCase{"", kRegex, {0, 1, 2, 3}},
                      FilterCase{"muziek", kText, {0}},       // in the path
                      FilterCase{"MUSIC", kText, {0}},        // the label, case ignored
                      FilterCase{"Laughter", kText, {2, 3}},  // case variants
                      FilterCase{"12", kText, {1, 2}},        // row numbers
                      FilterCase{"-15", kText, {1}},          // a time as written
                      FilterCase{"2", kText, {0, 1, 2, 3}},   // file 2's "#" and a time
                      FilterCase{"strasse", kText, {1}},      // full case folding
                      FilterCase{"\t", kText, {2}}, FilterCase{"zzz", kText, {}},
                      FilterCase{"^12$", kRegex, {1}},  // a whole cell, not 112 or 120
                      FilterCase{"^\\$ff$", kRegex, {2}},
                      FilterCase{"WORLD|speech", kRegex, {0, 1}},
                      FilterCase{"^$", kRegex, {3}},  // the short row's empty cells
                      FilterCase{"tab.inside", kRegex, {2}}, FilterCase{"o w", kRegex, {0}},
                      FilterCase{"^1$", kRegex, {0}}));  // the "#" of file 1

// These rows have neither a file nor values, so even "#" and the path read as empty. "^$" thus
// matches in each of them and "x" in none.
TEST(FilterTest, RowsHoldingNothingAreKeptOnlyByWhatMatchesEmptyCells) {
    const TResultsGrid grid(3);
    TPatternError error;
    EXPECT_EQ(Kept(FilterRows(grid, *TResultsFilter::Make("x", kText, error))), Rows{});
    EXPECT_EQ(Kept(FilterRows(grid, *TResultsFilter::Make("^$", kRegex, error))), (Rows{0, 1, 2}));
}

// The position counts to the end of the seven-character pattern, where the partner was still
// awaited, not to the parenthesis at character 1.
TEST(FilterTest, ABadRegularExpressionIsAMessageNotAFilter) {
    TPatternError error;
    EXPECT_EQ(TResultsFilter::Make("(muziek", kRegex, error), nullptr);
    EXPECT_EQ(error.message,
              "The regular expression is not valid: a parenthesis without its partner at "
              "character 7");
    // The same text as a plain text is a filter.
    EXPECT_NE(TResultsFilter::Make("(muziek", kText, error), nullptr);
}

TEST(FilterTest, AMatchThatCannotCompleteIsAnOutcomeWithAMessage) {
    const LabelCollator collator("en_US");
    // The first row is decided at once, as "short" does not begin with a, b or c. The second makes
    // the group repeat 200000 times before the "c" turns out to be absent.
    const TResultsGrid grid = HitsGrid(collator, {"/a_labels.xml"},
                                       {{0, {"x", "1", "1", "1", "1", "short"}},
                                        {0, {"x", "1", "1", "1", "1", std::string(200000, 'a')}}});
    TPatternError error;
    // The expression itself is valid, so Make succeeds and the trouble only appears while
    // matching.
    const auto filter = TResultsFilter::Make("^(a|b)*c", kRegex, error);
    ASSERT_NE(filter, nullptr);
    const TFilterOutcome outcome = FilterRows(grid, *filter);
    EXPECT_EQ(outcome.error,
              "The regular expression needs more memory than a match may take; try a simpler "
              "one");
    // No partial result is handed out: even the flag of the first row, which could be decided, is
    // left out.
    EXPECT_TRUE(outcome.kept.empty());
}

// The flag is set before the call, so a grid of four rows must already notice it. The stop arrives
// as an exception, not as an outcome with a message.
TEST(FilterTest, AStopAskedForEndsTheFilter) {
    const LabelCollator collator("en_US");
    const TResultsGrid grid = HitsGrid(collator, kPaths, kHits);
    TPatternError error;
    std::atomic<bool> stop{true};
    for (const TFilterKind kind : {kText, kRegex}) {
        EXPECT_THROW(FilterRows(grid, *TResultsFilter::Make("x", kind, error), TStopRequest(&stop)),
                     TCancelled);
    }
}

}  // namespace
}  // namespace gleanor
