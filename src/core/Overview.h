#pragma once
// The overview of a labelling: per label how often it is used, in how many files and for how
// long, beside what the catalogue lists, gathered as a consumer of the one read pass over the
// labelled files. Labels are told apart by the label comparison, so that spellings in another
// letter case count as one label.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Collation.h"
#include "core/ReadPass.h"

namespace gleanor {

// A label as the catalogue lists it.
struct TCatalogueLabel {
    std::string name;
    std::string status;
};

// One label of the overview.
struct TOverviewLabel {
    // The catalogue's spelling, or the first spelling met in the files (in list order).
    std::string name;
    bool inCatalogue = false;
    std::string status;          // the catalogue's status ("" when not in the catalogue)
    std::uint64_t hits = 0;      // entries carrying it
    std::uint64_t files = 0;     // files with at least one such entry
    std::uint64_t timed = 0;     // of its entries, those whose two times are integer numerals
    __int128 totalDuration = 0;  // the sum of end minus start over those entries
};

// How many times one label occurs in one file: a cell of the label x file matrix.
struct TMatrixCell {
    std::uint32_t label;  // index into TOverview::labels
    std::uint32_t count;
};

// What the overview found.
struct TOverview {
    // Every label found in the files or listed in the catalogue, ordered by the label
    // comparison (spellings it ties by their bytes).
    std::vector<TOverviewLabel> labels;
    std::uint64_t files = 0;              // files read
    std::uint64_t unreadable = 0;         // files that could not be read (not in `files`)
    std::uint64_t entries = 0;            // entries in the files read
    std::uint64_t timedEntries = 0;       // of them, those with usable times
    std::uint64_t filesWithoutEntry = 0;  // files read that hold no entry at all
    // The matrix, one row per file read, in list order: row r is file fileIndex[r] of the list
    // the pass read, and its cells are cells[rowStart[r] .. rowStart[r + 1]), by label index.
    std::vector<std::uint32_t> fileIndex;
    std::vector<std::uint32_t> rowStart{0};
    // In blocks, so that growing it never holds two copies at once.
    std::deque<TMatrixCell> cells;

    // The number of labels found in the files (whether in the catalogue or not).
    std::size_t LabelsInFiles() const;
};

// Whether both times of an entry are usable, as the export reads a number (an integer numeral,
// decimal or hexadecimal, that fits 64 bits); when they are, `duration` is end minus start.
bool UsableTimes(const char* starttijd, const char* eindtijd, __int128& duration);

// Gathers the overview from a read pass. A file that cannot be read, or whose entries' names
// cannot be read, is counted as unreadable and the pass goes on.
class TOverviewConsumer : public TReadConsumer {
public:
    // The catalogue's labels (a name it lists twice under the comparison counts once, the first
    // listing kept). The consumer compares with its own copy of `collator`, so that the pass
    // may run on another thread.
    explicit TOverviewConsumer(const std::vector<TCatalogueLabel>& catalogue,
                               const LabelCollator& collator = LabelCollator::Instance());
    ~TOverviewConsumer() override;

    std::unique_ptr<TPrepared> Prepare(
        const xml::mijn_labels::IXMLMijnlabelsType& document) const override;
    bool Take(std::size_t index, const std::string& path,
              const xml::mijn_labels::IXMLMijnlabelsType& document,
              std::unique_ptr<TPrepared> prepared) override;
    bool Unreadable(std::size_t index, const std::string& path,
                    const std::exception_ptr& error) override;

    // The overview of the files taken so far; the consumer is spent afterwards.
    TOverview Result();

private:
    // The label the comparison makes of `name` (whose NameHash is `hash`), added when new.
    std::uint32_t LabelOf(std::string_view name, std::uint64_t hash);
    // Remembers that `name` spells `label`.
    void AddSpelling(std::string_view name, std::uint64_t hash, std::uint32_t label);

    std::unique_ptr<LabelCollator> collator_;
    TOverview overview_;
    // Labels by their comparison key.
    std::unordered_map<std::string, std::uint32_t> byKey_;
    // Labels by the exact spelling met, which spares the key: open addressing over the
    // spellings' hashes (-1 for a free slot), at most half full.
    struct TSpelled {
        std::uint64_t hash;
        std::string text;
        std::uint32_t label;
    };
    std::vector<TSpelled> spelled_;
    std::vector<std::int32_t> spelledSlots_ = std::vector<std::int32_t>(256, -1);
    std::vector<std::uint32_t> rowCounts_;  // per label, in the file being taken
    std::vector<std::uint32_t> touched_;    // labels of the file being taken
};

// Runs the one read pass over `paths` with the overview alone (where no other view reads the
// files at the same time) and returns its result.
TOverview ReadOverview(const std::vector<std::string>& paths,
                       const std::vector<TCatalogueLabel>& catalogue, TWork* work = nullptr);

}  // namespace gleanor
