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
constexpr int kSkipped = 4;        // done, but labelled files that could not be read were skipped
constexpr int kInterrupted = 130;  // SIGINT
constexpr int kTerminated = 143;   // SIGTERM

// Where a run writes, and whether standard error is a terminal (a progress line is shown there
// only then).
struct TCliIo {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    // Called before every file of the work, on the thread that runs it: lets a test stop or slow
    // the work at a chosen file (for instance by raising a signal).
    std::function<void(std::size_t index, const TWork& work)> stepHook;
    // The same before each label the batch saves (counted from 1).
    std::function<void(std::size_t label)> labelHook;
};

// Runs the command `args` (the arguments after the program's name) and returns the exit status.
// SIGINT and SIGTERM stop the work cleanly while it runs.
int RunCli(const std::vector<std::string>& args, TCliIo& io);

}  // namespace gleanor::cli
