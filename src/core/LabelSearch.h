#pragma once
// The single-label search: every labelled file of the found-files list, every entry whose name
// equals the search word under the label-name comparison, one results-grid row per hit.

#include <cstdint>
#include <string>

#include "core/FoundFiles.h"
#include "core/StringGrid.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

// Counts of one search: hits (rows added) and files with at least one hit.
struct TSearchCounts {
    std::int32_t files = 0;
    std::int32_t hits = 0;
};

// The columns of the results grid, in order.
const std::vector<std::string>& ResultsGridHeaders();

// "<n> files found" and "<n> items found".
std::string FilesFoundText(std::int32_t files);
std::string ItemsFoundText(std::int32_t hits);

// Empties `results`, then for each file in list order appends its path to `log` (before
// loading), loads it into `mijnLabels` and appends a row per matching entry: number (position
// + 1), path, naam, startrij, eindrij, starttijd, eindtijd, tekst. An error ends the search at
// once, leaving the rows and cells written so far.
TSearchCounts SearchLabel(const std::string& zoekwoord, const TFoundFiles& files,
                          TStringGrid& results, TLines& log,
                          xml::mijn_labels::IXMLMijnlabelsType& mijnLabels);

}  // namespace gleanor
