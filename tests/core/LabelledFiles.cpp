/*
 * Builds the XML text of small labelled files, and fills and reads back the two kinds of grid the
 * tests compare. Values are escaped once, when an element or the file's header is written;
 * finished elements are then joined as they are, so a test can mix in malformed or unusual ones.
 * Grids are turned into plain rows of strings, which lets one comparison serve both kinds.
 */
#include "core/LabelledFiles.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "core/LabelSearch.h"

namespace gleanor::test {

// Works character by character in one pass, so the ampersands it adds are not escaped again.
// Apostrophes stay as they are, so attribute values must stand in double quotes.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Entry(const std::string& naam, const std::string& startrij, const std::string& eindrij,
                  const std::string& starttijd, const std::string& eindtijd,
                  const std::string& tekst) {
    // The times are written before the rows, the reverse of the parameter order.
    return "<mijnlabel starttijd=\"" + XmlEscaped(starttijd) + "\" eindtijd=\"" +
           XmlEscaped(eindtijd) + "\" startrij=\"" + XmlEscaped(startrij) + "\" eindrij=\"" +
           XmlEscaped(eindrij) + "\">\n  <naam>" + XmlEscaped(naam) +
           "</naam>\n  <beschrijving>segment</beschrijving>\n  <tekst>" + XmlEscaped(tekst) +
           "</tekst>\n  <datum>01-02-2024</datum>\n</mijnlabel>\n";
}

const std::string kResultsDatum = "05-03-2025";

const std::vector<std::vector<std::string>> kResultsRows = {
    {"1", "/data/a_labels.xml", "Music", "3", "7", "1500", "2500", "Hello world"},
    {"1", "/data/a_labels.xml", "music", "-3", "-1", "-1500", " 20", "tab\tinside"},
    {"4", "/data/d\xC3\xA9j\xC3\xA0_labels.xml", "MUSIC", "0", "12", "$FF", "5000000000",
     "a < b & \"c\" > d"},
    {"4", "/data/x\x01y\xE9_labels.xml", "Music", "5", "6", "7", "8",
     "line one\r\nline \"two\"\rend"},
};

std::string LabelledFile(const std::string& datum, const std::vector<std::string>& entries) {
    // aantal is the number of strings passed in, so it is right only if each string holds exactly
    // one element.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mijnlabels aantal=\"" +
                      std::to_string(entries.size()) + "\" datum=\"" + XmlEscaped(datum) +
                      "\">\n<algemeen><bewerker>tester</bewerker></algemeen>\n";
    for (const auto& entry : entries) xml += entry;
    return xml + "</mijnlabels>\n";
}

std::vector<std::vector<std::string>> GridRows(const TStringGrid& grid) {
    std::vector<std::vector<std::string>> rows(grid.RowCount());
    for (std::size_t r = 0; r < grid.RowCount(); ++r) {
        for (std::size_t c = 0; c < grid.ColCount(); ++c) rows[r].push_back(grid.Cell(c, r));
    }
    return rows;
}

std::vector<std::vector<std::string>> GridRows(const TResultsGrid& grid) {
    std::vector<std::vector<std::string>> rows(grid.RowCount());
    for (std::size_t r = 0; r < grid.RowCount(); ++r) {
        for (std::size_t c = 0; c < grid.ColCount(); ++c) rows[r].push_back(grid.CellText(c, r));
    }
    return rows;
}

TStringGrid ResultsGrid(const std::vector<std::vector<std::string>>& rows) {
    TStringGrid grid(ResultsGridHeaders(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Row 0 is the first data row; the headers are passed separately. Cells take the column
        // first.
        for (std::size_t c = 0; c < rows[r].size(); ++c) grid.SetCell(c, r, rows[r][c]);
    }
    return grid;
}

TResultsGrid HitsGrid(const LabelCollator& collator, const std::vector<std::string>& paths,
                      const std::vector<THit>& hits) {
    auto files = std::make_shared<TFoundFiles>(collator);
    files->AddAll(paths);
    TResultsGrid grid;
    // The list must be set before rows are added, because each row refers to its file by position
    // in that list.
    grid.Reset(files);
    for (const THit& hit : hits) {
        const auto& items = files->Items();
        // hit.path counts in the paths as given, while the grid needs the place in the list, which
        // may be ordered differently. The path must therefore be in the list; an index beyond
        // paths throws.
        const auto file = std::find(items.begin(), items.end(), paths.at(hit.path)) - items.begin();
        // The views point into the hit's own strings, which outlive the AddRow call. A hit may
        // hold at most kValues values; with fewer, the count passed on tells the grid where the
        // row stops.
        std::string_view values[TResultsGrid::kValues];
        for (std::size_t v = 0; v < hit.values.size(); ++v) values[v] = hit.values[v];
        grid.AddRow(static_cast<std::uint32_t>(file), values, static_cast<int>(hit.values.size()));
    }
    return grid;
}

}  // namespace gleanor::test
