/*
 * Grows and shrinks the grid by whole blocks of 4096 rows, and tolerates cell addresses outside
 * it.
 */
#include "core/StringGrid.h"

namespace gleanor {

namespace {
// Cell returns a reference, so the empty text it gives must outlive the call.
const std::string kEmpty;
}

TStringGrid::TStringGrid(std::vector<std::string> headers, std::size_t rowCount)
    : headers_(std::move(headers)) {
    SetRowCount(rowCount);
}

void TStringGrid::SetRowCount(std::size_t n) {
    // Rows dropped now must come back empty.
    for (std::size_t row = n; row < rowCount_ && row % kBlockRows != 0; ++row) {
        // The loop stops at a block boundary, as later blocks are freed whole: going from 10000
        // rows to 5000 clears rows 5000 to 8191.
        for (std::size_t col = 0; col < ColCount(); ++col) At(col, row).clear();
    }
    const std::size_t blocks = (n + kBlockRows - 1) / kBlockRows;
    if (blocks < blocks_.size()) blocks_.resize(blocks);
    while (blocks_.size() < blocks) {
        blocks_.push_back(std::make_unique<std::string[]>(kBlockRows * ColCount()));
    }
    rowCount_ = n;
    ++revision_;
}

std::size_t TStringGrid::AddRow() {
    SetRowCount(rowCount_ + 1);
    return rowCount_ - 1;
}

const std::string& TStringGrid::Cell(std::size_t col, std::size_t row) const {
    if (col >= ColCount() || row >= rowCount_) return kEmpty;
    return At(col, row);
}

void TStringGrid::SetCell(std::size_t col, std::size_t row, std::string text) {
    if (col >= ColCount() || row >= rowCount_) return;
    At(col, row) = std::move(text);
    ++revision_;
}

}  // namespace gleanor
