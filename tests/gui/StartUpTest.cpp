// Start-up: the settings file created or read, the window's first state, start-up errors.

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <ostream>

#include "app/WindowGeometry.h"
#include "core/defSettingsGleanor.h"
#include "documents/Errors.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// The two spaces after "from" belong to the text: it is compared exactly with the file and with
// the field.
const std::string kDescription =
    "Gleanor is a program that helps you to collect the label results from  one or more labelled "
    "files";

// The complete file a first start writes, on one line. The folder must be passed with its closing
// slash, as it goes unchanged into leesdir. There is no schrijfdir element yet; a save adds it.
std::string FirstStartFile(const std::string& settingsDir) {
    return "<?xml version=\"1.0\"?><invoer><titel>Gleanor</titel><auteur>Quillmoor</auteur>"
           "<beschrijving>" +
           kDescription + "</beschrijving><leesdir>" + settingsDir +
           "</leesdir><files use=\"false\"><fn_results></fn_results>"
           "<fn_availablelabels></fn_availablelabels></files></invoer>";
}

// Covers the state after a start without a settings file: the file, the session, the controls and
// the window's place. Several other tests take these values as their starting point.
TEST_F(GuiTest, FirstStartCreatesTheSettingsFileAndOpensOnLabeledFiles) {
    TformGleanor& w = Start();

    EXPECT_EQ(ReadFile(SettingsFile()), FirstStartFile(SettingsDir()));
    EXPECT_EQ(w.Session().Settings().settingsDir, SettingsDir());
    EXPECT_EQ(w.Session().Settings().settingsPath, SettingsFile());

    EXPECT_EQ(w.windowTitle(), "Gleanor");
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiLabelfiles);
    EXPECT_EQ(w.Session().Catalogue().RowCount(), 100u);
    EXPECT_EQ(w.Session().Results().RowCount(), 100u);
    // The session's tables and the grids that show them are counted separately, so a grid that is
    // not connected to its table would be noticed.
    EXPECT_EQ(ui.sgZoekResultaten->model()->rowCount(), 100);
    EXPECT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 100);
    EXPECT_EQ(S(ui.laFilenaam->text()), "Settingfile " + SettingsFile() + " succesful created");
    EXPECT_FALSE(ui.miSave->isEnabled());

    EXPECT_EQ(S(ui.edTitel->text()), "Gleanor");
    EXPECT_EQ(S(ui.edDescription->text()), kDescription);
    EXPECT_EQ(S(ui.edLeesDir->text()), SettingsDir());
    // The new file names no write directory, yet the field, the footer and the session all show a
    // slash.
    EXPECT_EQ(S(ui.edSchrijfDir->text()), "/");
    EXPECT_EQ(ui.edAvailableLabels->text(), "");
    EXPECT_EQ(S(ui.laFooter1->text()), SettingsDir());
    EXPECT_EQ(ui.laFooter2->text(), "/");
    EXPECT_EQ(ui.laFooter3->text(), "");
    EXPECT_EQ(ui.laFooter5->text(), "");
    EXPECT_EQ(w.Session().LeesDir(), SettingsDir());
    EXPECT_EQ(w.Session().SchrijfDir(), "/");
    EXPECT_EQ(w.Session().Zoekwoord(), "");
    EXPECT_EQ(w.Session().Found()->Count(), 0u);
    EXPECT_EQ(w.OpenDialoog.InitialDir, Q(SettingsDir()));
    EXPECT_EQ(ui.Text1->text(),
              "(select at the right side the label you want to search for. Once done, click on "
              "the Search box above)");

    // On this test screen the designed window does not fit: it is made to.
    EXPECT_EQ(w.geometry(), InitialWindowGeometry(InitialWindowWidth(PrimaryScreenLogicalWidth()),
                                                  764, PrimaryScreenAvailableArea(), 40));
}

// The first start makes the file, the second must read it. The message tells the two routes apart,
// and the unchanged bytes show that reading does not write.
TEST_F(GuiTest, SecondStartReadsTheFileAndLeavesItAsItWas) {
    Start();
    const std::string created = ReadFile(SettingsFile());
    Stop();

    TformGleanor& w = Start();
    EXPECT_EQ(S(ui.laFilenaam->text()), "Settingfile " + SettingsFile() + " succesful read");
    EXPECT_EQ(ReadFile(SettingsFile()), created);
    EXPECT_EQ(S(ui.edLeesDir->text()), SettingsDir());
    EXPECT_EQ(S(ui.edSchrijfDir->text()), "/");
    EXPECT_EQ(S(ui.edTitel->text()), "Gleanor");
}

