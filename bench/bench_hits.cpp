// Sorting and filtering the hits, against their floors, in interleaved rounds:
//   bench_hits [--rows N] [--files F] [--shape plain|accented|repeated] [--rounds R] [--pin CPUS]
//              [--only NAME]
// and searches for several labels or a pattern against the single-label search:
//   bench_hits --search DIR [--rounds R] [--pin CPUS]
//
// Builds a results grid as a search over F labelled files leaves it (default 1,000,000 rows in
// 10,000 files), then times, each in a forked process of its own (its time, CPU time and peak
// memory its own; the grid is built once, before):
// - the sort of each column, ascending (and "Resulting text" descending), as a header click asks
//   for it: SortedRows with the program's label comparison. Its floor: each cell read once for
//   its first eight bytes, and a sort of the million (key, row) pairs, the work any sort of the
//   column does at least. Beside it, the plain way: a stable sort of the row numbers comparing
//   the cells' raw bytes (no label comparison, which would be slower still);
// - filters as a keystroke asks for them (FilterRows): plain texts that keep many rows, few, or
//   none (the dearest: every cell looked at), and regular expressions. The floor of a plain text:
//   a case-sensitive std::string_view::find over the eight cells of each row; of a regular
//   expression: the same find of the expression's longest literal (a floor, not the same work).
// The runs of a task take turns in going first. Ratios are paired round by round.
//
// Shapes of the texts ("Resulting text"): plain, sentences of Dutch words in ASCII, mostly
// distinct; accented, the same with accented and Cyrillic words, so that folding and collation
// leave their ASCII paths; repeated, 2,000 distinct sentences over all rows.
//
// With --search, the labelled files below DIR (as gen_corpus writes them: labels "Label 00",
// "Label 01", …) are searched, each search in a forked process of its own, in turns: the single
// search for "Label 00" (the floor here: the others should take at most 1.05 times its time), five
// labels, a glob ("label 0?", ten labels) and a regular expression ("^label 0[0-4]$", five);
// and, finding the single search's hits alone, five labels of which one is used, a glob and a
// regular expression for "Label 00". Every search reads every file once; the first ratios show
// what several labels cost with their extra rows, the last what matching costs alone.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Paired.h"
#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelMatcher.h"
#include "core/LabelSearch.h"
#include "core/ResultsFilter.h"
#include "core/ResultsGrid.h"
#include "core/ResultsSort.h"

