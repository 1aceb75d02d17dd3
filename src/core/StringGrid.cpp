#include "core/StringGrid.h"

namespace gleanor {

namespace {
const std::string kEmpty;
}

TStringGrid::TStringGrid(std::vector<std::string> headers, std::size_t rowCount)
    : headers_(std::move(headers)) {
    SetRowCount(rowCount);
}

void TStringGrid::SetRowCount(std::size_t n) {
    cells_.resize(n * ColCount());
    rowCount_ = n;
    ++revision_;
}

std::size_t TStringGrid::AddRow() {
    SetRowCount(rowCount_ + 1);
    return rowCount_ - 1;
}

const std::string& TStringGrid::Cell(std::size_t col, std::size_t row) const {
    if (col >= ColCount() || row >= rowCount_) return kEmpty;
    return cells_[row * ColCount() + col];
}

void TStringGrid::SetCell(std::size_t col, std::size_t row, std::string text) {
    if (col >= ColCount() || row >= rowCount_) return;
    cells_[row * ColCount() + col] = std::move(text);
    ++revision_;
}

}  // namespace gleanor
