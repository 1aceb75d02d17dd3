// One QApplication for the whole test run, headless, with the program's icons registered.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

static void InitGleanorResources() { Q_INIT_RESOURCE(gleanor); }

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Never a real window or dialog, whatever the caller's environment says.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        InitGleanorResources();
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[10] = "gui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
