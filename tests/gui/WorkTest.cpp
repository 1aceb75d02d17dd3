// Long work off the window's thread: the window keeps answering, shows the progress, blocks the
// actions that would change the state, and stops the work on Cancel, Escape or closing.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/Paths.h"
#include "gui/GuiFixture.h"
#include "support/RefusedThreads.h"

namespace gleanor::test {
namespace {

// Lets the work begin file i only once the test has opened the gate that far: a slow file
// source whose pace the test sets, without any sleep.
class TGate {
public:
    // Holds the work before file `index` until the test lets it go on or it is asked to stop.
    void Wait(std::size_t index, const TWork& work) {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = index;
        changed_.notify_all();
        while (!open_ && index >= allowed_ && !work.Cancelled()) {
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    // Forgets where the work waited and that it was opened, and lets files before `count` begin.
    void Reset(std::size_t count) {
        std::lock_guard<std::mutex> lock(mutex_);
        reached_ = static_cast<std::size_t>(-1);
        allowed_ = count;
        open_ = false;
    }
    // Lets files before `count` begin.
    void Allow(std::size_t count) {
        std::lock_guard<std::mutex> lock(mutex_);
        allowed_ = count;
        changed_.notify_all();
    }
    void OpenAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // The file the work waits at, once it got there.
    bool Reached(std::size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return reached_ == index;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t allowed_ = 0;
    std::size_t reached_ = static_cast<std::size_t>(-1);
    bool open_ = false;
};

class WorkTest : public GuiTest {
protected:
    // A window with `files` labelled files below work/r scanned, a catalogue of "music" and
    // "speech" with "music" clicked, and the gate in front of every file of the work to come.
    TformGleanor& Prepare(int files) {
        TformGleanor& w = Start();
        for (int i = 0; i < files; ++i) {
            paths.push_back(work.Write(
                "r/f" + std::to_string(i) + "_labels.xml",
                "<mijnlabels><mijnlabel startrij=\"1\" eindrij=\"2\" starttijd=\"3\" "
                "eindtijd=\"4\"><naam>music</naam><tekst>t</tekst></mijnlabel></mijnlabels>"));
        }
        dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
        ui.miSelectLabelsFiles->trigger();
        WaitIdle();
        dialogs.Confirm(Kind::Open, Q(work.Write("cat.xml",
                                                 "<labels><label><naam>music</naam></label>"
                                                 "<label><naam>speech</naam></label></labels>")));
        ui.miOpenAvialable->trigger();
        emit ui.sgZoekResultaten->clicked(ui.sgZoekResultaten->model()->index(0, 3));
        w.Session().stepHook = [this](std::size_t index, const TWork& work) {
            gate.Wait(index, work);
        };
        return w;
    }

    // Lets the window's event loop run until `done` holds, or fails the test after a while.
    template <typename Condition>
    bool RunUntil(Condition done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 20000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    void TearDown() override {
        gate.OpenAll();
        GuiTest::TearDown();
    }

    TGate gate;
    std::vector<std::string> paths;
};

TEST_F(WorkTest, TheWindowAnswersAndShowsTheProgressWhileASearchRuns) {
    TformGleanor& w = Prepare(4);
    ui.btZoekLabels->click();
    ASSERT_TRUE(w.Busy());

    // The window's own timers run while the work waits at the first file.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(RunUntil([&] { return timerFired && gate.Reached(0); }));
    EXPECT_TRUE(ui.paProgress->isVisibleTo(&w));
    for (QWidget* blocked : std::initializer_list<QWidget*>{
             ui.btZoekLabels, ui.cbDoAll, ui.sgZoekResultaten, ui.btOpenLeesDir,
             ui.btOpenSchrijfDir, ui.btSelecteerBeschikbareLabels, ui.btSlaInstellingenOp}) {
        EXPECT_FALSE(blocked->isEnabled()) << blocked->objectName().toStdString();
    }
    EXPECT_FALSE(ui.miSelectLabelsFiles->isEnabled());
    EXPECT_FALSE(ui.miOpenAvialable->isEnabled());
    EXPECT_FALSE(ui.miSave->isEnabled());
    // A click that reaches the disabled button is not kept to run later.
    QTest::mouseClick(ui.btZoekLabels, Qt::LeftButton);

    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        const QString shown = QStringLiteral("Searching file %1 of 4: ").arg(i + 1) + Q(paths[i]);
        ASSERT_TRUE(RunUntil([&] { return gate.Reached(i) && ui.laProgress->text() == shown; }))
            << S(ui.laProgress->text());
        gate.Allow(i + 1);
    }
    WaitIdle();

    EXPECT_FALSE(ui.paProgress->isVisibleTo(&w));
    EXPECT_TRUE(ui.btZoekLabels->isEnabled());
    EXPECT_TRUE(ui.miSave->isEnabled());
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "4 items found");
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiFilesMetLabel);
    EXPECT_EQ(w.Session().Log().Items(), paths);  // searched once: the click was not replayed
}

TEST_F(WorkTest, CancelAndEscapeStopTheSearchBeforeTheNextFile) {
    TformGleanor& w = Prepare(5);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        const std::size_t logBefore = w.Session().Log().Count();
        gate.Reset(2);
        ui.btZoekLabels->click();
        ASSERT_TRUE(RunUntil([&] { return gate.Reached(2); }));
        if (escape) {
            QTest::keyClick(&w, Qt::Key_Escape);
        } else {
            ui.btCancel->click();
        }
        gate.Allow(5);
        WaitIdle();

        EXPECT_TRUE(dialogs.PendingErrors().isEmpty());
        EXPECT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 2);
        EXPECT_EQ(ui.laAantalGevondenFiles->text(), "2 files found (stopped after 2 of 5 files)");
        EXPECT_EQ(ui.laAantalGevondenItems->text(), "2 items found (stopped after 2 of 5 files)");
        EXPECT_FALSE(ui.miSave->isEnabled());
        EXPECT_EQ(w.Session().Log().Count(), logBefore + 3);
        EXPECT_EQ(w.Session().Log().Items().back(), "Search cancelled after 2 of 5 files");
    }
}

// The batch shows one bar over its two phases, each named; the scan shows how many labelled
// files it found so far.
TEST_F(WorkTest, TheProgressNamesThePhaseAndWhatWasFound) {
    TformGleanor& w = Prepare(3);
    const std::string out = work.MakeDir("out");
    dialogs.Confirm(Kind::Folder, Q(out));
    ui.btOpenSchrijfDir->click();
    ui.cbDoAll->setChecked(true);
    TGate labels;
    w.Session().labelHook = [&](std::size_t label, const TWork& work) { labels.Wait(label, work); };
    labels.Allow(2);
    const auto shows = [&](const std::string& text, int value) {
        return S(ui.laProgress->text()) == text && ui.pbProgress->maximum() == 1000 &&
               ui.pbProgress->value() == value;
    };

    ui.btZoekLabels->click();
    ASSERT_TRUE(RunUntil([&] {
        return gate.Reached(0) && shows("Reading files 1/2 (file 1 of 3): " + paths[0], 0);
    })) << S(ui.laProgress->text())
        << " " << ui.pbProgress->value();
    gate.Allow(2);
    ASSERT_TRUE(RunUntil([&] {
        return gate.Reached(2) && shows("Reading files 1/2 (file 3 of 3): " + paths[2], 333);
    })) << S(ui.laProgress->text())
        << " " << ui.pbProgress->value();
    gate.OpenAll();
    ASSERT_TRUE(RunUntil([&] {
        return labels.Reached(2) && shows("Writing results 2/2 (label 1 of 2): music", 500);
    })) << S(ui.laProgress->text())
        << " " << ui.pbProgress->value();
    labels.OpenAll();
    WaitIdle();

    work.Write("r/sub/x_labels.xml", "<mijnlabels/>");
    gate.Reset(1);
    dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
    ui.miSelectLabelsFiles->trigger();
    const std::string sub = work.PathOf("r/sub/");
    ASSERT_TRUE(RunUntil([&] {
        return gate.Reached(1) && S(ui.laProgress->text()) ==
                                      "Looking for labelled files in " + sub + " (3 found so far)";
    })) << S(ui.laProgress->text());
    gate.OpenAll();
    WaitIdle();
    EXPECT_EQ(w.Session().Found()->Count(), 4u);
}

TEST_F(WorkTest, ClosingDuringTheBatchStopsItAndLeavesOnlyWholePairs) {
    TformGleanor& w = Prepare(3);
    const std::string out = work.MakeDir("out");
    dialogs.Confirm(Kind::Folder, Q(out));
    ui.btOpenSchrijfDir->click();
    ui.cbDoAll->setChecked(true);
    w.show();
    gate.Allow(1);
    ui.btZoekLabels->click();
    ASSERT_TRUE(RunUntil([&] { return gate.Reached(1); }));

    EXPECT_TRUE(w.close());

    EXPECT_FALSE(w.Busy());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(out)) {
        left.push_back(item.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_EQ(w.Session().Log().Items().back(), "Batch cancelled before label music");
}

// A save whose text file cannot be made (a folder stands at its path), started and not yet
// told to have ended: the test lets no event through meanwhile.
class SaveWorkTest : public WorkTest {
protected:
    TformGleanor& StartFailingSave() {
        TformGleanor& w = Prepare(2);
        gate.OpenAll();
        ui.btZoekLabels->click();
        WaitIdle();
        target = work.PathOf("out/Results_music.xml");
        work.MakeDir("out/Results_music.csv");
        dialogs.Confirm(Kind::Save, Q(target));
        ui.miSave->trigger();
        return w;
    }

    std::string target;
};

// Closing the window while a save runs waits for the save, which cannot be stopped: Cancel and
// Escape are off meanwhile. Its error is shown in the box, what it left in the log, and the
// cursor is the user's again.
TEST_F(SaveWorkTest, ClosingDuringASaveThatFailsShowsItsError) {
    TformGleanor& w = StartFailingSave();
    w.show();
    ASSERT_TRUE(w.Busy());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(ui.btCancel->isEnabled());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_NE(S(ui.laProgress->text()), "Stopping…");

    EXPECT_TRUE(w.close());

    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(dialogs.TakeErrors(),
              QStringList{Q("Cannot create file \"" + work.PathOf("out/Results_music.csv") +
                            "\". Is a directory.")});
    EXPECT_EQ(w.Session().Log().Items().back(), "Not saved: " + target);
    EXPECT_EQ(S(ui.meRommel->toPlainText())
                  .substr(ui.meRommel->toPlainText().size() - ("Not saved: " + target).size()),
              "Not saved: " + target);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A window destroyed while the save runs has nobody to show a box to: the error goes to
// standard error.
TEST_F(SaveWorkTest, AWindowGoingDuringASaveThatFailsTellsStandardError) {
    StartFailingSave();
    testing::internal::CaptureStderr();
    Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gleanor: Cannot create file \"" +
                                                          work.PathOf("out/Results_music.csv") +
                                                          "\". Is a directory.\n");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// With no thread to be had the work runs on the window's thread; its end is shown as any other,
// the window is free again, and closing it joins no thread.
TEST_F(WorkTest, WithNoThreadToBeHadTheWorkRunsHereAndTheWindowIsFreeAgain) {
    TformGleanor& w = Prepare(3);
    gate.OpenAll();
    {
        const RefusedThreads refused;
        ui.btZoekLabels->click();
        WaitIdle();
        EXPECT_FALSE(w.Busy());
        EXPECT_EQ(ui.laAantalGevondenItems->text(), "3 items found");
        EXPECT_EQ(ui.tcData->currentWidget(), ui.tiFilesMetLabel);
        EXPECT_TRUE(ui.btZoekLabels->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        ui.cbDoAll->setChecked(true);
        dialogs.Confirm(Kind::Folder, Q(work.MakeDir("out")));
        ui.btOpenSchrijfDir->click();
        ui.btZoekLabels->click();
        w.show();
        EXPECT_TRUE(w.close());  // before its end was told
    }
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(w.Session().Log().Items().back(),
              "Saved 2 label pairs (3 hits) into " + work.PathOf("out"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace gleanor::test
