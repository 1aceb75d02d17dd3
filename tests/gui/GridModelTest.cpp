// The table model over a string grid, and the list model of the list box.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/StringGridModel.h"
#include "app/StringListModel.h"

namespace gleanor::test {
namespace {

// A model that breaks the rules ends the test process (Fatal), so the run fails; warnings would
// pass unseen.

TEST(StringGridModelTest, ShowsCellsAndHeadersAndResetsOnlyOnChange) {
    // The grid is addressed by column and then row, the model by row and then column. SetCell(1,
    // 0, ...) is therefore read back at index(0, 1), and SetCell(0, 4, ...) further down at
    // index(4, 0).
    TStringGrid grid({"A", "B"}, 2);
    grid.SetCell(1, 0, "één");
    TStringGridModel model(grid);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(0, 1).data().toString(), QString::fromUtf8("één"));
    EXPECT_EQ(model.index(1, 0).data().toString(), "");
    EXPECT_FALSE(model.index(0, 1).data(Qt::EditRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "B");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    // With two columns the valid sections are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());

    // Nothing has changed since the model was made, so this must emit no reset; the count of 1
    // below covers this call as well.
    EXPECT_FALSE(model.Refresh());
    // Two changes before a single Refresh give one reset, not one for each change.
    grid.SetRowCount(5);
    grid.SetCell(0, 4, "x");
    EXPECT_TRUE(model.Refresh());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(4, 0).data().toString(), "x");
    EXPECT_FALSE(model.Refresh());
    EXPECT_EQ(resets.count(), 1);
}

TEST(StringListModelTest, ReplacesItemsWithOneReset) {
    TStringListModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.SetItems({"/a", "/ü"});
    EXPECT_EQ(resets.count(), 1);
    // An assertion, because index(1, 0) below needs a second row.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), QString::fromUtf8("/ü"));
    model.SetItems({});
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace gleanor::test
