// The Settings tab's buttons: the two folder choices, the catalogue file choice and the save.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <ostream>

#include "core/defSettingsGleanor.h"
#include "documents/Errors.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// One press of a folder button. The write flag picks the button, the field and the footer
// together, so one test body serves both directories. In a row that cancels, the chosen folder
// never reaches the dialog.
struct FolderCase {
    const char* name;
    bool write;  // the write-directory button, else the read-directory button
    bool confirm;
    const char* chosen;  // below the work folder; "" is the work folder itself
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// GuiTest is already a fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second testing::Test base.
class FolderButtonTest : public GuiTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderButtonTest, ChoiceSetsTheFolderAndTheField) {
    const FolderCase& c = GetParam();
    TformGleanor& w = Start();
    QToolButton* button = c.write ? ui.btOpenSchrijfDir : ui.btOpenLeesDir;
    QLineEdit* field = c.write ? ui.edSchrijfDir : ui.edLeesDir;
    QLabel* footer = c.write ? ui.laFooter2 : ui.laFooter1;
    // Taken before the click, because it is compared twice afterwards: with the field after a
    // cancel, and with the footer in both outcomes. The test therefore relies on field and footer
    // starting with the same text.
    const std::string before = S(field->text());
    // A copy, since the click replaces the directory that the session holds, while the dialog must
    // have opened on the old one.
    const std::string start = c.write ? w.Session().SchrijfDir() : w.Session().LeesDir();
    const std::string chosen = std::string(c.chosen).empty() ? work.Path() : work.MakeDir(c.chosen);
    // The answer has to be in place before the click: click() runs the connected slot before it
    // returns, so there is no later moment to supply it.
    if (c.confirm) {
        dialogs.Confirm(Kind::Folder, Q(chosen));
    } else {
        dialogs.Cancel(Kind::Folder);
    }

    button->click();

    // An ASSERT, because the lines below index the first call and must not run on an empty list.
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    // The comparison is exact, and the reading caption ends in a space.
    EXPECT_EQ(dialogs.Calls()[0].caption, c.write ? "Select your default writting directory "
                                                  : "Select your default reading directory ");
    EXPECT_EQ(S(dialogs.Calls()[0].startFolder), start);
    const std::string& held = c.write ? w.Session().SchrijfDir() : w.Session().LeesDir();
    // Session and field part ways here. After a confirm the session holds the bare path and the
    // field the path with a slash, such as ".../out dir" and ".../out dir/". After a cancel the
    // session is left with an empty string, while the field keeps its old text.
    EXPECT_EQ(held, c.confirm ? chosen : "");
    EXPECT_EQ(S(field->text()), c.confirm ? chosen + "/" : before);
    EXPECT_EQ(S(footer->text()), before);  // the footer follows only a save
}

