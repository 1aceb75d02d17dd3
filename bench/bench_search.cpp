// Times the searches against reading and parsing the same files:
//   bench_search [corpus folder] [labels=50] [repeat=3]
// Without a folder it writes a corpus of 10,000 files x 100 entries over 50 labels with the
// gen_corpus tool next to it, and removes it afterwards. Catalogue labels are "Label 00" up to
// the number of labels. Prints each time (best of `repeat`), the ratios, and the export alone
// of about as many rows as the batch writes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "core/BatchSearch.h"
#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/ResultsExport.h"
#include "core/StringGrid.h"

namespace fs = std::filesystem;
using namespace gleanor;

namespace {

double BestSeconds(int repeat, const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string data(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    return data;
}

fs::path MakeTempDir(const char* tag) {
    std::string pattern = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

std::string LabelName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Label %02d", i);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path corpus = argc > 1 ? fs::path(argv[1]) : fs::path();
    const int labels = argc > 2 ? std::atoi(argv[2]) : 50;
    const int repeat = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
    const bool generated = corpus.empty();
    if (generated) {
        corpus = MakeTempDir("gleanor-corpus");
        const fs::path tool = fs::absolute(argv[0]).parent_path() / "gen_corpus";
        const std::string command = "\"" + tool.string() + "\" \"" + corpus.string() +
                                    "\" 10000 100 " + std::to_string(labels);
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "generating the corpus failed\n");
            return 1;
        }
    }

    std::vector<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(corpus)) {
        const std::string name = item.path().filename().string();
        if (item.is_regular_file() && name.size() > 11 &&
            name.compare(name.size() - 11, 11, "_labels.xml") == 0) {
            paths.push_back(item.path().string());
        }
    }
    const LabelCollator& collator = LabelCollator::Instance();
    const auto list = std::make_shared<TFoundFiles>(collator);
    list->AddAll(paths);
    const TFoundFiles& files = *list;

    // Warm the file cache, so that every timing reads from memory.
    std::uintmax_t bytes = 0;
    for (const auto& path : files.Items()) bytes += ReadWhole(path).size();
    std::printf("corpus: %zu files, %.1f MB, %d labels, best of %d\n", files.Count(),
                static_cast<double>(bytes) / 1e6, labels, repeat);

    const double parse = BestSeconds(repeat, [&] {
        for (const auto& path : files.Items()) {
            const std::string data = ReadWhole(path);
            pugi::xml_document doc;
            if (!doc.load_buffer(data.data(), data.size())) std::abort();
        }
    });
    std::printf("read + pugixml parse:        %8.3f s\n", parse);

    TResultsGrid results(100);
    TLines log;
    xml::mijn_labels::IXMLMijnlabelsType mijnLabels;
    TSearchCounts counts;
    const double single = BestSeconds(repeat, [&] {
        log.Clear();
        counts = SearchLabel(LabelName(0), list, results, &log, mijnLabels);
    });
    std::printf("SearchLabel \"%s\":         %8.3f s  (%d hits in %d files)\n",
                LabelName(0).c_str(), single, counts.hits, counts.files);

    // The grid as a search fills it, for one million hits.
    const double fill = BestSeconds(repeat, [&] {
        TResultsGrid grid(100);
        grid.Reset(list);
        for (int hit = 0; hit < 1000000; ++hit) {
            const std::string values[6] = {
                "Label 00",
                std::to_string(hit),
                std::to_string(hit + 2),
                std::to_string(1000000 + hit),
                std::to_string(1002000 + hit),
                "Een zin van een stuk of tien woorden over wat er gebeurt."};
            const std::string_view views[6] = {values[0], values[1], values[2],
                                               values[3], values[4], values[5]};
            grid.AddRow(static_cast<std::uint32_t>(hit / 100), views, 6);
        }
    });
    std::printf("grid fill, 1,000,000 rows:   %8.3f s\n", fill);

    // The export alone: the single search's rows saved once per label, about what the batch
    // writes, so that the batch's time can be split into reading and writing.
    const fs::path exportDir = MakeTempDir("gleanor-export");
    const double exportOnly = BestSeconds(repeat, [&] {
        std::string fnExcel;
        for (int i = 0; i < labels; ++i) {
            SaveResults((exportDir / ("Results_" + std::to_string(i) + ".xml")).string(),
                        LabelName(0), results, "05-03-2025", fnExcel, log);
        }
    });
    fs::remove_all(exportDir);
    std::printf("SaveResults of those rows x%d: %6.3f s  (%zu rows each)\n", labels, exportOnly,
                results.RowCount());

    TBatchInput input;
    for (int i = 0; i < labels; ++i) input.labels.push_back(LabelName(i));
    input.files = list;
    const fs::path writeDir = MakeTempDir("gleanor-results");
    input.schrijfDir = writeDir.string();
    input.datum = "05-03-2025";
    const double batch = BestSeconds(repeat, [&] {
        TSearchState state;
        SearchAllLabels(input, state);
    });
    std::uintmax_t written = 0;
    for (const auto& item : fs::directory_iterator(writeDir)) written += item.file_size();
    std::printf("SearchAllLabels, %d labels:  %8.3f s  (%.1f MB of results written)\n", labels,
                batch, static_cast<double>(written) / 1e6);

    std::printf("single search / parse:       %8.2f  (target <= 1.5)\n", single / parse);
    std::printf("batch / single search:       %8.2f  (target <= 3)\n", batch / single);
    std::printf("grid fill of 1M / search:    %8.2f\n", fill / single);
    std::printf("batch - export alone:        %8.3f s  (reading, matching, grids)\n",
                batch - exportOnly);

    fs::remove_all(writeDir);
    if (generated) fs::remove_all(corpus);
    return 0;
}
