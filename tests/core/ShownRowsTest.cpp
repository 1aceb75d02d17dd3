// The rows the results grid shows: the order and filter applied by their latest requests only,
// the count text, and "Save shown rows" against golden files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/LabelledFiles.h"
#include "core/ShownRows.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::DataPath;
using test::HitsGrid;
using test::ReadFile;
using test::TempDir;
using test::THit;
using Rows = std::vector<std::uint32_t>;

constexpr std::size_t kStartTime = 5;

Rows Shown(const THitsView& view) {
    Rows rows;
    for (std::size_t at = 0; at < view.ShownCount(); ++at) rows.push_back(view.ShownRow(at));
    return rows;
}

// Six hits of three files: the rows of the export tests' golden files and two more.
const std::vector<std::string> kPaths = {
    "/data/a_labels.xml", "/data/d\xC3\xA9j\xC3\xA0_labels.xml", "/data/x\x01y\xE9_labels.xml"};
const std::vector<THit> kHits = {
    {0, {"Music", "3", "7", "1500", "2500", "Hello world"}},
    {0, {"music", "-3", "-1", "-1500", " 20", "tab\tinside"}},
    {0, {"Speech", "4", "5", "1600", "1700", "not music"}},
    {1, {"MUSIC", "0", "12", "$FF", "5000000000", "a < b & \"c\" > d"}},
    {1, {"Laughter", "8", "9", "300", "400", "ha"}},
    {2, {"Music", "5", "6", "7", "8", "line one\r\nline \"two\"\rend"}},
};

class ShownRowsTest : public ::testing::Test {
protected:
    ShownRowsTest() : collator_("en_US"), grid_(HitsGrid(collator_, kPaths, kHits)) {
        view_.Reset(grid_.RowCount());
    }

    // Runs the work of a request here, as a worker would, and applies it.
    bool Sort(const TSortRequest& request) {
        return view_.ApplySort(request, SortedRows(grid_, request.sort, collator_));
    }
    TFilterRequest FilterRequest(const std::string& text) {
        TPatternError error;
        return view_.SetFilter(TResultsFilter::Make(text, TFilterKind::kText, error));
    }
    bool Filter(const TFilterRequest& request) {
        return view_.ApplyFilter(request, FilterRows(grid_, *request.filter).kept);
    }

    LabelCollator collator_;
    TResultsGrid grid_;
    THitsView view_;
};

TEST(ShownCountTextTest, GroupsTheNumbers) {
    EXPECT_EQ(ShownCountText(0, 0), "0 of 0 shown");
    EXPECT_EQ(ShownCountText(1234, 1000000), "1,234 of 1,000,000 shown");
}

TEST_F(ShownRowsTest, ShowsTheSortedOrderOfTheRowsTheFilterKeeps) {
    EXPECT_TRUE(view_.InSearchOrder());
    EXPECT_EQ(view_.CountText(), "6 of 6 shown");

    const TSortRequest byTime = view_.ClickHeader(kStartTime);
    EXPECT_EQ(view_.Sort().direction, TSortState::TDirection::kAscending);
    EXPECT_EQ(Shown(view_), (Rows{0, 1, 2, 3, 4, 5}));  // until the order comes
    ASSERT_TRUE(Sort(byTime));
    EXPECT_EQ(Shown(view_), (Rows{1, 5, 3, 4, 0, 2}));

    ASSERT_TRUE(Filter(FilterRequest("music")));
    EXPECT_EQ(Shown(view_), (Rows{1, 5, 3, 0, 2}));
    EXPECT_EQ(view_.CountText(), "5 of 6 shown");

    // The third click on the header: back to the search order, the filter staying.
    ASSERT_TRUE(Sort(view_.ClickHeader(kStartTime)));
    ASSERT_TRUE(Sort(view_.ClickHeader(kStartTime)));
    EXPECT_FALSE(view_.Sort().Sorted());
    EXPECT_EQ(Shown(view_), (Rows{0, 1, 2, 3, 5}));

    // No filter: every row again.
    const TFilterRequest none = view_.SetFilter(nullptr);
    ASSERT_TRUE(view_.ApplyFilter(none, {}));
    EXPECT_TRUE(view_.InSearchOrder());
    EXPECT_EQ(view_.CountText(), "6 of 6 shown");
}

