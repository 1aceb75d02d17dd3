// Two programs saving the same pair of result files at once: the pair left is one program's,
// whole, and both say they saved.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/LabelledFiles.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "documents/PlacementLock.h"
#include "support/TestSupport.h"

extern char** environ;

namespace gleanor {
namespace {

using test::ReadFile;
using test::TempDir;

// A saver run as a process of its own.
class Saver {
public:
    explicit Saver(std::vector<std::string> args) {
        args.insert(args.begin(), GLEANOR_PAIR_SAVER_PATH);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        started_ = ::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
    }
    ~Saver() {
        if (started_ && !status_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return started_; }
    // Whether it has ended, without waiting.
    bool Ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    // Its exit status once it ended; -1 when it did not end normally.
    int Wait() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, 0) == pid_) status_ = status;
        return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
    std::optional<int> status_;
};

// Waits until `done` holds, looking often; false when it does not within half a minute. Only
// how long it waits depends on the clock, never what the test finds.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The first saver stops between its two renames, with its document in place and its text file
// not yet, as a process the system stopped or preempted there. A second saver of the same pair
// must wait for it rather than put its own pair in place meanwhile, which would end with the
// second's document beside the first's text file.
TEST(TwoSaversTest, ASecondSaverWaitsWhileTheFirstPutsItsPairInPlace) {
    TempDir dir;
    const std::string fnSave = dir.PathOf("write/Results_Music.xml");
    const std::string csv = dir.PathOf("write/Results_Music.csv");
    dir.MakeDir("write");
    const std::string paused = dir.PathOf("paused");
    const std::string resume = dir.PathOf("resume");
    const std::string waiting = dir.PathOf("waiting");
    ASSERT_EQ(::mkfifo(resume.c_str(), 0600), 0);

    Saver first({fnSave, "first", "--pause", paused, resume});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitUntil([&] { return Exists(paused) || first.Ended(); }));
    ASSERT_FALSE(first.Ended()) << "the first saver did not stop between its renames";

    Saver second({fnSave, "second", "--note-wait", waiting});
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(WaitUntil([&] { return Exists(waiting) || second.Ended(); }));
    EXPECT_TRUE(Exists(waiting)) << "the second saver did not wait for the first";

    const int fd = ::open(resume.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);

    // The second saver put its pair in place last, both files of it.
    EXPECT_NE(ReadFile(fnSave).find("<naam>second</naam>"), std::string::npos) << ReadFile(fnSave);
    EXPECT_NE(ReadFile(csv).find("op: second\r\n"), std::string::npos) << ReadFile(csv);
    // Nothing is left behind: neither temporaries nor the lock file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.PathOf("write"))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Results_Music.csv", "Results_Music.xml"}));
}

// A saver that holds the folder far longer than a save takes (it was stopped) does not keep the
// next one waiting for ever: that one gives up, names the folder, and replaces nothing.
TEST(TwoSaversTest, AFolderHeldTooLongIsGivenUpWithoutReplacingAnything) {
    TempDir dir;
    const std::string fnSave = dir.Write("Results_Music.xml", "old document");
    const std::string csv = dir.Write("Results_Music.csv", "old text");
    const std::string lockFile = dir.Write(xml::kPlacementLockName, "");
    const int holder = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    xml::internal::placementLockPatience = std::chrono::milliseconds(50);
    std::string fnExcel = "before";
    TLines log;
    try {
        SaveResults(fnSave, "Music", test::ResultsGrid(test::kResultsRows), test::kResultsDatum,
                    fnExcel, log);
        ADD_FAILURE() << "no error";
    } catch (const XmlSaveError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Another program has been saving into this folder for too long; try again once "
                  "it is done (it holds the file .gleanor-saving.lock)");
        EXPECT_EQ(e.file(), dir.Path());
    }
    xml::internal::placementLockPatience = std::chrono::seconds(30);
    ::close(holder);
    EXPECT_EQ(ReadFile(fnSave), "old document");
    EXPECT_EQ(ReadFile(csv), "old text");
    EXPECT_EQ(fnExcel, "before");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{xml::kPlacementLockName, "Results_Music.csv",
                                               "Results_Music.xml"}));
}

// Where the folder cannot have the lock, the pair is saved without it rather than not at all.
TEST(TwoSaversTest, AFolderThatCannotHaveTheLockIsSavedIntoAllTheSame) {
    TempDir dir;
    dir.MakeDir(xml::kPlacementLockName);  // no lock file can be made there
    std::string fnExcel;
    TLines log;
    SaveResults(dir.PathOf("Results_Music.xml"), "Music", test::ResultsGrid(test::kResultsRows),
                test::kResultsDatum, fnExcel, log);
    EXPECT_EQ(ReadFile(dir.PathOf("Results_Music.xml")),
              ReadFile(test::DataPath("export_rows/expected.xml")));
    EXPECT_EQ(ReadFile(fnExcel), ReadFile(test::DataPath("export_rows/expected.csv")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf(xml::kPlacementLockName)));
}

}  // namespace
}  // namespace gleanor
