/*
 * Keeps one line of a terminal up to date with the state of the work, from a thread of its own.
 * The constructor starts that thread if the line is to be shown; Run wakes about ten times a
 * second, takes a snapshot and has ProgressLineText fit it to the width. Nothing is drawn before
 * SetKind is called. The destructor stops the thread and clears the line; mutex_ guards done_ and
 * kind_.
 */
#include "cli/ProgressLine.h"

#include <cstdio>
#include <vector>

namespace gleanor::cli {

namespace {

constexpr std::size_t kBar = 20;  // characters between the brackets

// Where each character of `text` begins (a UTF-8 sequence counts as one character).
std::vector<std::size_t> CharacterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx and start no character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    return starts;
}

}  // namespace

std::string ProgressLineText(const TProgressText& progress, const std::string& current,
                             long long seconds, std::size_t columns) {
    std::string bar;
    if (progress.permille >= 0) {
        // Needs a permille of at most 1000, or the count of dots would wrap around. 730 gives 14
        // marks and 6 dots.
        const std::size_t filled = static_cast<std::size_t>(progress.permille) * kBar / 1000;
        bar = "[" + std::string(filled, '#') + std::string(kBar - filled, '.') + "] ";
    }
    char time[32];
    std::snprintf(time, sizeof time, "  %lld:%02lld", seconds / 60, seconds % 60);
    const std::size_t fixed = bar.size() + std::char_traits<char>::length(time);
    // Bar and time are never shortened: at 79 columns, 23 for the bar and 6 for "  0:05" leave 50.
    const std::size_t room = columns > fixed ? columns - fixed : 0;

    std::string text = progress.text;
    std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t at = current.empty() ? std::string::npos : text.rfind(current);
    if (starts.size() > room && at != std::string::npos) {
        // The path gives up its start first: "…" and as much of its end as there is room for.
        const std::vector<std::size_t> inPath = CharacterStarts(current);
        const std::size_t over = starts.size() - room;
        if (inPath.size() > over + 1) {
            // With 60 characters, room for 50 and a path of 40, 29 are kept; with the ellipsis
            // that makes 50.
            const std::size_t kept = inPath.size() - over - 1;
            text = text.substr(0, at) + "\u2026" + current.substr(inPath[inPath.size() - kept]) +
                   text.substr(at + current.size());
            starts = CharacterStarts(text);
        }
    }
    if (starts.size() > room) {
        // A third of the room for the start, the rest for the end, "…" between.
        const std::string whole = text;
        text.clear();
        if (room > 0) {
            const std::size_t head = (room - 1) / 3;
            const std::size_t tail = room - 1 - head;
            text = whole.substr(0, starts[head]) + "\u2026";
            // When room is 1 the tail is 0, and the index would lie past the end of starts.
            if (tail) text += whole.substr(starts[starts.size() - tail]);
        }
    }
    return bar + text + time;
}

// `work` and `err` are held by reference and must outlive this object.
TProgressLine::TProgressLine(std::ostream& err, const TWork& work, bool show, std::size_t columns)
    : err_(err), work_(work), columns_(columns > 1 ? columns : 80) {
    if (!show) return;
    start_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { Run(); });
}

TProgressLine::~TProgressLine() {
    if (!thread_.joinable()) return;
    {
        // Setting done_ under the lock keeps Run from missing the wake-up; releasing it before the
        // join lets Run finish.
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    thread_.join();
    err_ << "\r\033[K" << std::flush;
}

void TProgressLine::SetKind(TJob::TKind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    kind_ = kind;
}

void TProgressLine::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The lock is released while waiting but held while drawing, so SetKind may wait for a redraw.
    while (!changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
        if (!kind_) continue;
        const TProgressSnapshot snapshot = work_.Snapshot();
        const TProgressText progress =
            work_.Cancelled() ? TProgressText{kStoppingText, -1} : ProgressText(*kind_, snapshot);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - start_)
                                 .count();
        // The last column stays free: a terminal that wraps there would break the redraw.
        err_ << '\r' << ProgressLineText(progress, snapshot.current, seconds, columns_ - 1)
             << "\033[K" << std::flush;
    }
}

}  // namespace gleanor::cli