// The save adds one element and touches nothing else. Its message gives the bare file name, where
// the start-up messages give the full path.
TEST_F(GuiTest, SavingRightAfterTheFirstStartAddsTheWriteDirectoryAfterFiles) {
    TformGleanor& w = Start();
    ui.btSlaInstellingenOp->click();

    std::string expected = FirstStartFile(SettingsDir());
    expected.insert(expected.size() - std::string("</invoer>").size(),
                    "<schrijfdir>/</schrijfdir>");
    EXPECT_EQ(ReadFile(SettingsFile()), expected);
    EXPECT_EQ(ui.laFilenaam->text(), "Settingfile gleanorsetting.xml correctly saved.");
}

struct UseCase {
    const char* files;    // the `files` element of the settings file
    const char* failure;  // "" when the start-up succeeds
};

void PrintTo(const UseCase& c, std::ostream* os) { *os << c.files; }

class UseAttributeTest : public GuiTest, public ::testing::WithParamInterface<UseCase> {};

// The use attribute is turned into a Boolean while the file is read, so a text that does not
// convert ends the start-up with an exception.
TEST_P(UseAttributeTest, StartUpAcceptsOnlyBooleanTexts) {
    WriteSettings(work.Path() + "/", GetParam().files);
    const std::string before = ReadFile(SettingsFile());
    const std::string failure = GetParam().failure;
    if (failure.empty()) {
        TformGleanor& w = Start();
        EXPECT_EQ(S(ui.laFilenaam->text()), "Settingfile " + SettingsFile() + " succesful read");
        EXPECT_EQ(S(ui.edLeesDir->text()), work.Path() + "/");
    } else {
        try {
            Start();
            ADD_FAILURE() << "the start-up did not fail";
        } catch (const VariantTypeCastError& e) {
            EXPECT_EQ(e.what(), failure);
        }
    }
    // Runs for both outcomes: neither an accepted nor a refused file may be rewritten.
    EXPECT_EQ(ReadFile(SettingsFile()), before);
}

// Letter case does not matter, and 1 is accepted as a number. An empty attribute and a missing one
// both fail, but with different messages: the first is a text that does not convert (OleStr), the
// second is no value at all (Null).
INSTANTIATE_TEST_SUITE_P(
    Table, UseAttributeTest,
    ::testing::Values(UseCase{"<files use=\"TRUE\"><fn_results/><fn_availablelabels/></files>", ""},
                      UseCase{"<files use=\"False\"><fn_results/><fn_availablelabels/></files>",
                              ""},
                      UseCase{"<files use=\"1\"><fn_results/><fn_availablelabels/></files>", ""},
                      UseCase{"<files use=\"yes\"><fn_results/><fn_availablelabels/></files>",
                              "Could not convert variant of type (OleStr) into type (Boolean)"},
                      UseCase{"<files use=\"\"><fn_results/><fn_availablelabels/></files>",
                              "Could not convert variant of type (OleStr) into type (Boolean)"},
                      UseCase{"<files><fn_results/><fn_availablelabels/></files>",
                              "Could not convert variant of type (Null) into type (Boolean)"}));

// The titel element is never closed, so the file is not well-formed. It must not be replaced by a
// new default file, which would lose what the user had in it.
TEST_F(GuiTest, MalformedSettingsFileStopsTheStartUpAndIsLeftAlone) {
    const std::string broken = "<?xml version=\"1.0\"?>\n<invoer><titel>x</invoer>";
    config.Write("Gleanor/gleanorsetting.xml", broken);
    EXPECT_THROW(Start(), XmlParseError);
    EXPECT_EQ(ReadFile(SettingsFile()), broken);
}

TEST_F(GuiTest, MissingConfigurationFolderIsMadeOnTheFirstStart) {
    // A new account has no configuration folder yet: the first start must still succeed.
    const std::string fresh = work.PathOf("new-account/.config");
    // Must come before the start-up, which looks the folder up. The final 1 lets it replace a
    // value already set. Two levels are missing, new-account and .config, besides the program's
    // own folder.
    setenv("XDG_CONFIG_HOME", fresh.c_str(), 1);
    TformGleanor& w = Start();
    const std::string file = fresh + "/Gleanor/gleanorsetting.xml";
    EXPECT_EQ(ReadFile(file), FirstStartFile(fresh + "/Gleanor/"));
    EXPECT_EQ(S(ui.laFilenaam->text()), "Settingfile " + file + " succesful created");
}

