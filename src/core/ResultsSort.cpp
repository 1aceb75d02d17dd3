#include "core/ResultsSort.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "core/DistinctTexts.h"
#include "core/ResultsExport.h"
#include "core/Work.h"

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

// Ranks of distinct texts under the label comparison, from 0: equal texts share a rank. Each
// text is keyed once by the first bytes of its collation key; only texts whose first bytes tie
// are compared whole.
class TTextRanks {
public:
    // Ranks the texts of `texts` (each numbered by its position there).
    TTextRanks(const TDistinctTexts& texts, const LabelCollator& collator, const TStopRequest& stop)
        : ranks_(texts.Count()) {
        std::vector<TKeyed> keyed(texts.Count());
        KeyAll(texts, collator, stop, keyed);
        stop.Check();
        const auto before = [&](const TKeyed& a, const TKeyed& b) {
            for (int w = 0; w < kWords; ++w) {
                if (a.words[w] != b.words[w]) return a.words[w] < b.words[w];
            }
            // The same bytes but for zeros after the shorter: that one begins the other.
            if (a.length != b.length) return a.length < b.length;
            // Keys shorter than the room are whole: equal keys, equal texts.
            if (a.length < kPrefixBytes) return false;
            return collator.Compare(texts.Text(a.id), texts.Text(b.id)) < 0;
        };
        std::sort(keyed.begin(), keyed.end(), before);
        stop.Check();
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            if (i > 0 && before(keyed[i - 1], keyed[i])) ++rank;
            ranks_[keyed[i].id] = rank;
        }
        count_ = keyed.empty() ? 0 : std::size_t{rank} + 1;
    }

    std::uint32_t Of(std::uint32_t id) const { return ranks_[id]; }
    // Number of distinct ranks.
    std::size_t Count() const { return count_; }

private:
    static constexpr int kWords = 3;
    static constexpr std::size_t kPrefixBytes = 8 * kWords;
    struct TKeyed {
        std::uint64_t words[kWords];
        std::uint8_t length;
        std::uint32_t id;
    };

    // Keys the texts numbered [begin, end).
    static void Key(const TDistinctTexts& texts, const LabelCollator& collator, std::size_t begin,
                    std::size_t end, std::vector<TKeyed>& keyed) {
        unsigned char prefix[kPrefixBytes];
        for (std::size_t id = begin; id < end; ++id) {
            TKeyed& k = keyed[id];
            k.length = static_cast<std::uint8_t>(collator.KeyPrefix(
                texts.Text(static_cast<std::uint32_t>(id)), prefix, sizeof prefix));
            // As big-endian words padded with zeros, whose order as numbers is that of the bytes.
            std::memset(prefix + k.length, 0, sizeof prefix - k.length);
            for (int w = 0; w < kWords; ++w) {
                std::uint64_t word = 0;
                for (int b = 0; b < 8; ++b) word = word << 8 | prefix[8 * w + b];
                k.words[w] = word;
            }
            k.id = static_cast<std::uint32_t>(id);
        }
    }

    // Keys every text. The collation keys of a million distinct texts are most of a sort's
    // work: a few more threads, each with a collator of its own, share them in slices when they
    // can be had; without them the calling thread keys them all.
    static void KeyAll(const TDistinctTexts& texts, const LabelCollator& collator,
                       const TStopRequest& stop, std::vector<TKeyed>& keyed) {
        const std::size_t n = keyed.size();
        constexpr std::size_t kSlice = 4096;
        constexpr std::size_t kWorthSharing = 1 << 16;
        std::atomic<std::size_t> next{0};
        const auto run = [&](const LabelCollator& mine) {
            for (;;) {
                const std::size_t begin = next.fetch_add(kSlice);
                if (begin >= n || stop.Asked()) return;
                Key(texts, mine, begin, std::min(n, begin + kSlice), keyed);
            }
        };
        const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
        const unsigned helpers = n >= kWorthSharing ? std::min(cpus, 4u) - 1 : 0;
        std::vector<std::unique_ptr<LabelCollator>> clones;
        for (unsigned h = 0; h < helpers; ++h) clones.push_back(collator.Clone());
        std::atomic<unsigned> taken{0};
        std::mutex failed;
        std::exception_ptr failure;
        const auto guarded = [&](const LabelCollator& mine) {
            try {
                run(mine);
            } catch (...) {
                next.store(n);  // the others stop at their next slice
                const std::lock_guard<std::mutex> lock(failed);
                if (!failure) failure = std::current_exception();
            }
        };
        TThreadGroup group;
        group.Start(helpers, [&] { guarded(*clones[taken.fetch_add(1)]); });
        guarded(collator);
        group.Join();
        if (failure) std::rethrow_exception(failure);
        stop.Check();
    }
    std::vector<std::uint32_t> ranks_;
    std::size_t count_ = 0;
};

// The keys of column `column`'s cells. Sets `textsOnly` when no cell is a numeral: then every
// value is 0 (empty) or a text's rank + 1, below `buckets`.
std::vector<TRowKey> ColumnKeys(const TResultsGrid& grid, std::size_t column,
                                const LabelCollator& collator, const TStopRequest& stop,
                                bool& textsOnly, std::size_t& buckets) {
    const std::size_t n = grid.RowCount();
    std::vector<TRowKey> keys(n);
    textsOnly = false;
    if (column == kNumberColumn) {
        // The file's number, in order of the file's position in the list.
        for (std::size_t row = 0; row < n; ++row) {
            if (row % kRowsBetweenStops == 0) stop.Check();
            const std::uint32_t file = grid.File(row);
            keys[row] =
                file == TResultsGrid::kNoFile
                    ? TRowKey{0, static_cast<std::uint32_t>(row), kEmpty}
                    : TRowKey{std::int64_t{file} + 1, static_cast<std::uint32_t>(row), kNumeral};
        }
        return keys;
    }

    // Texts are ranked once per distinct text; a file's path once per file.
    TDistinctTexts texts;
    std::vector<std::uint32_t> fileText;
    if (column == kFilenameColumn && grid.Files()) {
        fileText.assign(grid.Files()->Count(), TResultsGrid::kNoFile);
    }
    bool numerals = false;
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
            numerals = true;
        } else {
            key.kind = kText;
            key.value = texts.Add(cell);
        }
    }
    const TTextRanks ranks(texts, collator, stop);
    textsOnly = !numerals;
    buckets = ranks.Count() + 1;
    for (TRowKey& key : keys) {
        if (key.kind != kText) continue;
        key.value = ranks.Of(static_cast<std::uint32_t>(key.value));
        if (textsOnly) ++key.value;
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
    bool textsOnly = false;
    std::size_t buckets = 0;
    std::vector<TRowKey> keys = ColumnKeys(grid, state.column, collator, stop, textsOnly, buckets);
    stop.Check();
    const bool ascending = state.direction == TSortState::TDirection::kAscending;
    if (textsOnly) {
        // Ranks below the number of rows: a counting sort, which keeps the search order of ties.
        std::vector<std::size_t> start(buckets + 1, 0);
        for (const TRowKey& key : keys) {
            const std::size_t bucket = ascending ? key.value : buckets - 1 - key.value;
            ++start[bucket + 1];
        }
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const TRowKey& key : keys) {
            const std::size_t bucket = ascending ? key.value : buckets - 1 - key.value;
            order[start[bucket]++] = key.row;
        }
        return order;
    }
    // The row number breaks ties, so that an unstable sort gives the stable order.
    if (ascending) {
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