namespace {

using namespace gleanor;
using namespace gleanor::bench;

const char* const kPlainWords[] = {
    "de",     "het",    "een",    "en",    "van",    "ik",   "je",   "dat",   "die",    "in",
    "niet",   "is",     "op",     "te",    "wat",    "zijn", "er",   "maar",  "met",    "voor",
    "hij",    "als",    "ze",     "naar",  "heb",    "kan",  "nog",  "goed",  "hier",   "weet",
    "zou",    "ja",     "nee",    "dan",   "door",   "over", "huis", "water", "morgen", "vandaag",
    "muziek", "stilte", "regen",  "zomer", "winter", "stad", "kind", "tafel", "lamp",   "straat",
    "fiets",  "trein",  "vriend", "werk",  "school", "boek", "film", "scene", "camera", "licht",
    "geluid", "stem",   "lied",   "dans"};
const char* const kAccentedWords[] = {"caf\xC3\xA9",
                                      "na\xC3\xAF"
                                      "ef",
                                      "\xC3\xA9\xC3\xA9n",
                                      "ge\xC3\xABrfd",
                                      "Stra\xC3\x9F"
                                      "e",
                                      "\xC3\x89t\xC3\xA9",
                                      "\xC3\xB6ver",
                                      "f\xC3\xBCr",
                                      "\xD0\xB4\xD0\xBE\xD0\xBC",
                                      "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"};

struct Options {
    std::size_t rows = 1000000;
    std::size_t files = 10000;
    std::string shape = "plain";
    int rounds = 5;
    std::string pin;
    std::string only;
    std::string search;  // the corpus to search, for --search
};

std::string Sentence(std::mt19937& rng, bool accented) {
    const int words = 6 + static_cast<int>(rng() % 9);
    std::string text;
    for (int w = 0; w < words; ++w) {
        if (w > 0) text += ' ';
        if (accented && rng() % 4 == 0) {
            text += kAccentedWords[rng() % (sizeof kAccentedWords / sizeof kAccentedWords[0])];
        } else {
            text += kPlainWords[rng() % (sizeof kPlainWords / sizeof kPlainWords[0])];
        }
    }
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + '.';
}

// The grid a search over `files` files with `rows` hits in all leaves.
TResultsGrid MakeGrid(const Options& o, const LabelCollator& collator) {
    std::mt19937 rng(1);
    auto files = std::make_shared<TFoundFiles>(collator);
    std::vector<std::string> paths;
    for (std::size_t f = 0; f < o.files; ++f) {
        char path[96];
        std::snprintf(path, sizeof path,
                      "/home/annotator/corpus/series_%03zu/episode_%05zu_labels.xml", f % 97, f);
        paths.push_back(path);
    }
    files->AddAll(std::move(paths));
    std::vector<std::string> repeated;
    if (o.shape == "repeated") {
        for (int s = 0; s < 2000; ++s) repeated.push_back(Sentence(rng, false));
    }
    TResultsGrid grid;
    grid.Reset(files);
    const std::size_t perFile = std::max<std::size_t>(1, o.rows / o.files);
    long long time = 0;
    int row = 1;
    for (std::size_t r = 0; r < o.rows; ++r) {
        const std::size_t file = std::min(r / perFile, o.files - 1);
        if (r % perFile == 0) {
            time = 0;
            row = 1;
        }
        time += 500 + rng() % 20000;
        const long long end = time + 800 + rng() % 6000;
        const int rows = 1 + static_cast<int>(rng() % 3);
        char label[16];
        std::snprintf(label, sizeof label, rng() % 10 == 0 ? "LABEL %02u" : "Label %02u",
                      static_cast<unsigned>(rng() % 50));
        const std::string values[TResultsGrid::kValues] = {
            label,
            std::to_string(row),
            std::to_string(row + rows - 1),
            std::to_string(time),
            std::to_string(end),
            o.shape == "repeated" ? repeated[rng() % repeated.size()]
                                  : Sentence(rng, o.shape == "accented")};
        std::string_view views[TResultsGrid::kValues];
        for (int v = 0; v < TResultsGrid::kValues; ++v) views[v] = values[v];
        grid.AddRow(static_cast<std::uint32_t>(file), views, TResultsGrid::kValues);
        row += rows;
        time = end;
    }
    return grid;
}

// The floor of a sort: each cell read once for a key of its first eight bytes (the file's place
// for "#"), and the pairs of key and row sorted.
long long FloorSort(const TResultsGrid& grid, std::size_t column, bool descending) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keys(grid.RowCount());
    for (std::size_t row = 0; row < keys.size(); ++row) {
        std::uint64_t key = grid.File(row);
        if (column != 0) {
            const std::string_view cell = grid.Cell(column, row);
            key = 0;
            for (std::size_t b = 0; b < 8; ++b) {
                key = key << 8 | (b < cell.size() ? static_cast<unsigned char>(cell[b]) : 0u);
            }
        }
        keys[row] = {descending ? ~key : key, static_cast<std::uint32_t>(row)};
    }
    std::sort(keys.begin(), keys.end());
    return keys.front().second;
}

// The plain way to sort: row numbers in a stable order of the column's raw bytes.
long long PlainSort(const TResultsGrid& grid, std::size_t column, bool descending) {
    std::vector<std::uint32_t> order(grid.RowCount());
    std::iota(order.begin(), order.end(), 0u);
    const auto bytes = [&](std::uint32_t row) {
        return column == 0 ? std::string_view() : grid.Cell(column, row);
    };
    if (column == 0) {
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return descending ? grid.File(b) < grid.File(a) : grid.File(a) < grid.File(b);
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return descending ? bytes(b) < bytes(a) : bytes(a) < bytes(b);
        });
    }
    return order.front();
}

// The floor of a filter: a case-sensitive find of `needle` in the eight cells of each row.
long long FloorFilter(const TResultsGrid& grid, const std::string& needle) {
    long long kept = 0;
    char digits[24];
    for (std::size_t row = 0; row < grid.RowCount(); ++row) {
        const int length = std::snprintf(digits, sizeof digits, "%u", grid.File(row) + 1);
        bool found = std::string_view(digits, static_cast<std::size_t>(length)).find(needle) !=
                     std::string_view::npos;
        for (std::size_t col = 1; col < grid.ColCount() && !found; ++col) {
            found = grid.Cell(col, row).find(needle) != std::string_view::npos;
        }
        kept += found;
    }
    return kept;
}

struct Task {
    std::string name;
    std::function<long long()> program;
    std::function<long long()> floor;
    std::function<long long()> plain;  // the plain way, where there is one
};

