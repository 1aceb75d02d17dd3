// The program's start: a window on success, the "Application Error" report on failure; and the
// filters the system's file dialogs receive.

#include <ostream>
#include <sstream>

#include "app/QtDialogs.h"
#include "app/StartUp.h"
#include "core/Paths.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

TEST_F(GuiTest, CreateMainWindowGivesTheWindowAndReportsNothing) {
    std::ostringstream err;
    const auto form = CreateMainWindow(dialogs, err);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(FileExists(SettingsFile()));
}

struct FailureCase {
    const char* name;
    const char* settings;  // content of the settings file
    const char* report;    // "kind: message", followed by the settings file's path
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartUpFailureTest : public GuiTest, public ::testing::WithParamInterface<FailureCase> {};

// The box names the settings file on a line of its own, so that the user knows what to mend.
TEST_P(StartUpFailureTest, NamesTheKindTheMessageAndTheFileAndGivesNoWindow) {
    config.Write("Gleanor/gleanorsetting.xml", GetParam().settings);
    std::ostringstream err;

    const auto form = CreateMainWindow(dialogs, err);

    EXPECT_EQ(form, nullptr);
    const std::string report = std::string(GetParam().report) + "\n" + SettingsFile();
    EXPECT_EQ(dialogs.TakeApplicationErrors(), QStringList{Q(report)});
    EXPECT_EQ(err.str(), "Application Error: " + report + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFailureTest,
    ::testing::Values(
        FailureCase{"NotWellFormed", "<?xml version=\"1.0\"?>\n<invoer><titel>x</invoer>",
                    "XmlParseError: Start-end tags mismatch\r\nLine: 2\r\n"
                    "<invoer><titel>x</invoer>"},
        FailureCase{"UseNotBoolean", "<invoer><files use=\"yes\"/></invoer>",
                    "VariantTypeCastError: Could not convert variant of type (OleStr) into type "
                    "(Boolean)"},
        FailureCase{"WrongRoot", "<Invoer/>",
                    "InterfaceNotSupportedError: Interface not supported"},
        FailureCase{"TitleNotText", "<invoer><titel><b/></titel></invoer>",
                    "XmlNodeError: Element \"titel\" does not contain a single text node"}),
    [](const auto& info) { return std::string(info.param.name); });

// A settings folder that cannot be made is named, not the file it would hold.
TEST_F(GuiTest, TheStartUpBoxNamesTheSettingsFolderThatCannotBeMade) {
    const std::string blocker = work.Write("not-a-folder", "x");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    std::ostringstream err;

    EXPECT_EQ(CreateMainWindow(dialogs, err), nullptr);

    EXPECT_EQ(dialogs.TakeApplicationErrors(),
              QStringList{Q("FileCreateError: The settings folder cannot be made: Not a "
                            "directory\n" +
                            blocker + "/Gleanor/")});
}

TEST(QtDialogsTest, FilterListBecomesQtNameFilters) {
    EXPECT_EQ(
        TQtDialogs::NameFilters(QStringLiteral("XML-file|*.xml|Text-file|*.txt|All files|*.*")),
        (QStringList{"XML-file (*.xml)", "Text-file (*.txt)", "All files (*.*)"}));
    EXPECT_EQ(TQtDialogs::NameFilters(QStringLiteral("Pictures|*.png;*.svg")),
              QStringList{"Pictures (*.png *.svg)"});
    EXPECT_TRUE(TQtDialogs::NameFilters(QString()).isEmpty());
}

}  // namespace
}  // namespace gleanor::test
