#pragma once
// The rows an export reads, wherever they are held.

#include <cstddef>
#include <string_view>

namespace gleanor {

// The rows an export reads, as the results grid holds them.
class TResultRows {
public:
    virtual ~TResultRows() = default;
    // Number of rows.
    virtual std::size_t RowCount() const = 0;
    // Text of cell (col, row) for the columns an export reads: 1, 3, 4, 5, 6 and 7.
    virtual std::string_view Cell(std::size_t col, std::size_t row) const = 0;
};

}  // namespace gleanor
