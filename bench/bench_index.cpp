// The single search with the label index against the floor of a search, in interleaved rounds:
//   bench_index DIR [--label NAME] [--rounds N] [--changed PERCENT]
// Each round runs, each in a process of its own (forked, no start-up, no discovery):
// - the floor: one open, fstat and read per file into a reused buffer, an in-place parse with
//   the program's options, a count of the label's entries, on one thread;
// - the search as it was, reading every file (no index);
// - the first search with the index: none there at the start, so every file is read and the
//   index written;
// - the repeat search: every file unchanged since the index was written;
// - the search after PERCENT % of the files (default 1) were changed (each given a new
//   modification time, which the index must take as a change: they are read anew), the index
//   then brought up to date.
// The index lives in a cache folder made for this run. Ratios are paired round by round (each
// round's search over the same round's floor), best and median, wall and CPU time; the
// processors allowed are printed. The index's size is given against the labelled files' size.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Floor.h"
#include "Paired.h"
#include "core/Collation.h"
#include "core/Discovery.h"
#include "core/FoundFiles.h"
#include "core/LabelIndex.h"
#include "core/LabelSearch.h"

namespace {

using namespace gleanor;
using bench::TSeries;

long long Search(const std::shared_ptr<const TFoundFiles>& files, const std::string& label,
                 const TIndexPlace* place) {
    TResultsGrid results;
    xml::mijn_labels::IXMLMijnlabelsType document;
    std::vector<TSkippedFile> skipped;
    const TSearchCounts counts =
        SearchLabel(label, files, results, nullptr, document, nullptr, &skipped, nullptr, place);
    return counts.hits;
}

void Row(const bench::TRatio& ratio) {
    std::printf("| %s | %.3f | %.3f | %.3f | %.3f |\n", ratio.name.c_str(),
                bench::BestOf(ratio.wall), bench::MedianOf(ratio.wall), bench::BestOf(ratio.cpu),
                bench::MedianOf(ratio.cpu));
}

void Times(const TSeries& series) {
    std::printf("| %s | %.3f | %.3f | %.3f | %.2f | %.0f |\n", series.name.c_str(), series.Best(),
                series.Median(), series.MedianCpu(), series.CpusUsed(), series.MaxRssMb());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: bench_index DIR [--label NAME] [--rounds N] [--changed PERCENT]\n");
        return 2;
    }
    const std::string corpus = argv[1];
    std::string label = "Label 00";
    int rounds = 5;
    double changedPercent = 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--label") label = argv[i + 1];
        if (option == "--rounds") rounds = std::atoi(argv[i + 1]);
        if (option == "--changed") changedPercent = std::atof(argv[i + 1]);
    }
    char cacheTemplate[] = "/tmp/bench_index_cacheXXXXXX";
    const std::string cache = ::mkdtemp(cacheTemplate);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);

    const LabelCollator& collator = LabelCollator::Instance();
    auto list = std::make_shared<TFoundFiles>(collator);
    ScanLabelFiles(corpus, *list);
    const std::shared_ptr<const TFoundFiles> files = list;
    const std::vector<std::string>& paths = files->Items();
    std::uintmax_t labelledBytes = 0;
    for (const std::string& path : paths) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec) labelledBytes += size;
    }
    TIndexPlace place;
    place.readFolder = corpus;
    place.indexFile = IndexFileOf(corpus);
    const std::size_t step = changedPercent > 0
                                 ? std::max<std::size_t>(1, std::size_t(100 / changedPercent))
                                 : paths.size() + 1;

    int cpus = 0;
    const std::string cpuList = bench::CpusAllowed(&cpus);
    std::printf("corpus %s: %zu labelled files, %.1f MB; label \"%s\"; %d rounds; CPUs %s (%d)\n",
                corpus.c_str(), paths.size(), labelledBytes / 1e6, label.c_str(), rounds,
                cpuList.c_str(), cpus);

    TSeries floor("floor: read, parse, count");
    TSeries plain("search, no index");
    TSeries first("first search, index written");
    TSeries repeat("repeat search, nothing changed");
    TSeries changed("search, " + std::to_string(changedPercent) + "% changed");
    long long hits = -1;
    const auto check = [&](long long got, const char* what) {
        if (hits < 0) hits = got;
        if (got != hits) {
            std::fprintf(stderr, "%s found %lld hits, not %lld\n", what, got, hits);
            std::exit(1);
        }
    };
    for (int round = 0; round < rounds; ++round) {
        // The floor goes first in even rounds, last in odd ones.
        const auto measureFloor = [&] {
            floor.samples.push_back(bench::Measure([&](double&) {
                return static_cast<long long>(bench::FloorSearch(paths, label).hits);
            }));
        };
        if (round % 2 == 0) measureFloor();
        plain.samples.push_back(
            bench::Measure([&](double&) { return Search(files, label, nullptr); }));
        check(plain.samples.back().count, "the search without index");
        ::unlink(place.indexFile.c_str());
        first.samples.push_back(
            bench::Measure([&](double&) { return Search(files, label, &place); }));
        check(first.samples.back().count, "the first search");
        repeat.samples.push_back(
            bench::Measure([&](double&) { return Search(files, label, &place); }));
        check(repeat.samples.back().count, "the repeat search");
        // A new modification time for one file in `step`, a different share each round.
        for (std::size_t i = std::size_t(round) % step; i < paths.size(); i += step) {
            const struct timespec times[2] = {{0, UTIME_NOW}, {1000000 + round, 0}};
            ::utimensat(AT_FDCWD, paths[i].c_str(), times, 0);
        }
        changed.samples.push_back(
            bench::Measure([&](double&) { return Search(files, label, &place); }));
        check(changed.samples.back().count, "the search after changes");
        if (round % 2 == 1) measureFloor();
    }
    struct stat index {};
    ::stat(place.indexFile.c_str(), &index);

    std::printf("\n%lld hits; index %.1f MB = %.3f x the labelled files\n\n", hits,
                index.st_size / 1e6, double(index.st_size) / double(labelledBytes));
    std::printf("| run | best s | median s | median CPU s | CPUs used | peak MB |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const TSeries* series : {&floor, &plain, &first, &repeat, &changed}) Times(*series);
    std::printf(
        "\n| ratio (paired per round) | best wall | median wall | best CPU | median CPU |\n");
    std::printf("|---|---|---|---|---|\n");
    Row(bench::Paired("search, no index / floor", plain, {&floor}));
    Row(bench::Paired("first search with index / search, no index", first, {&plain}));
    Row(bench::Paired("repeat search / floor", repeat, {&floor}));
    Row(bench::Paired("search with changes / floor", changed, {&floor}));
    std::filesystem::remove_all(cache);
    return 0;
}
