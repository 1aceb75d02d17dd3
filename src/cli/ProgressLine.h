#pragma once
// The command line's progress display: one line on standard error, redrawn a few times a
// second, in the window's words (ProgressText).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "core/ProgressText.h"
#include "core/Session.h"
#include "core/Work.h"

namespace gleanor::cli {

// The line shown for `progress` after `seconds`, at most `columns` characters wide: a bar when
// the amount is known, the text, the time taken. A text too long loses the start of `current`
// (the path it names) to "…", so that what is done and the file's name stay; where that is not
// enough, the text's middle.
std::string ProgressLineText(const TProgressText& progress, const std::string& current,
                             long long seconds, std::size_t columns);

// Draws the progress of `work` while it lives, when `show` is set; clears the line at the end.
class TProgressLine {
public:
    TProgressLine(std::ostream& err, const TWork& work, bool show, std::size_t columns);
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // The kind of job whose progress is shown from now on.
    void SetKind(TJob::TKind kind);

private:
    void Run();

    std::ostream& err_;
    const TWork& work_;
    const std::size_t columns_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<TJob::TKind> kind_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace gleanor::cli
