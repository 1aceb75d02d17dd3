#pragma once
// The data behind a string grid of the window: a fixed set of text columns and a growing number
// of rows, stored in blocks of rows that never move. The window shows it through a table model;
// the core functions read and write it without any widget.

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace gleanor {

class TStringGrid {
public:
    // A grid with these column headers and `rowCount` empty rows.
    TStringGrid(std::vector<std::string> headers, std::size_t rowCount);

    // Number of columns.
    std::size_t ColCount() const { return headers_.size(); }
    // Number of rows.
    std::size_t RowCount() const { return rowCount_; }
    // Sets the number of rows: existing rows keep their texts, rows beyond n are dropped and
    // rows added start empty.
    void SetRowCount(std::size_t n);
    // Appends one empty row and returns its index.
    std::size_t AddRow();

    // Text of cell (col, row); "" outside the grid.
    const std::string& Cell(std::size_t col, std::size_t row) const;
    // Writes cell (col, row); ignored outside the grid.
    void SetCell(std::size_t col, std::size_t row, std::string text);

    // Header text of a column.
    const std::string& Header(std::size_t col) const { return headers_.at(col); }

    // Raised on every change, so that a view knows when to refresh.
    unsigned long long Revision() const { return revision_; }

private:
    // A million rows are filled as fast as they are found: blocks are never copied as the grid
    // grows, and each is touched only when it is first needed.
    static constexpr std::size_t kBlockRows = 4096;

    std::string& At(std::size_t col, std::size_t row) const {
        return blocks_[row / kBlockRows][(row % kBlockRows) * ColCount() + col];
    }

    std::vector<std::string> headers_;
    std::vector<std::unique_ptr<std::string[]>> blocks_;  // row-major within a block
    std::size_t rowCount_ = 0;
    unsigned long long revision_ = 0;
};

// The lines of a log memo, in order.
class TLines {
public:
    // Appends one line.
    void Add(std::string line) {
        lines_.push_back(std::move(line));
        ++revision_;
    }
    // Appends the lines of `other`, in order, taking them from it.
    void AddFrom(TLines& other) {
        lines_.insert(lines_.end(), std::make_move_iterator(other.lines_.begin()),
                      std::make_move_iterator(other.lines_.end()));
        other.lines_.clear();
        ++other.revision_;
        ++revision_;
    }
    // Removes every line.
    void Clear() {
        lines_.clear();
        cleared_ = true;
        ++generation_;
        ++revision_;
    }
    // Number of lines.
    std::size_t Count() const { return lines_.size(); }
    // Line i.
    const std::string& operator[](std::size_t i) const { return lines_.at(i); }
    // Every line.
    const std::vector<std::string>& Items() const { return lines_; }
    // Raised on every change.
    unsigned long long Revision() const { return revision_; }
    // Raised by every Clear(): a view that showed the lines must start again.
    unsigned long long Generation() const { return generation_; }
    // True once Clear() was called: these lines replace those kept elsewhere rather than follow.
    bool Cleared() const { return cleared_; }

private:
    std::vector<std::string> lines_;
    unsigned long long revision_ = 0;
    unsigned long long generation_ = 0;
    bool cleared_ = false;
};

}  // namespace gleanor
