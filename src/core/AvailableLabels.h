#pragma once
// The catalogue grid: its columns and how a loaded catalogue fills it.

#include <string>
#include <vector>

#include "core/StringGrid.h"
#include "documents/XML_de_labels.h"

namespace gleanor {

// The columns of the catalogue grid, in order: "#", "Status", "Modified", "Name", "Description",
// "Proposer".
const std::vector<std::string>& CatalogueGridHeaders();

// Sets the grid's row count to the number of labels (without emptying it first) and writes per
// label, in this order, columns 0 (number), 3 (naam), 4 (beschrijving), 1 (status), 2 (datum of
// indiener) and 5 (the proposer, empty when null). A failing read stops the fill at that cell.
void FillAvailableLabels(xml::de_labels::TXMLLabelsType& labels, TStringGrid& grid);

}  // namespace gleanor
