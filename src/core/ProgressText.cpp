/*
 * Turns a progress snapshot into a line of text and a share in permille, choosing both by the kind
 * of job. The text counts the file at hand while the share counts finished ones, so file 1 of 4 is
 * shown with a share of 0.
 */
#include "core/ProgressText.h"

namespace gleanor {

const char* const kStoppingText = "Stopping\u2026";

namespace {

constexpr int kWhole = 1000;

// Multiplies before dividing, since done / total alone would be 0 until the end; the result is
// rounded down, so 1 of 3 gives 333. A total of 0 gives 0 rather than a division by zero.
int Share(std::size_t done, std::size_t total) {
    return total ? static_cast<int>(done * kWhole / total) : 0;
}

// The step under way, counted from 1, until every step is done.
std::size_t AtStep(std::size_t done, std::size_t total) { return done + (done < total ? 1 : 0); }

std::string Skipped(std::size_t skipped) {
    return skipped ? ", " + std::to_string(skipped) + " skipped" : std::string();
}

}  // namespace

TProgressText ProgressText(TJob::TKind kind, const TProgressSnapshot& p) {
    switch (kind) {
        case TJob::TKind::Scan:
            return {"Looking for labelled files in " + p.current + " (" + std::to_string(p.found) +
                        " found so far)",
                    -1};
        case TJob::TKind::Batch:
            // No labels yet means the reading phase, whose share is halved to stay within 0 to
            // 500.
            if (p.labels == 0) {
                return {"Reading files 1/2 (file " + std::to_string(AtStep(p.done, p.total)) +
                            " of " + std::to_string(p.total) + Skipped(p.skipped) +
                            "): " + p.current,
                        Share(p.done, p.total) / 2};
            }
            // The label at hand is not finished, so one fewer counts: label 3 of 4 gives 500 + 500
            // / 2 = 750.
            return {"Writing results 2/2 (label " + std::to_string(p.label) + " of " +
                        std::to_string(p.labels) + Skipped(p.skipped) + "): " + p.current,
                    kWhole / 2 + Share(p.label - 1, p.labels) / 2};
        case TJob::TKind::Save:
            return {"Saving the results", -1};
        case TJob::TKind::Arrange:
            return {"Sorting and filtering the results", -1};
        case TJob::TKind::Overview:
            return {"Reading file " + std::to_string(AtStep(p.done, p.total)) + " of " +
                        std::to_string(p.total) + Skipped(p.skipped) + ": " + p.current,
                    Share(p.done, p.total)};
        case TJob::TKind::Labelling:
            return {"Checking file " + std::to_string(AtStep(p.done, p.total)) + " of " +
                        std::to_string(p.total) + ": " + p.current,
                    Share(p.done, p.total)};
        case TJob::TKind::Search:
            break;
    }
    return {"Searching file " + std::to_string(AtStep(p.done, p.total)) + " of " +
                std::to_string(p.total) + Skipped(p.skipped) + ": " + p.current,
            Share(p.done, p.total)};
}

}  // namespace gleanor
