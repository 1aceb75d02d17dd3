// "Select Labels files directories": the folder choice, the scan and the list box.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTabWidget>

#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// Each test takes the folder choice from menu action to list box: it scripts the folder dialog's
// answer, triggers the action, lets WaitIdle run until the scan has been shown, and then reads the
// list and both footers. The answer must be scripted before the trigger, and the controls in ui
// can be used only after Start().
QStringList ListBoxItems(const TUi& ui) {
    QStringList items;
    const QAbstractItemModel* model = ui.lbLabelfiles->model();
    for (int i = 0; i < model->rowCount(); ++i) items << model->index(i, 0).data().toString();
    return items;
}

// The expected order ignores letter case: by byte value "C" (0x43) would come before "b" (0x62),
// yet b_labels.xml is listed first. notes.txt lies in the same folder but is not counted, hence 3
// files and not 4.
TEST_F(GuiTest, ConfirmedFolderIsScannedAndListedInPathOrder) {
    TformGleanor& w = Start();
    work.Write("r/C_labels.xml", "x");
    work.Write("r/b_labels.xml", "x");
    work.Write("r/sub/a_labels.xml", "x");
    work.Write("r/notes.txt", "x");
    const std::string r = work.PathOf("r");
    dialogs.Confirm(Kind::Folder, Q(r));

    ui.miSelectLabelsFiles->trigger();

    WaitIdle();

    // Stops the test here if no dialog was recorded, since the next lines index Calls()[0].
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].caption, "Select your default reading directory ");
    EXPECT_EQ(S(dialogs.Calls()[0].startFolder), SettingsDir());
    EXPECT_EQ(ListBoxItems(ui), (QStringList{Q(r + "/b_labels.xml"), Q(r + "/C_labels.xml"),
                                             Q(r + "/sub/a_labels.xml")}));
    EXPECT_EQ(ui.laFooter3->text(), "3 label files found");
    EXPECT_EQ(ui.laFooter5->text(), "3 label files found");
    // The edit field shows the folder with a closing slash, while the session holds it without
    // one.
    EXPECT_EQ(S(ui.edLeesDir->text()), r + "/");
    EXPECT_EQ(w.Session().LeesDir(), r);
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiLabelfiles);
}

TEST_F(GuiTest, CancelAfterAScanKeepsTheListAndEmptiesTheReadDirectory) {
    TformGleanor& w = Start();
    work.Write("r/x_labels.xml", "x");
    dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
    ui.miSelectLabelsFiles->trigger();
    WaitIdle();
    // Taken before the second dialog, so that the checks below compare against the state the first
    // scan left.
    const QStringList before = ListBoxItems(ui);
    const QString field = ui.edLeesDir->text();
    dialogs.Cancel(Kind::Folder);

    ui.miSelectLabelsFiles->trigger();

    WaitIdle();

    // Calls()[1] is the second dialog; it starts in the folder confirmed in the first one.
    EXPECT_EQ(S(dialogs.Calls()[1].startFolder), work.PathOf("r"));
    EXPECT_EQ(ListBoxItems(ui), before);
    EXPECT_EQ(w.Session().Found()->Count(), 1u);
    EXPECT_EQ(ui.laFooter3->text(), "No label files looked at");
    EXPECT_EQ(ui.laFooter5->text(), "No label files looked at");
    // Cancelling empties the session's directory but not the field, so from here the two differ.
    EXPECT_EQ(w.Session().LeesDir(), "");
    EXPECT_EQ(ui.edLeesDir->text(), field);
}

// Where the list is empty, at the first start or after a folder without labelled files, a hint
// says what to do.
TEST_F(GuiTest, FolderWithoutLabelledFilesGivesAnEmptyList) {
    TformGleanor& w = Start();
    // The window is never shown in this test, so isVisible() would be false for every control;
    // isVisibleTo asks whether the hint would appear if the window did.
    EXPECT_TRUE(ui.laLabelfilesHint->isVisibleTo(&w));
    EXPECT_EQ(ui.laLabelfilesHint->text(),
              "Choose Label files \u25B8 Select Labels files directories to find your labelled "
              "files");
    work.Write("r/a_labels.xml", "x");
    dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
    ui.miSelectLabelsFiles->trigger();
    WaitIdle();
    EXPECT_FALSE(ui.laLabelfilesHint->isVisibleTo(&w));
    work.Write("empty/readme.txt", "x");
    dialogs.Confirm(Kind::Folder, Q(work.PathOf("empty")));

    ui.miSelectLabelsFiles->trigger();

    WaitIdle();

    EXPECT_TRUE(ListBoxItems(ui).isEmpty());
    EXPECT_EQ(ui.laFooter3->text(), "0 label files found");
    EXPECT_EQ(ui.laFooter5->text(), "0 label files found");
    EXPECT_TRUE(ui.laLabelfilesHint->isVisibleTo(&w));
}

}  // namespace
}  // namespace gleanor::test
