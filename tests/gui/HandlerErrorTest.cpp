// The handler wrapper: every error ends in the "Error" box, with the full-stop rule, and the
// program goes on.

#include <QAction>
#include <QTabWidget>
#include <ostream>
#include <stdexcept>

#include "documents/Errors.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// Pins what the box shows for an error thrown inside a handler. Probe::Run runs a lambda under the
// window's wrapper, and TakeErrors hands over the recorded texts; one left untaken would fail the
// test in TearDown.
struct StopCase {
    const char* message;
    const char* shown;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << '"' << c.message << '"'; }

class ErrorBoxTest : public GuiTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ErrorBoxTest, ShowsTheMessageWithTheFullStopRule) {
    TformGleanor& w = Start();
    const std::string message = GetParam().message;
    Probe::Run(w, [&] { throw Error(message); });
    EXPECT_EQ(dialogs.TakeErrors(), QStringList{QString::fromUtf8(GetParam().shown)});
}

// A closing letter, digit or slash gets a full stop, so "x/" becomes "x/."; a closing full stop,
// exclamation mark, bracket or comma stays as it is, and so does an empty text. "naïef é" ends in
// a letter of more than one byte.
INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxTest,
                         ::testing::Values(StopCase{"abc", "abc."}, StopCase{"abc.", "abc."},
                                           StopCase{"abc!", "abc!"}, StopCase{"abc)", "abc)"},
                                           StopCase{"", ""}, StopCase{"tijd 12", "tijd 12."},
                                           StopCase{"x/", "x/."}, StopCase{"x,", "x,"},
                                           StopCase{"naïef é", "naïef é."}));

TEST_F(GuiTest, EveryKindOfErrorIsCaught) {
    TformGleanor& w = Start();
    Probe::Run(w, [] { throw std::runtime_error("plain"); });
    Probe::Run(w, [] { throw XmlParseError("typed"); });
    // An int carries no message, so a fixed text is shown.
    Probe::Run(w, [] { throw 42; });
    EXPECT_EQ(dialogs.TakeErrors(), (QStringList{"plain.", "typed.", "Unknown error."}));
}

TEST_F(GuiTest, ProgramGoesOnAfterAnError) {
    TformGleanor& w = Start();
    Probe::Run(w, [] { throw Error("boom"); });
    EXPECT_EQ(dialogs.TakeErrors(), QStringList{"boom."});

    // An ordinary menu action after the error; the tab it opens shows that handlers still run.
    ui.miSearchLabel->trigger();
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tibeschikbareLabelsVolledig);
    EXPECT_TRUE(dialogs.PendingErrors().isEmpty());
}

TEST_F(GuiTest, ExitClosesTheWindow) {
    TformGleanor& w = Start();
    // Shown first, as otherwise the last check would hold without Exit doing anything.
    w.show();
    ASSERT_TRUE(w.isVisible());
    ui.miExit->trigger();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace gleanor::test