// A settings folder that cannot be made, or written, is named as the one at fault, rather than
// the file it would hold.
TEST_F(GuiTest, SettingsFolderThatCannotBeMadeOrWrittenStopsTheStartUp) {
    // The configuration folder is a regular file, so no folder can be made below it.
    const std::string blocker = work.Write("not-a-folder", "x");
    // The program's folder would have to lie below a regular file, which the system refuses with
    // "Not a directory".
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    try {
        Start();
        ADD_FAILURE() << "the start-up did not fail";
    } catch (const FileCreateError& e) {
        // Both sides are C strings here, so EXPECT_STREQ is needed to compare the text; EXPECT_EQ
        // would compare the pointers.
        EXPECT_STREQ(e.what(), "The settings folder cannot be made: Not a directory");
        EXPECT_EQ(e.file(), blocker + "/Gleanor/");
    }
    EXPECT_EQ(ReadFile(blocker), "x");

    if (geteuid() == 0) return;  // the super-user writes into any folder
    const std::string readOnly = work.MakeDir("read-only/Gleanor");
    // Read and search without write: the folder exists and can be entered, but no file can be made
    // in it. This reaches the second message, where the first half of the test failed at making
    // the folder.
    chmod(readOnly.c_str(), 0555);
    // Points at the parent, because the start-up adds the Gleanor folder itself.
    setenv("XDG_CONFIG_HOME", work.PathOf("read-only").c_str(), 1);
    try {
        Start();
        ADD_FAILURE() << "the start-up did not fail";
    } catch (const FileCreateError& e) {
        EXPECT_STREQ(e.what(), "The settings folder is not writable: Permission denied");
        EXPECT_EQ(e.file(), readOnly + "/");
    }
    // Reached after a failed expectation too, since those do not end the test, so the folder gets
    // its write permission back.
    chmod(readOnly.c_str(), 0755);
}

struct WidthCase {
    double screen;
    int width;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.screen; }

// The width is a plain calculation, so no window or GUI fixture is needed.
class WindowWidthTest : public ::testing::TestWithParam<WidthCase> {};

// A half goes to the even neighbour: 1920.5 less 100 is 1820.5 and gives 1820, while 1921.5 gives
// 1821.5 and so 1822. Rounding halves up would give 1821 for the first.
TEST_P(WindowWidthTest, ScreenWidthLessHundredRoundedHalfToEven) {
    EXPECT_EQ(InitialWindowWidth(GetParam().screen), GetParam().width);
}

// The area the desktop leaves free, and the window expected in it, both in screen coordinates.
struct PlaceCase {
    QRect available;
    QRect window;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.available.width() << "x" << c.available.height();
}

class WindowPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// The designed window where it fits; on a small screen it is made smaller and moved up, never
// larger than the area the desktop leaves it.
TEST_P(WindowPlaceTest, NeverLargerThanTheAvailableArea) {
    const QRect& available = GetParam().available;
    const QRect placed =
        InitialWindowGeometry(InitialWindowWidth(available.width()), 764, available, 40);
    EXPECT_EQ(placed, GetParam().window);
    // The window with 40 more pixels below it must still lie inside the area.
    EXPECT_TRUE(available.contains(placed.adjusted(0, 0, 0, 40))) << placed.top();
}

// At 1040 high the window fits: 50 + 764 + 40 is 854. At 728 it does not, so it moves to the top
// and becomes 728 - 40 = 688 high. With an area that starts at 32, the top becomes 32 and not 0,
// and the height 736 - 40 = 696.
INSTANTIATE_TEST_SUITE_P(Table, WindowPlaceTest,
                         ::testing::Values(PlaceCase{QRect(0, 0, 1920, 1040),
                                                     QRect(50, 50, 1820, 764)},
                                           PlaceCase{QRect(0, 0, 1366, 728),
                                                     QRect(50, 0, 1266, 688)},
                                           PlaceCase{QRect(0, 32, 1366, 736),
                                                     QRect(50, 32, 1266, 696)},
                                           PlaceCase{QRect(0, 0, 1280, 1024),
                                                     QRect(50, 50, 1180, 764)}));

// Besides the halves, ordinary fractions go to the nearest whole number: 1606.67 gives 1607 and
// 1180.4 gives 1180.
INSTANTIATE_TEST_SUITE_P(Table, WindowWidthTest,
                         ::testing::Values(WidthCase{1920, 1820}, WidthCase{1920.5, 1820},
                                           WidthCase{1921.5, 1822}, WidthCase{1706.67, 1607},
                                           WidthCase{1280.4, 1180}, WidthCase{800, 700}));

}  // namespace
}  // namespace gleanor::test
