#pragma once
// The single-label search: every labelled file of the found-files list, every entry whose name
// equals the search word under the label-name comparison, one results-grid row per hit.

#include <cstdint>
#include <memory>
#include <string>

#include "core/FoundFiles.h"
#include "core/ResultsGrid.h"
#include "core/StringGrid.h"
#include "core/Work.h"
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

// The counts of the rows a grid holds: its rows, and the files they lie in.
TSearchCounts CountRows(const TResultsGrid& results);

// Empties `results` (its rows refer to `files` from now on), then for each file in list order
// appends its path to `log` (when given; before loading), loads it into `mijnLabels` and appends
// a row per matching entry: naam, startrij, eindrij, starttijd, eindtijd, tekst. An error ends
// the search at once, leaving the rows and cells written so far, and names the file it concerns.
// `work`, when given, hears of each file before it is begun, and a stop asked for raises
// TCancelled with the rows found so far kept: before the next file, within the reading of a
// large one, or part-way through its entries.
TSearchCounts SearchLabel(const std::string& zoekwoord,
                          const std::shared_ptr<const TFoundFiles>& files, TResultsGrid& results,
                          TLines* log, xml::mijn_labels::IXMLMijnlabelsType& mijnLabels,
                          TWork* work = nullptr);

}  // namespace gleanor
