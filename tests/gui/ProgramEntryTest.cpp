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
    const char* report;    // "kind: message"
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartUpFailureTest : public GuiTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartUpFailureTest, NamesTheKindAndTheMessageAndGivesNoWindow) {
    config.Write("Gleanor/gleanorsetting.xml", GetParam().settings);
    std::ostringstream err;

    const auto form = CreateMainWindow(dialogs, err);

    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(dialogs.TakeApplicationErrors(), QStringList{QString::fromUtf8(GetParam().report)});
    EXPECT_EQ(err.str(), std::string("Application Error: ") + GetParam().report + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFailureTest,
    ::testing::Values(
        FailureCase{"UseNotBoolean", "<invoer><files use=\"yes\"/></invoer>",
                    "VariantTypeCastError: Could not convert variant of type (OleStr) into type "
                    "(Boolean)"},
        FailureCase{"WrongRoot", "<Invoer/>",
                    "InterfaceNotSupportedError: Interface not supported"},
        FailureCase{"TitleNotText", "<invoer><titel><b/></titel></invoer>",
                    "XmlNodeError: Element \"titel\" does not contain a single text node"}),
    [](const auto& info) { return std::string(info.param.name); });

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
