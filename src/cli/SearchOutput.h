#pragma once
// What `gleanor-cli search` writes: the results grid's columns as tab-separated lines, a header
// line first, each cell in the text file's form. The lines are formatted as each file's rows
// come from the search and written in large pieces, so that the output takes bounded memory
// however many hits there are.

#include <functional>
#include <ostream>
#include <string>

#include "core/LabelSearch.h"
#include "core/ResultsGrid.h"

namespace gleanor::cli {

class TSearchOutput : public TRowSink {
public:
    // Writes to `out`; `written` is called after each write to `out` (to check that it took it).
    TSearchOutput(std::ostream& out, std::function<void()> written);

    // The header line.
    void Header();
    // The lines of one file's rows: its number and shown path formatted once for all of them.
    void FileRows(const TResultsGrid& rows) override;
    // Writes what is waiting and flushes `out`.
    void Flush();

private:
    void Write();

    std::ostream& out_;
    const std::function<void()> written_;
    std::string buffer_;
    std::string prefix_;  // the number and path cells of the file being written, with their tabs
};

}  // namespace gleanor::cli
