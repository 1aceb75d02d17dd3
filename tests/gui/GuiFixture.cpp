#include "gui/GuiFixture.h"

#include <cstdlib>

#include "core/defSettingsGleanor.h"

namespace gleanor::test {

void GuiTest::SetUp() {
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    ResetSettingsStore();
}

void GuiTest::TearDown() {
    window.reset();
    EXPECT_EQ(dialogs.UnusedAnswers(), 0u) << "scripted dialog answers were not used";
    EXPECT_TRUE(dialogs.PendingErrors().isEmpty())
        << "unexpected error box: "
        << dialogs.PendingErrors().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(dialogs.PendingApplicationErrors().isEmpty())
        << "unexpected start-up box: "
        << dialogs.PendingApplicationErrors().join(QStringLiteral(" | ")).toStdString();
    ResetSettingsStore();
}

TformGleanor& GuiTest::Start() {
    // A new window is a new run of the program: its settings store starts empty.
    window.reset();
    ResetSettingsStore();
    window = std::make_unique<TformGleanor>(dialogs);
    return *window;
}

std::string GuiTest::SettingsDir() const { return config.Path() + "/Gleanor/"; }

std::string GuiTest::SettingsFile() const { return SettingsDir() + "gleanorsetting.xml"; }

void GuiTest::WriteSettings(const std::string& leesdir, const std::string& files) {
    config.Write("Gleanor/gleanorsetting.xml",
                 "<?xml version=\"1.0\"?><invoer><titel>T</titel><auteur>A</auteur>"
                 "<beschrijving>D</beschrijving><leesdir>" +
                     leesdir + "</leesdir>" + files + "</invoer>");
}

}  // namespace gleanor::test
