#include "core/ResultsFilter.h"

#include <charconv>
#include <optional>

#include "core/DistinctTexts.h"

namespace gleanor {

std::shared_ptr<const TResultsFilter> TResultsFilter::Make(std::string_view text, TFilterKind kind,
                                                           TPatternError& error) {
    std::shared_ptr<const TRegex> regex;
    if (kind == TFilterKind::kRegex && !text.empty()) {
        regex = TRegex::Compile(text, error);
        if (!regex) return nullptr;
    }
    return std::shared_ptr<const TResultsFilter>(
        new TResultsFilter(std::string(text), kind, std::move(regex)));
}

namespace {

// Rows between two looks at a stop asked for.
constexpr std::size_t kRowsBetweenStops = 1024;

// Whether a text, or any of several, holds what the filter looks for.
class TCellTest {
public:
    TCellTest(const TResultsFilter& filter, const TStopRequest& stop) {
        if (filter.Kind() == TFilterKind::kRegex) {
            regex_.emplace(*filter.Regex(), stop);
        } else {
            text_.emplace(filter.Text());
        }
    }

    bool Any(const std::string_view* cells, std::size_t count) {
        if (regex_) return regex_->FindInAny(cells, count);
        for (std::size_t c = 0; c < count; ++c) {
            if (text_->FoundIn(cells[c])) return true;
        }
        return false;
    }

private:
    std::optional<TFoldedFinder> text_;
    std::optional<TRegexMatcher> regex_;
};

// A memory of which cells held what the filter looks for: unknown, no or yes.
enum TSeen : std::uint8_t { kUnknown, kNo, kYes };

}  // namespace

TFilterOutcome FilterRows(const TResultsGrid& grid, const TResultsFilter& filter,
                          const TStopRequest& stop) {
    const std::size_t n = grid.RowCount();
    TFilterOutcome outcome;
    if (filter.KeepsAll()) {
        outcome.kept.assign(n, 1);
        return outcome;
    }
    try {
        TCellTest test(filter, stop);
        std::vector<std::uint8_t> kept(n, 0);
        // The number and path of a file, and each distinct label, are looked at once: a million
        // hits lie in a few thousand files and carry a few hundred labels.
        std::vector<TSeen> fileSeen(grid.Files() ? grid.Files()->Count() : 0, kUnknown);
        TDistinctTexts labels;
        std::vector<TSeen> labelSeen;
        std::optional<bool> emptyRowKept;
        for (std::size_t row = 0; row < n; ++row) {
            if (row % kRowsBetweenStops == 0) stop.Check();
            const std::uint32_t file = grid.File(row);
            if (file == TResultsGrid::kNoFile) {
                // A row holding nothing: its cells are all empty.
                if (!emptyRowKept) {
                    const std::string_view empty;
                    emptyRowKept = test.Any(&empty, 1);
                }
                kept[row] = *emptyRowKept;
                continue;
            }
            TSeen& seenFile = fileSeen[file];
            if (seenFile == kUnknown) {
                char digits[24];
                const auto end =
                    std::to_chars(digits, digits + sizeof digits, std::uint64_t{file} + 1).ptr;
                const std::string_view cells[] = {
                    std::string_view(digits, static_cast<std::size_t>(end - digits)),
                    grid.Cell(1, row)};
                seenFile = test.Any(cells, 2) ? kYes : kNo;
            }
            if (seenFile == kYes) {
                kept[row] = 1;
                continue;
            }
            const std::uint32_t label = labels.Add(grid.Cell(2, row));
            if (label == labelSeen.size()) {
                const std::string_view cell = grid.Cell(2, row);
                labelSeen.push_back(test.Any(&cell, 1) ? kYes : kNo);
            }
            if (labelSeen[label] == kYes) {
                kept[row] = 1;
                continue;
            }
            const std::string_view cells[] = {grid.Cell(7, row), grid.Cell(3, row),
                                              grid.Cell(4, row), grid.Cell(5, row),
                                              grid.Cell(6, row)};
            kept[row] = test.Any(cells, 5);
        }
        outcome.kept = std::move(kept);
    } catch (const PatternRunError& error) {
        outcome.error = error.what();
    }
    return outcome;
}

}  // namespace gleanor
