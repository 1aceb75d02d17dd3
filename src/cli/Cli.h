#pragma once
// The command-line front end: the scan, the single search and the batch over the same session as
// the window, without a display. Its results are the window's, byte for byte.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Work.h"

namespace gleanor::cli {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kFindings = 3;       // check: findings at or above the --fail-on severity
constexpr int kSkipped = 4;        // done, but labelled files that could not be read were skipped
constexpr int kInterrupted = 130;  // SIGINT
constexpr int kTerminated = 143;   // SIGTERM

// Where a run writes, and whether standard error is a terminal (a progress line is shown there
// only then) and how wide.
struct TCliIo {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    // Called before every file of the work, on the thread that runs it: lets a test stop or slow
    // the work at a chosen file (for instance by raising a signal).
    std::function<void(std::size_t index, const TWork& work)> stepHook;
    // The same before each label the batch saves (counted from 1).
    std::function<void(std::size_t label)> labelHook;
    // Called at named points of a run, on the thread that runs it: "<job> <n>" before file n of
    // a job (folder n for the scan), counted from 0, the job being "scan", "search" or "batch";
    // "label <n>" before the batch saves label n, counted from 1; "save" before the search's
    // results are saved, "saved" after; "output" before the scan's results are written out, and
    // before the search that writes its results out as it reads the files.
    std::function<void(const std::string& point)> pointHook;
    std::size_t errColumns = 80;  // of the terminal
};

// Runs the command `args` (the arguments after the program's name) and returns the exit status.
// SIGINT and SIGTERM stop the work cleanly while it runs.
int RunCli(const std::vector<std::string>& args, TCliIo& io);

// Makes a run stop at `point` (one of TCliIo::pointHook's), say "gleanor-cli: held at <point>"
// on standard error and wait there for SIGINT or SIGTERM: for tests of stopping the program,
// which send it the signal.
void HoldAt(const std::string& point, TCliIo& io);

}  // namespace gleanor::cli
