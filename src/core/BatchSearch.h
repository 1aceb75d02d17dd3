#pragma once
// The search over all catalogue labels: each catalogue row's name in turn is searched and its
// results are saved into the write directory.

#include <string>

#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/StringGrid.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

// The window state the batch reads and writes; it is left as the batch leaves it, also when an
// error ends the batch part-way.
struct TBatchState {
    std::string zoekwoord;       // the label being processed; the last one afterwards
    std::string fnSave;          // results document path of the label being saved
    std::string fnExcel;         // text-file path of the last save
    std::string filesFoundText;  // texts of the two count labels
    std::string itemsFoundText;
    xml::mijn_labels::IXMLMijnlabelsType mijnLabels;  // the labelled file loaded last
};

// Clears `log`, then for every row of `catalogue` (column 3, "Name") searches the found files
// into `results`, sets the count texts and saves Results_<label>.xml and its text file into
// `schrijfDir`, logging the text-file and document paths. An error ends the batch at that point.
// Each labelled file is parsed once for the whole batch; the outcome is that of searching every
// file anew for every label.
void SearchAllLabels(const TStringGrid& catalogue, const TFoundFiles& files,
                     const std::string& schrijfDir, const std::string& datum, TStringGrid& results,
                     TLines& log, TBatchState& state);

}  // namespace gleanor
