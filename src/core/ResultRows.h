#pragma once
// The rows an export reads, wherever they are held.

#include <cstddef>
#include <string_view>
#include <utility>

namespace gleanor {

// The rows an export reads, as the results grid holds them.
class TResultRows {
public:
    virtual ~TResultRows() = default;
    // Number of rows.
    virtual std::size_t RowCount() const = 0;
    // Text of cell (col, row) for the columns an export reads: 1, 3, 4, 5, 6 and 7.
    virtual std::string_view Cell(std::size_t col, std::size_t row) const = 0;

    // Rows may be held in parts of which one at a time can be read (a large label whose hits
    // wait in a temporary file), so that reading them takes bounded memory. The number of parts
    // (at least one), and LoadPart(p), which makes part p readable, the parts before it no
    // longer, and gives its first row and the row past its last. One part is readable at first.
    virtual std::size_t PartCount() const { return 1; }
    virtual std::pair<std::size_t, std::size_t> LoadPart(std::size_t) const {
        return {0, RowCount()};
    }
};

}  // namespace gleanor