// Both buttons with both answers. The write folder has a space in its name, so a path with a space
// passes through the dialog, the session and the field. The last argument turns the row's name
// into the test's name, which must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, FolderButtonTest,
                         ::testing::Values(FolderCase{"ReadConfirm", false, true, "in"},
                                           FolderCase{"ReadCancel", false, false, ""},
                                           FolderCase{"WriteConfirm", true, true, "out dir"},
                                           FolderCase{"WriteCancel", true, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shows that a save takes the folder from the field and not from the session. The first save
// stores the confirmed folder, the cancel then empties the session's copy, and the second save has
// just the text still in the field to work from.
TEST_F(GuiTest, SaveAfterCancelledWriteChoiceStoresTheFieldAndRestoresTheFolder) {
    TformGleanor& w = Start();
    dialogs.Confirm(Kind::Folder, Q(work.Path()));
    ui.btOpenSchrijfDir->click();
    ui.btSlaInstellingenOp->click();
    dialogs.Cancel(Kind::Folder);
    ui.btOpenSchrijfDir->click();
    // The state the second save must recover from: the folder is gone from the session although it
    // was saved a moment ago.
    EXPECT_EQ(w.Session().SchrijfDir(), "");

    ui.btSlaInstellingenOp->click();

    // The slash comes from the field's text. After a save the session holds that form, not the
    // bare path it gets straight from the dialog.
    EXPECT_EQ(w.Session().SchrijfDir(), work.Path() + "/");
    EXPECT_EQ(S(ui.laFooter2->text()), work.Path() + "/");
    EXPECT_NE(ReadFile(SettingsFile()).find("<schrijfdir>" + work.Path() + "/</schrijfdir>"),
              std::string::npos);
}

// The choice reaches the session and the field at once; the footer and the settings file follow at
// the save.
TEST_F(GuiTest, CatalogueFileChoiceIsStoredOnlyBySave) {
    TformGleanor& w = Start();
    const std::string catalogue = work.Write("cat.xml", "<labels/>");
    // Set to something other than 1, so that the filter index expected below proves the handler
    // sets it itself instead of passing on what an earlier use of the dialog left.
    w.OpenDialoog.FilterIndex = 3;
    dialogs.Confirm(Kind::Open, Q(catalogue));

    ui.btSelecteerBeschikbareLabels->click();

    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].filterIndex, 1);
    EXPECT_EQ(dialogs.Calls()[0].fileName, "");
    EXPECT_EQ(S(dialogs.Calls()[0].startFolder), SettingsDir());
    EXPECT_EQ(dialogs.Calls()[0].filter, "XML-file|*.xml|Text-file|*.txt|All files|*.*");
    EXPECT_EQ(w.Session().Settings().fnAvailableLabels, catalogue);
    EXPECT_EQ(S(ui.edAvailableLabels->text()), catalogue);
    EXPECT_EQ(ui.laFooter3->text(), "");
    // 100 rows is also what the catalogue has right after a start-up.
    EXPECT_EQ(w.Session().Catalogue().RowCount(), 100u);  // nothing is loaded
    // Here npos is the wanted result: the path must not be in the file yet. After the save the
    // same search must succeed.
    EXPECT_EQ(ReadFile(SettingsFile()).find(catalogue), std::string::npos);

    ui.btSlaInstellingenOp->click();
    EXPECT_NE(
        ReadFile(SettingsFile()).find("<fn_availablelabels>" + catalogue + "</fn_availablelabels>"),
        std::string::npos);
    EXPECT_EQ(S(ui.laFooter3->text()), catalogue);
}

// On a first start both values are empty, so unchanged means empty here.
TEST_F(GuiTest, CancelledCatalogueFileChoiceChangesNothing) {
    TformGleanor& w = Start();
    dialogs.Cancel(Kind::Open);
    ui.btSelecteerBeschikbareLabels->click();
    EXPECT_EQ(w.Session().Settings().fnAvailableLabels, "");
    EXPECT_EQ(ui.edAvailableLabels->text(), "");
}

// The non-ASCII letter checks that the text goes from the field to the file as UTF-8 and is
// written as the letter itself, not as a character reference.
TEST_F(GuiTest, EditedTitleAndDescriptionAreSaved) {
    TformGleanor& w = Start();
    ui.edTitel->setText(QStringLiteral("Mijn titel"));
    ui.edDescription->setText(QStringLiteral("Beschrijving é"));
    ui.btSlaInstellingenOp->click();
    const std::string file = ReadFile(SettingsFile());
    EXPECT_NE(file.find("<titel>Mijn titel</titel>"), std::string::npos);
    EXPECT_NE(file.find("<beschrijving>Beschrijving é</beschrijving>"), std::string::npos);
    EXPECT_EQ(w.Session().Settings().progTitle, "Mijn titel");
    // The saved title changes the setting, not the caption of the window.
    EXPECT_EQ(w.windowTitle(), "Gleanor");
}

