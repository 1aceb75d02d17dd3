// The results grid: rows of any number, as written, through growth and moves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/ResultsGrid.h"

namespace gleanor {
namespace {

std::shared_ptr<TFoundFiles> TwoFiles() {
    auto files = std::make_shared<TFoundFiles>(LabelCollator::Instance());
    files->AddAll({"/r/a_labels.xml", "/r/b_labels.xml"});
    return files;
}

// Enough rows to leave the first store of rows twice over, each row's values telling it apart,
// every tenth row cut short as a failed read leaves it.
TEST(ResultsGridTest, KeepsEveryRowAsWrittenHoweverManyThereAre) {
    const std::size_t count = 150000;
    TResultsGrid grid;
    grid.Reset(TwoFiles());
    for (std::size_t r = 0; r < count; ++r) {
        const std::string n = std::to_string(r);
        const std::string tekst = std::string(r % 7, 'x') + n;
        const std::string_view values[TResultsGrid::kValues] = {"music", n,      n,
                                                                "0:01",  "0:02", tekst};
        grid.AddRow(static_cast<std::uint32_t>(r % 2), values, r % 10 == 9 ? 2 : 6);
    }
    TResultsGrid moved(std::move(grid));
    EXPECT_EQ(grid.RowCount(), 0u);
    ASSERT_EQ(moved.RowCount(), count);
    for (std::size_t r = 0; r < count; ++r) {
        const std::string n = std::to_string(r);
        ASSERT_EQ(moved.File(r), r % 2) << r;
        ASSERT_EQ(moved.CellText(0, r), std::to_string(r % 2 + 1)) << r;
        ASSERT_EQ(moved.Cell(1, r), r % 2 ? "/r/b_labels.xml" : "/r/a_labels.xml") << r;
        ASSERT_EQ(moved.Cell(3, r), n) << r;
        ASSERT_EQ(moved.Cell(7, r), r % 10 == 9 ? "" : std::string(r % 7, 'x') + n) << r;
    }
    EXPECT_GE(moved.MemoryBytes(), count * (sizeof(std::uint32_t) * 8 + 20));

    // A grid moved from takes rows again from the start.
    const std::string_view one[TResultsGrid::kValues] = {"a", "1", "2", "3", "4", "t"};
    grid.Reset(TwoFiles());
    grid.AddRow(1, one, 6);
    ASSERT_EQ(grid.RowCount(), 1u);
    EXPECT_EQ(grid.Cell(7, 0), "t");
    EXPECT_EQ(moved.Cell(7, count - 2),
              std::string((count - 2) % 7, 'x') + std::to_string(count - 2));
}

TEST(ResultsGridTest, EmptyRowsHoldNothing) {
    const TResultsGrid grid(3);
    ASSERT_EQ(grid.RowCount(), 3u);
    for (std::size_t c = 0; c < grid.ColCount(); ++c) EXPECT_EQ(grid.CellText(c, 2), "");
    EXPECT_EQ(grid.File(0), TResultsGrid::kNoFile);
}

}  // namespace
}  // namespace gleanor
