#pragma once
// Small labelled files and grids for the search and export tests.

#include <string>
#include <vector>

#include "core/ResultsGrid.h"
#include "core/StringGrid.h"

namespace gleanor::test {

// Text escaped for XML character data and attribute values.
std::string XmlEscaped(const std::string& text);

// One `mijnlabel` element holding `naam` and `tekst`, with its four attributes.
std::string Entry(const std::string& naam, const std::string& startrij, const std::string& eindrij,
                  const std::string& starttijd, const std::string& eindtijd,
                  const std::string& tekst);

// A labelled file holding these `mijnlabel` elements (raw XML); `datum` tells files apart.
std::string LabelledFile(const std::string& datum, const std::vector<std::string>& entries);

// Every cell of a grid, row by row, as shown.
std::vector<std::vector<std::string>> GridRows(const TStringGrid& grid);
std::vector<std::vector<std::string>> GridRows(const TResultsGrid& grid);

// The date the export tests write into results documents.
extern const std::string kResultsDatum;

// Four hits of "Music" for the export tests: negative rows and times, a time with a leading
// blank, hexadecimal and 64-bit times, a tab inside the text, characters XML escapes, a
// non-ASCII path, line breaks and quotes in the text, and a path holding a control character
// and an invalid byte.
extern const std::vector<std::vector<std::string>> kResultsRows;

// A results grid holding these rows (eight cells each).
TStringGrid ResultsGrid(const std::vector<std::vector<std::string>>& rows);

// One row of a search's results: the labelled file's place in the paths given to HitsGrid, and
// the entry's values (naam, startrij, eindrij, starttijd, eindtijd, tekst); fewer values for a
// row whose reading stopped part-way.
struct THit {
    std::size_t path;
    std::vector<std::string> values;
};

// A results grid as a search over `paths` (listed under `collator`) leaves it with these hits.
TResultsGrid HitsGrid(const LabelCollator& collator, const std::vector<std::string>& paths,
                      const std::vector<THit>& hits);

}  // namespace gleanor::test