// An edit field keeps 32,767 characters unless told otherwise; a title or description read from
// the file or typed is kept whole.
TEST_F(GuiTest, LongTitleAndDescriptionAreSavedWhole) {
    // Above the 32,767 limit, as is the description below. The title takes the route from file to
    // field and back, the description the route from typing to file.
    const std::string title(40000, 't');
    config.Write("Gleanor/gleanorsetting.xml",
                 "<?xml version=\"1.0\"?><invoer><titel>" + title +
                     "</titel><beschrijving>D</beschrijving><leesdir>/in/</leesdir>"
                     "<files use=\"0\"/></invoer>");
    Start();
    EXPECT_EQ(ui.edTitel->text().size(), 40000);
    // The last two bytes are one letter in UTF-8. Standing at the very end, it would be lost or
    // damaged if the text were cut short or its length in characters (50,001) were taken for its
    // length in bytes (50,002).
    const std::string description = std::string(50000, 'd') + "\xC3\xA9";
    ui.edDescription->setText(Q(description));
    ui.btSlaInstellingenOp->click();
    const std::string file = ReadFile(SettingsFile());
    EXPECT_NE(file.find("<titel>" + title + "</titel>"), std::string::npos);
    EXPECT_NE(file.find("<beschrijving>" + description + "</beschrijving>"), std::string::npos);
}

TEST_F(GuiTest, SaveThatCannotWriteShowsTheErrorAndKeepsTheMessage) {
    TformGleanor& w = Start();
    const QString before = ui.laFilenaam->text();
    // A folder where the file should be makes the write fail.
    std::remove(SettingsFile().c_str());
    // The start-up has already created the file, so it is removed first: a folder cannot be made
    // under a name that a file holds.
    config.MakeDir("Gleanor/gleanorsetting.xml");

    ui.btSlaInstellingenOp->click();

    const QStringList errors = dialogs.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_NE(errors[0].indexOf(Q(SettingsFile())), -1) << S(errors[0]);
    // The message of the start-up stays, so a failed save never reads as a successful one.
    EXPECT_EQ(ui.laFilenaam->text(), before);
}

}  // namespace
}  // namespace gleanor::test

namespace gleanor::test {
namespace {

// The file lacks three elements that the program knows. Each is appended to its own parent:
// fn_results inside files, auteur and schrijfdir at the end of invoer, after beschrijving. What
// was there keeps its place, even in an unusual order.
TEST_F(GuiTest, SaveWritesTheElementsThatReadingAddedAtTheEndOfTheirParents) {
    config.Write("Gleanor/gleanorsetting.xml",
                 "<?xml version=\"1.0\"?><invoer><titel>T</titel><leesdir>/in/</leesdir>"
                 "<files use=\"0\"><fn_availablelabels>/c.xml</fn_availablelabels></files>"
                 "<beschrijving>D</beschrijving></invoer>");
    TformGleanor& w = Start();
    ui.btSlaInstellingenOp->click();
    // Compares the whole file, so a moved element, added white space or a changed value also
    // fails. The write directory was absent and is saved as a single slash.
    EXPECT_EQ(ReadFile(SettingsFile()),
              "<?xml version=\"1.0\"?><invoer><titel>T</titel><leesdir>/in/</leesdir>"
              "<files use=\"0\"><fn_availablelabels>/c.xml</fn_availablelabels>"
              "<fn_results></fn_results></files><beschrijving>D</beschrijving>"
              "<auteur></auteur><schrijfdir>/</schrijfdir></invoer>");
    EXPECT_EQ(S(ui.laFooter3->text()), "/c.xml");
}

}  // namespace
}  // namespace gleanor::test