// The searches of --search, each against the single-label search.
int BenchSearches(const Options& o) {
    auto files = std::make_shared<TFoundFiles>(LabelCollator::Instance());
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(o.search)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() >= 11 &&
            name.compare(name.size() - 11, 11, "_labels.xml") == 0) {
            paths.push_back(entry.path().string());
        }
    }
    files->AddAll(std::move(paths));
    if (files->Count() == 0) {
        std::fprintf(stderr, "no labelled files below %s\n", o.search.c_str());
        return 1;
    }
    const auto run = [files](const std::function<std::unique_ptr<TLabelMatcher>()>& make) {
        return Measure([&](double&) {
            std::unique_ptr<TLabelMatcher> matcher = make();
            TResultsGrid results;
            xml::mijn_labels::IXMLMijnlabelsType mijnLabels;
            return static_cast<long long>(
                SearchLabels(*matcher, files, results, nullptr, mijnLabels).hits);
        });
    };
    const LabelCollator& collator = files->Collator();
    struct Search {
        std::string name;
        std::function<std::unique_ptr<TLabelMatcher>()> make;
    };
    const std::vector<Search> searches = {
        {"single label \"Label 00\"",
         [&] { return TLabelMatcher::ForLabels({"Label 00"}, collator); }},
        {"5 labels",
         [&] {
             return TLabelMatcher::ForLabels(
                 {"Label 00", "Label 01", "Label 02", "Label 03", "Label 04"}, collator);
         }},
        {"glob \"label 0?\"", [&] { return TLabelMatcher::ForGlob("label 0?", collator); }},
        {"regex \"^label 0[0-4]$\"",
         [&] {
             TPatternError error;
             return TLabelMatcher::ForRegex("^label 0[0-4]$", error);
         }},
        // The same hits as the single search: what matching costs, without the extra rows.
        {"5 labels, 1 used",
         [&] {
             return TLabelMatcher::ForLabels(
                 {"Label 00", "Absent 1", "Absent 2", "Absent 3", "Absent 4"}, collator);
         }},
        {"glob \"label 00*\"", [&] { return TLabelMatcher::ForGlob("label 00*", collator); }},
        {"regex \"^label 00$\"",
         [&] {
             TPatternError error;
             return TLabelMatcher::ForRegex("^label 00$", error);
         }},
    };
    int cpus = 0;
    const std::string allowed = CpusAllowed(&cpus);
    std::printf("%zu labelled files below %s; CPUs allowed: %s (%d); load average %s\n\n",
                files->Count(), o.search.c_str(), allowed.c_str(), cpus, LoadAverage().c_str());
    std::vector<TSeries> series;
    for (const Search& search : searches) series.emplace_back(search.name);
    run(searches[0].make);  // the files into the page cache, for every search alike
    for (int round = 0; round < o.rounds; ++round) {
        // Each search goes first in turn.
        for (std::size_t k = 0; k < searches.size(); ++k) {
            const std::size_t s = (k + static_cast<std::size_t>(round)) % searches.size();
            series[s].samples.push_back(run(searches[s].make));
        }
    }
    std::vector<const TSeries*> runs;
    std::vector<TRatio> ratios;
    for (std::size_t s = 0; s < searches.size(); ++s) {
        runs.push_back(&series[s]);
        std::printf("%s: %lld hits\n", searches[s].name.c_str(), series[s].samples.front().count);
        if (s > 0)
            ratios.push_back(Paired(searches[s].name + " / single", series[s], {&series[0]}));
    }
    std::printf("load average after: %s\n\n", LoadAverage().c_str());
    PrintRunTable(runs);
    std::printf("\n");
    PrintRatioTable(ratios);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--rows") {
            o.rows = std::strtoull(value().c_str(), nullptr, 10);
        } else if (arg == "--files") {
            o.files = std::strtoull(value().c_str(), nullptr, 10);
        } else if (arg == "--shape") {
            o.shape = value();
        } else if (arg == "--rounds") {
            o.rounds = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--pin") {
            o.pin = value();
        } else if (arg == "--only") {
            o.only = value();
        } else if (arg == "--search") {
            o.search = value();
        } else {
            std::fprintf(stderr,
                         "usage: bench_hits [--rows N] [--files F] [--shape plain|accented|"
                         "repeated] [--rounds R] [--pin CPUS] [--only NAME]\n"
                         "       bench_hits --search DIR [--rounds R] [--pin CPUS]\n");
            return 2;
        }
    }
    if (o.shape != "plain" && o.shape != "accented" && o.shape != "repeated") {
        std::fprintf(stderr, "unknown shape %s\n", o.shape.c_str());
        return 2;
    }
    if (o.files == 0 || o.rows == 0) {
        std::fprintf(stderr, "--rows and --files must be above 0\n");
        return 2;
    }
    if (!o.pin.empty() && !PinTo(o.pin)) {
        std::fprintf(stderr, "cannot pin to %s\n", o.pin.c_str());
        return 2;
    }
    if (!o.search.empty()) return BenchSearches(o);
    const LabelCollator collator("en_US");
    const auto built = Clock::now();
    const TResultsGrid grid = MakeGrid(o, collator);
    std::printf("%zu rows in %zu files, texts %s, grid built in %.1f s, %.0f MB\n", grid.RowCount(),
                o.files, o.shape.c_str(),
                std::chrono::duration<double>(Clock::now() - built).count(),
                static_cast<double>(grid.MemoryBytes()) / 1e6);

    std::vector<Task> tasks;
    const auto sortTask = [&](std::size_t column, bool descending) {
        TSortState state;
        state.column = column;
        state.direction =
            descending ? TSortState::TDirection::kDescending : TSortState::TDirection::kAscending;
        tasks.push_back(
            {"sort \"" + grid.Header(column) + "\"" + (descending ? " desc" : ""),
             [&grid, &collator, state] {
                 return static_cast<long long>(SortedRows(grid, state, collator).front());
             },
             [&grid, column, descending] { return FloorSort(grid, column, descending); },
             [&grid, column, descending] { return PlainSort(grid, column, descending); }});
    };
    for (std::size_t column = 0; column < grid.ColCount(); ++column) sortTask(column, false);
    sortTask(7, true);
    const auto filterTask = [&](const std::string& text, TFilterKind kind,
                                const std::string& literal) {
        TPatternError error;
        std::shared_ptr<const TResultsFilter> filter = TResultsFilter::Make(text, kind, error);
        if (!filter) {
            std::fprintf(stderr, "%s\n", error.message.c_str());
            std::exit(1);
        }
        tasks.push_back(
            {std::string(kind == TFilterKind::kRegex ? "regex " : "filter ") + "\"" + text + "\"",
             [&grid, filter] {
                 const TFilterOutcome outcome = FilterRows(grid, *filter);
                 if (!outcome.error.empty()) std::exit(3);
                 return static_cast<long long>(
                     std::count(outcome.kept.begin(), outcome.kept.end(), std::uint8_t{1}));
             },
             [&grid, literal] { return FloorFilter(grid, literal); },
             {}});
    };
    filterTask("muziek", TFilterKind::kText, "muziek");
    filterTask("Label 07", TFilterKind::kText, "Label 07");
    filterTask("zzq", TFilterKind::kText, "zzq");
    filterTask("muziek.*stad", TFilterKind::kRegex, "muziek");
    filterTask("^label 0[12]$", TFilterKind::kRegex, "abel 0");
    filterTask("zzq", TFilterKind::kRegex, "zzq");

    int cpus = 0;
    const std::string allowed = CpusAllowed(&cpus);
    std::printf("CPUs allowed: %s (%d); load average %s\n\n", allowed.c_str(), cpus,
                LoadAverage().c_str());
    std::vector<TSeries> programs, floors, plains;
    for (const Task& task : tasks) {
        programs.emplace_back(task.name);
        floors.emplace_back(task.name + " (floor)");
        plains.emplace_back(task.name + " (plain byte sort)");
    }
    for (int round = 0; round < o.rounds; ++round) {
        for (std::size_t t = 0; t < tasks.size(); ++t) {
            if (!o.only.empty() && tasks[t].name.find(o.only) == std::string::npos) continue;
            std::vector<std::pair<TSeries*, const std::function<long long()>*>> runs = {
                {&programs[t], &tasks[t].program}, {&floors[t], &tasks[t].floor}};
            if (tasks[t].plain) runs.push_back({&plains[t], &tasks[t].plain});
            // Each run goes first in turn.
            for (std::size_t k = 0; k < runs.size(); ++k) {
                const auto& [series, work] =
                    runs[(k + static_cast<std::size_t>(round)) % runs.size()];
                series->samples.push_back(Measure([work = work](double&) { return (*work)(); }));
            }
        }
    }
    std::vector<const TSeries*> runs;
    std::vector<TRatio> ratios;
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        if (programs[t].Empty()) continue;
        runs.push_back(&programs[t]);
        runs.push_back(&floors[t]);
        ratios.push_back(Paired(tasks[t].name + " / floor", programs[t], {&floors[t]}));
        if (!plains[t].Empty()) {
            runs.push_back(&plains[t]);
            ratios.push_back(
                Paired(tasks[t].name + " / plain byte sort", programs[t], {&plains[t]}));
        }
        std::printf("%s: %lld\n", tasks[t].name.c_str(), programs[t].samples.front().count);
    }
    std::printf("\n");
    PrintRunTable(runs);
    std::printf("\n");
    PrintRatioTable(ratios);
    return 0;
}
