#include "core/ResultsSort.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string_view>

#include "core/DistinctTexts.h"
#include "core/ResultsExport.h"

namespace gleanor {

TSortState TSortState::Clicked(std::size_t clicked) const {
    TSortState next;
    next.column = clicked;
    if (!Sorted() || column != clicked) {
        next.direction = TDirection::kAscending;
    } else if (direction == TDirection::kAscending) {
        next.direction = TDirection::kDescending;
    } else {
        next.direction = TDirection::kSearchOrder;
    }
    return next;
}

namespace {

// Rows between two looks at a stop asked for.
constexpr std::size_t kRowsBetweenStops = 1 << 14;

// The columns and how their cells are read.
constexpr std::size_t kNumberColumn = 0;
constexpr std::size_t kFilenameColumn = 1;
bool IsNumberColumn(std::size_t column) { return column == 0 || (column >= 3 && column <= 6); }

// Where a cell goes: empty cells, then numerals by value, then other texts by their rank.
enum TClass : std::uint8_t { kEmpty, kNumeral, kText };

struct TRowKey {
    std::int64_t value;  // the numeral, or the text's rank
    std::uint32_t row;
    TClass kind;
};

// Ranks of distinct texts under the label comparison: equal texts share a rank. The texts are
// keyed once each by the first bytes of their collation keys; only texts whose first bytes tie
// are compared whole.
class TTextRanks {
public:
    // Ranks the texts of `texts` (each numbered by its position there).
    TTextRanks(const TDistinctTexts& texts, const LabelCollator& collator,
               const TStopRequest& stop)
        : ranks_(texts.Count()) {
        std::vector<TKeyed> keyed(texts.Count());
        for (std::uint32_t id = 0; id < keyed.size(); ++id) {
            if (id % kRowsBetweenStops == 0) stop.Check();
            TKeyed& k = keyed[id];
            k.length = static_cast<std::uint8_t>(
                collator.KeyPrefix(texts.Text(id), k.prefix, sizeof k.prefix));
            k.id = id;
        }
        stop.Check();
        const auto before = [&](const TKeyed& a, const TKeyed& b) {
            const int order = std::memcmp(a.prefix, b.prefix, std::min(a.length, b.length));
            if (order != 0) return order < 0;
            // A key shorter than the room is whole, and a key that begins another orders first.
            if (a.length != b.length) return a.length < b.length;
            if (a.length < sizeof a.prefix) return false;  // equal whole keys: equal texts
            return collator.Compare(texts.Text(a.id), texts.Text(b.id)) < 0;
        };
        std::sort(keyed.begin(), keyed.end(), before);
        stop.Check();
        std::int64_t rank = 0;
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            if (i > 0 && before(keyed[i - 1], keyed[i])) ++rank;
            ranks_[keyed[i].id] = rank;
        }
    }

    std::int64_t Of(std::uint32_t id) const { return ranks_[id]; }

private:
    struct TKeyed {
        unsigned char prefix[24];
        std::uint8_t length;
        std::uint32_t id;
    };
    std::vector<std::int64_t> ranks_;
};

// The keys of column `column`'s cells.
std::vector<TRowKey> ColumnKeys(const TResultsGrid& grid, std::size_t column,
                                const LabelCollator& collator, const TStopRequest& stop) {
    const std::size_t n = grid.RowCount();
    std::vector<TRowKey> keys(n);
    if (column == kNumberColumn) {
        // The file's number, in order of the file's position in the list.
        for (std::size_t row = 0; row < n; ++row) {
            if (row % kRowsBetweenStops == 0) stop.Check();
            const std::uint32_t file = grid.File(row);
            keys[row] = file == TResultsGrid::kNoFile
                            ? TRowKey{0, static_cast<std::uint32_t>(row), kEmpty}
                            : TRowKey{std::int64_t{file} + 1, static_cast<std::uint32_t>(row),
                                      kNumeral};
        }
        return keys;
    }

    // Texts are ranked once per distinct text; a file's path once per file.
    TDistinctTexts texts;
    std::vector<std::uint32_t> fileText;
    if (column == kFilenameColumn && grid.Files()) {
        fileText.assign(grid.Files()->Count(), TResultsGrid::kNoFile);
    }
    for (std::size_t row = 0; row < n; ++row) {
        if (row % kRowsBetweenStops == 0) stop.Check();
        TRowKey& key = keys[row];
        key.row = static_cast<std::uint32_t>(row);
        const std::uint32_t file = grid.File(row);
        if (!fileText.empty() && file != TResultsGrid::kNoFile) {
            std::uint32_t& id = fileText[file];
            if (id == TResultsGrid::kNoFile) id = texts.Add(grid.Cell(column, row));
            key = TRowKey{id, key.row, kText};
            continue;
        }
        const std::string_view cell = grid.Cell(column, row);
        std::int64_t number = 0;
        if (cell.empty()) {
            key.kind = kEmpty;
            key.value = 0;
        } else if (IsNumberColumn(column) && IsInt64Numeral(cell, number)) {
            key.kind = kNumeral;
            key.value = number;
        } else {
            key.kind = kText;
            key.value = texts.Add(cell);
        }
    }
    if (texts.Count() == 0) return keys;
    const TTextRanks ranks(texts, collator, stop);
    for (TRowKey& key : keys) {
        if (key.kind == kText) key.value = ranks.Of(static_cast<std::uint32_t>(key.value));
    }
    return keys;
}

}  // namespace

std::vector<std::uint32_t> SortedRows(const TResultsGrid& grid, const TSortState& state,
                                      const LabelCollator& collator, const TStopRequest& stop) {
    const std::size_t n = grid.RowCount();
    if (n > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Too many rows to sort");
    }
    std::vector<std::uint32_t> order(n);
    if (!state.Sorted() || state.column >= grid.ColCount()) {
        std::iota(order.begin(), order.end(), 0u);
        return order;
    }
    std::vector<TRowKey> keys = ColumnKeys(grid, state.column, collator, stop);
    stop.Check();
    // The row number breaks ties, so that an unstable sort gives the stable order.
    if (state.direction == TSortState::TDirection::kAscending) {
        std::sort(keys.begin(), keys.end(), [](const TRowKey& a, const TRowKey& b) {
            if (a.kind != b.kind) return a.kind < b.kind;
            if (a.value != b.value) return a.value < b.value;
            return a.row < b.row;
        });
    } else {
        std::sort(keys.begin(), keys.end(), [](const TRowKey& a, const TRowKey& b) {
            if (a.kind != b.kind) return a.kind > b.kind;
            if (a.value != b.value) return a.value > b.value;
            return a.row < b.row;
        });
    }
    for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].row;
    return order;
}

}  // namespace gleanor
