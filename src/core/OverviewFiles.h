#pragma once
// The overview as text: its table's cells, the line above the table, and the forms it is saved
// and printed in (a tab-separated table, a label x file matrix, plain text, JSON).

#include <cstddef>
#include <string>
#include <vector>

#include "core/Overview.h"

namespace gleanor {

// The columns of the overview table, in order.
enum class TOverviewColumn {
    Label,
    InCatalogue,
    Hits,
    Files,
    Share,
    Timed,
    TotalDuration,
    MeanDuration,
};
constexpr int kOverviewColumns = 8;

// The headers of the table's columns: "Label", "In catalogue", "Hits", "Files with hits",
// "Share of files", "Timed entries", "Total duration", "Mean duration".
const std::vector<std::string>& OverviewHeaders();

// The text of a cell of label `row`: numbers in plain decimal, the share of files as a percentage
// with one decimal ("12.5%"), the catalogue column as the status or "not in catalogue" (or "in
// catalogue" for a listed label without a status), the durations "" when no entry of the label
// has usable times and the mean with one decimal.
std::string OverviewCell(const TOverview& overview, std::size_t row, TOverviewColumn column);

// An integer of any size in decimal.
std::string DecimalOf(__int128 number);

// The line above the table: "<n> files, <n> entries, <n> labels, <n> files without any entry",
// then ", <n> files could not be read" when some could not, then "; <n> of <n> entries have usable
// times". Labels are those found in the files.
std::string OverviewSummary(const TOverview& overview);

// The table as tab-separated lines, a header line first, each cell as the results text file
// writes it. `file` gives the results text file's form (a byte-order mark, CR LF after every
// line); otherwise lines end in LF and there is no mark.
std::string OverviewTsv(const TOverview& overview, bool file);

// The summary and the table in aligned columns, for a terminal.
std::string OverviewText(const TOverview& overview);

// The overview as one JSON object: "files", "entries", "labels" (found in the files),
// "filesWithoutEntry", "unreadable", "timedEntries", and "rows", one object per label with
// "label", "inCatalogue", "status", "hits", "files", "share" (a fraction), "timed",
// "totalDuration" and "meanDuration" (null without usable times).
std::string OverviewJson(const TOverview& overview);

// The matrix path that goes with an overview saved at `path`: its name with "_matrix" before the
// extension ("x/overview.tsv" gives "x/overview_matrix.tsv").
std::string MatrixPathFor(const std::string& path);

// Writes the label x file matrix at `path`, whole or not at all: a header line "File" and the
// labels, then one line per file read with its path (as the window shows it) and the count of
// each label; the results text file's conventions. `paths` is the list the pass read. Errors are
// FileCreateError "Cannot create file "<absolute path>". <reason>".
void SaveOverviewMatrix(const std::string& path, const TOverview& overview,
                        const std::vector<std::string>& paths);

// Writes the table (OverviewTsv's file form) at `path` and the matrix at `matrixPath`. Both are
// on disk before either replaces its old file, so that a failure leaves both old files as they
// were; errors as SaveOverviewMatrix's.
void SaveOverview(const std::string& path, const std::string& matrixPath, const TOverview& overview,
                  const std::vector<std::string>& paths);

}  // namespace gleanor
