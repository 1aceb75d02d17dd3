#pragma once
// A fixture for window tests: a private configuration folder (XDG_CONFIG_HOME) and a work
// folder per test, scripted dialogs, and a window made on demand.

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <ostream>
#include <string>

#include "app/mainGleanor.h"
#include "gui/ScriptedDialogs.h"
#include "gui/WindowProbe.h"
#include "support/TestSupport.h"

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace gleanor::test {

using Probe = TformGleanorProbe;
using Kind = TScriptedDialogs::Kind;

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Fails the test when a scripted answer was not used or an "Error" box was not checked.
    void TearDown() override;

    // Creates the main window (runs the start-up); errors leave it. `ui` then finds its controls.
    TformGleanor& Start();
    // Lets the window run until its long work has ended and been shown.
    void WaitIdle();
    // Closes the window the test holds, as the program would end.
    void Stop() { window.reset(); }

    // The settings folder and file the program uses in this test.
    std::string SettingsDir() const;
    std::string SettingsFile() const;
    // Writes a settings file whose `files` element is `files` (its whole text).
    void WriteSettings(const std::string& leesdir, const std::string& files);

    TempDir config;
    TempDir work;
    TScriptedDialogs dialogs;
    std::unique_ptr<TformGleanor> window;
    TUi ui;
};

// QString from UTF-8 and back.
inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace gleanor::test
