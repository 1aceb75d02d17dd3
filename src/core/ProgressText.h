#pragma once
// How far a job got, in the words every front end shows: the window's progress row and the
// command line's progress line say the same things the same way.

#include <string>

#include "core/Session.h"
#include "core/Work.h"

namespace gleanor {

// What to show of a job's progress at one moment.
struct TProgressText {
    std::string text;   // "Searching file 3 of 10: <path>"; paths as their bytes
    int permille = -1;  // share of the whole job done, 0 to 1000; -1 when the amount is not known
};

// The progress of a job of `kind` as the snapshot `p` of its work tells it: the scan counts the
// labelled files found in the folder at hand; the batch goes over its two phases, reading the
// files (first half) and writing the labels (second half); a search counts files; a save has no
// amount to show.
TProgressText ProgressText(TJob::TKind kind, const TProgressSnapshot& p);

// Shown once a stop was asked for, until the work ends.
extern const char* const kStoppingText;

}  // namespace gleanor
