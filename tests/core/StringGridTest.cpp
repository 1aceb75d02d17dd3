// The grid data: rows kept, dropped and added back empty, across the blocks it is stored in.

#include <gtest/gtest.h>

#include <string>

#include "core/StringGrid.h"

namespace gleanor {
namespace {

// Each cell gets a text of its own, such as "2:4096" for column 2 of row 4096, so a cell that
// turns up in the wrong place shows.
std::string Text(std::size_t col, std::size_t row) {
    return std::to_string(col) + ":" + std::to_string(row);
}

TEST(StringGridTest, RowsDroppedComeBackEmpty) {
    // From dropping every row (0) to dropping none (9000), with counts just below, at and just
    // above 4096 in between.
    for (const std::size_t keep : {0u, 1u, 4095u, 4096u, 4097u, 5000u, 8191u, 9000u}) {
        SCOPED_TRACE(keep);
        TStringGrid grid({"a", "b", "c"}, 9000);
        for (std::size_t row = 0; row < 9000; ++row) {
            for (std::size_t col = 0; col < 3; ++col) grid.SetCell(col, row, Text(col, row));
        }
        grid.SetRowCount(keep);
        EXPECT_EQ(grid.RowCount(), keep);
        EXPECT_EQ(grid.Cell(0, keep), "");  // outside the grid
        // Growing past the first 9000 rows checks both rows that come back and rows that never
        // existed.
        grid.SetRowCount(12000);
        // Counted rather than expected per cell, so a fault gives one failure instead of up to
        // 36000.
        std::size_t wrong = 0;
        for (std::size_t row = 0; row < 12000; ++row) {
            for (std::size_t col = 0; col < 3; ++col) {
                const std::string expected = row < keep ? Text(col, row) : "";
                wrong += grid.Cell(col, row) != expected;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(StringGridTest, CellsOutsideTheGridAreEmptyAndNotWritten) {
    TStringGrid grid({"a", "b"}, 2);
    grid.SetCell(2, 0, "x");
    grid.SetCell(0, 2, "x");
    // Row 2 now exists, so the write made while it lay outside would show here had it been kept.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Cell(0, 2), "");
    EXPECT_EQ(grid.Cell(2, 0), "");
    EXPECT_EQ(grid.AddRow(), 3u);
    grid.SetCell(1, 3, "y");
    EXPECT_EQ(grid.Cell(1, 3), "y");
}

}  // namespace
}  // namespace gleanor
