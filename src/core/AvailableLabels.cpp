/*
 * Turns a loaded catalogue into grid text, one row per label in list order, the column numbers
 * matching positions in the header list.
 */
#include "core/AvailableLabels.h"

namespace gleanor {

const std::vector<std::string>& CatalogueGridHeaders() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> headers{"#",    "Status",      "Modified",
                                                  "Name", "Description", "Proposer"};
    return headers;
}

void FillAvailableLabels(xml::de_labels::TXMLLabelsType& labels, TStringGrid& grid) {
    const auto list = labels.Label();
    const int n = list->Count();
    grid.SetRowCount(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        const auto label = list->Items(r);
        const auto row = static_cast<std::size_t>(r);
        grid.SetCell(0, row, std::to_string(r + 1));
        grid.SetCell(3, row, label->Naam());
        grid.SetCell(4, row, label->Beschrijving());
        // Read after name and description: if this throws, the row already has columns 0, 3 and 4,
        // while 1, 2 and 5 are not written.
        grid.SetCell(1, row, label->Status());
        const auto indiener = label->Indiener();
        grid.SetCell(2, row, indiener->Datum());
        grid.SetCell(5, row, indiener->NodeValue().value_or(std::string()));
    }
}

}  // namespace gleanor