namespace gleanor::test {
namespace {

// "When a labelled file cannot be read": an element of its own, which files written before it
// existed lack; it is written once it differs from the default, and read back.
TEST_F(GuiTest, TheChoiceForUnreadableFilesIsStoredOnlyOnceMade) {
    // The file already has its schrijfdir element, so the plain save below has nothing of its own
    // to add and can be compared byte for byte.
    WriteSettings(work.Path() + "/",
                  "<files use=\"false\"><fn_results></fn_results><fn_availablelabels>"
                  "</fn_availablelabels></files><schrijfdir>/</schrijfdir>");
    const std::string older = ReadFile(SettingsFile());
    TformGleanor& w = Start();
    EXPECT_EQ(ui.laOnleesbaar->text(), "When a labelled file cannot be read:");
    EXPECT_EQ(ui.cmbOnleesbaar->currentText(), "stop");
    EXPECT_EQ(ui.cmbOnleesbaar->itemText(1), "skip it and report");
    EXPECT_FALSE(w.Session().SkipUnreadable());

    ui.btSlaInstellingenOp->click();
    EXPECT_EQ(ReadFile(SettingsFile()), older);  // an older file stays as it was

    ui.cmbOnleesbaar->setCurrentIndex(1);
    EXPECT_TRUE(w.Session().SkipUnreadable());  // taken at once, like the folders
    ui.btSlaInstellingenOp->click();
    // The expected text is the old file with one element put before the closing tag, which is 9
    // characters long. This works because the file ends exactly there, without a line break.
    std::string skipping = older;
    skipping.insert(skipping.size() - std::string("</invoer>").size(),
                    "<onleesbaar>skip</onleesbaar>");
    EXPECT_EQ(ReadFile(SettingsFile()), skipping);

    // A new start has to take the choice from the file, not from the first window's state.
    Stop();
    TformGleanor& again = Start();
    EXPECT_TRUE(again.Session().SkipUnreadable());
    EXPECT_EQ(ui.cmbOnleesbaar->currentIndex(), 1);
    // Going back to the default does not remove the element: it now reads "stop". As the expected
    // text is built from the older file, it also proves that the element is replaced and not added
    // a second time.
    ui.cmbOnleesbaar->setCurrentIndex(0);
    ui.btSlaInstellingenOp->click();
    std::string stopping = older;
    stopping.insert(stopping.size() - std::string("</invoer>").size(),
                    "<onleesbaar>stop</onleesbaar>");
    EXPECT_EQ(ReadFile(SettingsFile()), stopping);
}

// The failure text decides which half of the test runs; where it is set, the skip flag is not
// looked at.
struct ChoiceCase {
    const char* element;  // the `onleesbaar` element, whole
    bool skip;
    const char* failure;  // "" when the start-up succeeds
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.element; }

class UnreadableChoiceTest : public GuiTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(UnreadableChoiceTest, StartUpReadsTheChoice) {
    WriteSettings(work.Path() + "/", std::string("<files use=\"false\"/>") + GetParam().element);
    const std::string failure = GetParam().failure;
    if (failure.empty()) {
        EXPECT_EQ(Start().Session().SkipUnreadable(), GetParam().skip);
        return;
    }
    // Caught by hand because both the message and the file are checked, which EXPECT_THROW cannot
    // do. An exception of another type leaves the test body and fails the test.
    try {
        Start();
        ADD_FAILURE() << "the start-up did not fail";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.what(), failure);
        EXPECT_EQ(e.file(), SettingsFile());
    }
}

// A missing and an empty element both mean stop, and upper or lower case makes no difference. Any
// other word stops the start-up, with the word quoted as it stands in the file.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableChoiceTest,
    ::testing::Values(ChoiceCase{"", false, ""}, ChoiceCase{"<onleesbaar/>", false, ""},
                      ChoiceCase{"<onleesbaar>Skip</onleesbaar>", true, ""},
                      ChoiceCase{"<onleesbaar>STOP</onleesbaar>", false, ""},
                      ChoiceCase{"<onleesbaar>ignore</onleesbaar>", false,
                                 "Element \"onleesbaar\" must read \"stop\" or \"skip\", not "
                                 "\"ignore\""}));

}  // namespace
}  // namespace gleanor::test
