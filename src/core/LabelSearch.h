#pragma once
// The single-label search: every labelled file of the found-files list, every entry whose name
// equals the search word under the label-name comparison, one results-grid row per hit.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelMatcher.h"
#include "core/ResultsGrid.h"
#include "core/StringGrid.h"
#include "core/Work.h"
#include "documents/Errors.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

// Entries of one file worked on between two looks at a stop asked for.
constexpr std::size_t kEntriesBetweenStops = 16384;

// Counts of one search: hits (rows added) and files with at least one hit.
struct TSearchCounts {
    std::int32_t files = 0;
    std::int32_t hits = 0;
};

// "<n> files found" and "<n> items found".
std::string FilesFoundText(std::int32_t files);
std::string ItemsFoundText(std::int32_t hits);
// A count text that says which label it counts: `text` and " for "<label>"".
std::string ForLabel(const std::string& text, const std::string& label);
// A count text of a search stopped part-way: `text` and " (stopped after <k> of <n> files)".
std::string StoppedAfter(const std::string& text, std::size_t searched, std::size_t files);
// The number with "," between groups of three digits: "1,234,567".
std::string GroupedNumber(std::uint64_t number);

// The counts of the rows a grid holds: its rows, and the files they lie in.
TSearchCounts CountRows(const TResultsGrid& results);

// A labelled file that a search could not read and passed over, as the user chose.
struct TSkippedFile {
    std::string path;    // as its exact bytes
    std::string reason;  // the error's message on one line
};

// The error's message (and where in the file it lies) on one line, for a skipped file.
std::string SkipReason(const Error& error);
// "Skipped: <path>: <reason>", the log's line for a skipped file.
std::string SkippedLine(const TSkippedFile& skipped);
// "<n> labelled files could not be read and were skipped:" (n counting each path once), then
// each skipped file and its reason on a line of its own, at most `listed` of them, and a line
// saying how many more the log holds when there are more.
std::string SkippedReport(const std::vector<TSkippedFile>& skipped,
                          std::size_t listed = static_cast<std::size_t>(-1));

// Whether a label name equals the search word under the label-name comparison, as the single
// search asks it of every entry. A name in plain ASCII that differs from the word only in the case
// of ASCII letters is known equal at once where the comparison ignores that case (checked for
// every letter and for the word itself: not so under a Turkish collation, where I and i differ);
// otherwise the collator is asked once per distinct name.
class TSearchWordMatch {
public:
    TSearchWordMatch(const LabelCollator& collator, std::string zoekwoord);
    bool operator()(std::string_view naam);

private:
    const LabelCollator& collator_;
    const std::string zoekwoord_;
    bool asciiCaseIgnored_ = false;
    std::deque<std::string> seen_;  // the distinct names met, where the keys of matches_ point
    std::unordered_map<std::string_view, bool> matches_;
};

// Takes the rows of a search file by file, as each file is searched whole, so that the search
// holds no more than a file's rows (gleanor-cli search writes them out as they come).
class TRowSink {
public:
    virtual ~TRowSink() = default;
    // `rows` holds the rows of one file, in order; they are dropped once this returns.
    virtual void FileRows(const TResultsGrid& rows) = 0;
};

struct TIndexUse;
// Where a search keeps the label index of its read folder (see core/LabelIndex.h), and where it
// says how it used it.
struct TIndexPlace {
    std::string indexFile;   // IndexFileOf(readFolder)
    std::string readFolder;  // the folder the files were found in
    TIndexUse* use = nullptr;
};

// Empties `results` (its rows refer to `files` from now on), then for each file in list order
// appends its path to `log` (when given; before loading), loads it into `mijnLabels` and appends
// a row per matching entry: naam, startrij, eindrij, starttijd, eindtijd, tekst. An error ends
// the search at once, leaving the rows and cells written so far, and names the file it concerns.
// `work`, when given, hears of each file before it is begun, and a stop asked for raises
// TCancelled with the rows found so far kept: before the next file, within the reading of a
// large one, or part-way through its entries. With `skipped` given, a file that cannot be loaded
// or read is passed over instead: its rows are dropped, it is added to `skipped` and its
// SkippedLine() to `log`, and the search goes on, so that the rows are those of a list without
// that file. With `sink` given, each file's rows go to it once the file is searched whole (a
// file that fails or is skipped gives none) and `results` keeps none of them: an error then
// leaves `results` empty, the rows of the files before it in the sink. With `index`, each file
// unchanged since the index recorded it is taken from the index and the others are read anew
// (with the same rows, counts, log, errors and skips), and the index is brought up to date after
// the search; `mijnLabels` then holds the file read anew last.
TSearchCounts SearchLabel(const std::string& zoekwoord,
                          const std::shared_ptr<const TFoundFiles>& files, TResultsGrid& results,
                          TLines* log, xml::mijn_labels::IXMLMijnlabelsType& mijnLabels,
                          TWork* work = nullptr, std::vector<TSkippedFile>* skipped = nullptr,
                          TRowSink* sink = nullptr, const TIndexPlace* index = nullptr);

// The same search for every entry whose name `matcher` accepts (several labels or a pattern), in
// one pass over the files, with the same rows, counts, log, stops and skips. A matcher of one
// label runs SearchLabel() for it. The matcher is used on the calling thread only.
TSearchCounts SearchLabels(TLabelMatcher& matcher, const std::shared_ptr<const TFoundFiles>& files,
                           TResultsGrid& results, TLines* log,
                           xml::mijn_labels::IXMLMijnlabelsType& mijnLabels, TWork* work = nullptr,
                           std::vector<TSkippedFile>* skipped = nullptr, TRowSink* sink = nullptr,
                           const TIndexPlace* index = nullptr);

}  // namespace gleanor
