#pragma once
// What a check of the labelling reports: its summary line, and its findings as a tab-separated
// report file, as text lines for a terminal and as JSON.

#include <cstddef>
#include <ostream>
#include <string>

#include "core/CheckFindings.h"

namespace gleanor {

// How a check went, besides its findings.
struct TCheckRun {
    std::size_t files = 0;    // labelled files to check
    std::size_t checked = 0;  // labelled files checked
    bool completed = true;    // false when stopped part-way
    bool catalogue = true;    // whether there was a catalogue to compare with
};

// "1,204 findings in 311 files: 97 errors, 1,090 warnings, 17 notes", preceded by "Check
// cancelled after <k> of <n> files; " when stopped, and followed by "; catalogue checks skipped
// (no catalogue loaded)" without a catalogue.
std::string CheckSummary(const TCheckFindings& findings, const TCheckRun& run);

// Writes the findings as the results text file is written: UTF-8 with a byte-order mark, a
// header line and a line per finding (the cells as TCheckFindings::Cell gives them, tab-separated,
// each line ended by CR LF), a cell holding a tab, CR, LF or double quote in double quotes with
// inner ones doubled. The file replaces an old one only once it is whole and on disk; a failure
// raises FileCreateError "Cannot create file "<absolute path>". <reason>" and leaves the old file.
void SaveCheckReport(const std::string& path, const TCheckFindings& findings);

// A line per finding, "<file>:<line>: <severity>: <kind>: <detail>" (", entry <n>" after the
// file when there is no line; " (label “x”)" and "; did you mean “y”?" when known), then the
// summary line.
void WriteCheckText(std::ostream& out, const TCheckFindings& findings, const TCheckRun& run);

// One JSON object: "summary" {"text", "files", "checked", "completed", "catalogue", "findings",
// "errors", "warnings", "notes", "filesWithFindings"} and "findings", an array of objects with
// "severity", "kind", "label", "file", "entry", "line", "detail" and "suggestion" (null where a
// finding has none; texts as UTF-8, invalid bytes of a path as U+FFFD).
void WriteCheckJson(std::ostream& out, const TCheckFindings& findings, const TCheckRun& run);

}  // namespace gleanor
