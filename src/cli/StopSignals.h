#pragma once
// Stopping the command line on SIGINT or SIGTERM: the signal asks the running work to stop, as
// the window's Cancel does, and the program ends with 128 + the signal's number.

#include "core/Work.h"

namespace gleanor::cli {

// Catches SIGINT and SIGTERM for as long as it lives (one at a time): either asks `work` to stop.
class TStopSignals {
public:
    explicit TStopSignals(TWork& work);
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // True once SIGINT or SIGTERM came while it lives (any thread).
    static bool Stopped();
    // The exit status for a stop: 130 for SIGINT, 143 for SIGTERM.
    static int Status();
};

// Waits until SIGINT or SIGTERM comes, or returns at once if one came already, while a
// TStopSignals lives: for tests, which hold a run at a chosen point and stop it there.
void WaitForStopSignal();

}  // namespace gleanor::cli
