/*
 * Gives every window test its own settings folder, window and scripted dialogs. SetUp has to set
 * XDG_CONFIG_HOME before Start constructs the window, because start-up runs there.
 */
#include "gui/GuiFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>

namespace gleanor::test {

void GuiTest::SetUp() { setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1); }

void GuiTest::TearDown() {
    // Destroyed before the checks, so that a box raised while the window closes is still counted.
    window.reset();
    EXPECT_EQ(dialogs.UnusedAnswers(), 0u) << "scripted dialog answers were not used";
    EXPECT_TRUE(dialogs.PendingErrors().isEmpty())
        << "unexpected error box: "
        << dialogs.PendingErrors().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(dialogs.PendingWarnings().isEmpty())
        << "unexpected warning box: "
        << dialogs.PendingWarnings().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(dialogs.PendingApplicationErrors().isEmpty())
        << "unexpected start-up box: "
        << dialogs.PendingApplicationErrors().join(QStringLiteral(" | ")).toStdString();
}

TformGleanor& GuiTest::Start() {
    // Assigning over the old window would construct the new one first, leaving two alive for a
    // moment. ui is then refilled, as it was found in the previous window.
    window.reset();
    window = std::make_unique<TformGleanor>(dialogs);
    ui = TUi(*window);
    return *window;
}

void GuiTest::WaitIdle() {
    QElapsedTimer waited;
    waited.start();
    while (window && (window->Busy() || window->Arranging())) {
        // A deadlock must fail the test, not hang the run.
        ASSERT_LT(waited.elapsed(), 30000) << "the work did not end";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

std::string GuiTest::SettingsDir() const { return config.Path() + "/Gleanor/"; }

std::string GuiTest::SettingsFile() const { return SettingsDir() + "gleanorsetting.xml"; }

// Both arguments go into the XML unescaped, so `files` must bring its own tags. The path written
// must stay equal to SettingsFile().
void GuiTest::WriteSettings(const std::string& leesdir, const std::string& files) {
    config.Write("Gleanor/gleanorsetting.xml",
                 "<?xml version=\"1.0\"?><invoer><titel>T</titel><auteur>A</auteur>"
                 "<beschrijving>D</beschrijving><leesdir>" +
                     leesdir + "</leesdir>" + files + "</invoer>");
}

}  // namespace gleanor::test