TEST_F(ShownRowsTest, OnlyTheLatestRequestOfEachKindIsTaken) {
    const TSortRequest first = view_.ClickHeader(kStartTime);
    const TFilterRequest typed = FilterRequest("mu");
    const TSortRequest second = view_.ClickHeader(kStartTime);
    const TFilterRequest typedMore = FilterRequest("music");
    // The earlier requests' work ends late: dropped, whatever order the results come in.
    EXPECT_FALSE(Sort(first));
    EXPECT_FALSE(Filter(typed));
    ASSERT_TRUE(Filter(typedMore));
    ASSERT_TRUE(Sort(second));
    EXPECT_EQ(view_.Sort().direction, TSortState::TDirection::kDescending);
    EXPECT_EQ(Shown(view_), (Rows{2, 0, 3, 5, 1}));

    // A new search: what was asked for the old grid is dropped.
    const TSortRequest old = view_.ClickHeader(1);
    view_.Reset(grid_.RowCount());
    EXPECT_FALSE(Sort(old));
    EXPECT_TRUE(view_.InSearchOrder());
    EXPECT_EQ(view_.Filter(), nullptr);

    // Work for a grid of another size is refused.
    const TSortRequest request = view_.ClickHeader(1);
    EXPECT_FALSE(view_.ApplySort(request, Rows{0, 1}));
    EXPECT_TRUE(view_.InSearchOrder());
}

TEST_F(ShownRowsTest, SavesTheShownRowsInTheirOrderAsGoldenFiles) {
    ASSERT_TRUE(Sort(view_.ClickHeader(kStartTime)));
    ASSERT_TRUE(Sort(view_.ClickHeader(kStartTime)));  // descending
    ASSERT_TRUE(Filter(FilterRequest("music")));
    ASSERT_EQ(Shown(view_), (Rows{2, 0, 3, 5, 1}));

    TempDir dir;
    std::string fnExcel;
    TLines log;
    SaveShownRows(dir.PathOf("Results_Music.xml"), "Music", grid_, view_, test::kResultsDatum,
                  fnExcel, log);
    const std::string golden = DataPath("shown_sorted_filtered/");
    EXPECT_EQ(ReadFile(dir.PathOf("Results_Music.xml")), ReadFile(golden + "expected.xml"));
    EXPECT_EQ(ReadFile(dir.PathOf("Results_Music.csv")), ReadFile(golden + "expected.csv"));
    EXPECT_EQ(log.Items(), std::vector<std::string>{fnExcel});
}

TEST(ShownRowsSaveTest, WithEveryRowInSearchOrderSavesWhatSaveResultsSaves) {
    // The rows of the golden files of "Save results", as a search leaves them.
    const LabelCollator collator("en_US");
    std::vector<std::string> paths;
    std::vector<THit> hits;
    for (const auto& row : test::kResultsRows) {
        if (paths.empty() || paths.back() != row[1]) paths.push_back(row[1]);
        hits.push_back({paths.size() - 1, std::vector<std::string>(row.begin() + 2, row.end())});
    }
    const TResultsGrid grid = HitsGrid(collator, paths, hits);
    const THitsView view(grid.RowCount());

    TempDir dir;
    std::string fnExcel;
    TLines log;
    SaveShownRows(dir.PathOf("shown.xml"), "Music", grid, view, test::kResultsDatum, fnExcel, log);
    SaveResults(dir.PathOf("all.xml"), "Music", grid, test::kResultsDatum, fnExcel, log);
    const std::string golden = DataPath("export_rows/");
    EXPECT_EQ(ReadFile(dir.PathOf("shown.xml")), ReadFile(golden + "expected.xml"));
    EXPECT_EQ(ReadFile(dir.PathOf("shown.csv")), ReadFile(golden + "expected.csv"));
    EXPECT_EQ(ReadFile(dir.PathOf("all.xml")), ReadFile(golden + "expected.xml"));
    EXPECT_EQ(ReadFile(dir.PathOf("all.csv")), ReadFile(golden + "expected.csv"));
}

}  // namespace
}  // namespace gleanor
