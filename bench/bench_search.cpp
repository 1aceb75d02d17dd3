// The searches against the floor of their work, in interleaved rounds:
//   bench_search DIR [--catalogue FILE] [--label NAME] [--rounds N] [--export]
// The file list comes from the program's own discovery. The labels come from the catalogue
// (default: catalogue.xml beside DIR, as gen_corpus writes it); the single search looks for
// --label (default: the catalogue's first label). Each round runs, each in a process of its own
// so that its peak memory is its own: the floor (one open, fstat and read per file into a reused
// buffer, an in-place parse with the program's options, a count of the label's entries, on one
// thread), the single search, and the batch of every catalogue label into a temporary folder.
// --export adds the export alone: every label's real results, searched beforehand, saved.
// Each round also writes files of the sizes the batch writes, plainly, on one thread and on one
// per processor (the batch's write floors), and reads every file taking every entry's values (the
// floor of the batch's reading).
// Prints best and median wall time, CPUs used (CPU time / wall), peak memory, and the ratios.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Floor.h"
#include "core/AvailableLabels.h"
#include "core/BatchSearch.h"
#include "core/Collation.h"
#include "core/Discovery.h"
#include "core/FormatSettings.h"
#include "core/LabelSearch.h"
#include "core/ResultsExport.h"
#include "documents/XML_de_labels.h"

namespace fs = std::filesystem;
using namespace gleanor;
using Clock = std::chrono::steady_clock;

namespace {

// What one measured run gives: its wall time, CPU time, peak memory and a count to check.
struct TSample {
    double wall = 0;
    double cpu = 0;
    double maxRssMb = 0;
    long long count = 0;  // hits found, or bytes written
    double extra = 0;     // bytes per hit of the results grid, where measured
};

// Runs `work` in a child process and measures it there; `work` returns the count and may set
// `extra`.
TSample Measure(const std::function<long long(double& extra)>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        TSample sample;
        const auto start = Clock::now();
        sample.count = work(sample.extra);
        sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (write(pipeEnds[1], &sample, sizeof sample) != sizeof sample) _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    TSample sample;
    const bool got = read(pipeEnds[0], &sample, sizeof sample) == sizeof sample;
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measured run failed\n");
        std::exit(1);
    }
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    sample.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    sample.maxRssMb = usage.ru_maxrss / 1024.0;
    return sample;
}

// The floor (Floor.h); every file must load, or the comparison means nothing.
long long Floor(const std::vector<std::string>& paths, const std::string& label) {
    const bench::TFloorCounts counts = bench::FloorSearch(paths, label);
    if (counts.failures != 0) {
        std::fprintf(stderr,
                     "%zu of the labelled files do not load: the benchmark needs a corpus "
                     "whose every file loads\n",
                     counts.failures);
        std::exit(2);
    }
    return static_cast<long long>(counts.hits);
}

// The floor of the batch's reading (Floor.h): every entry's values taken, on one thread.
long long GatherFloor(const std::vector<std::string>& paths) {
    const bench::TGatherCounts counts = bench::FloorGather(paths);
    if (counts.failures != 0) std::exit(2);  // the search floor has said why
    return static_cast<long long>(counts.bytes);
}

// The floor of the batch's writing: files of the sizes it writes, each written from one buffer
// used again, handed to the disk as it is written and stored with one fdatasync, as the program
// stores each file; on `threads` threads taking the files in turn.
long long WriteFloor(const fs::path& folder, const std::vector<std::uintmax_t>& sizes,
                     unsigned threads) {
    std::atomic<std::size_t> next{0};
    std::atomic<long long> written{0};
    const auto writer = [&] {
        // In steps of 1 MB from one buffer, each handed to the disk at once, so that a large
        // file is on its way while the rest is written, not all after the last write.
        constexpr std::size_t kStep = std::size_t{1} << 20;
        const std::vector<char> buffer(kStep, 'x');
        for (std::size_t i = next++; i < sizes.size(); i = next++) {
            const std::string path = (folder / std::to_string(i)).string();
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            std::size_t done = 0;
            while (done < sizes[i]) {
                const ssize_t n = write(fd, buffer.data(), std::min(kStep, sizes[i] - done));
                if (n <= 0) std::abort();
                sync_file_range(fd, static_cast<off_t>(done), n, SYNC_FILE_RANGE_WRITE);
                done += static_cast<std::size_t>(n);
            }
            if (fdatasync(fd) != 0) std::abort();
            close(fd);
            written += static_cast<long long>(done);
        }
    };
    std::vector<std::thread> others;
    for (unsigned t = 1; t < threads; ++t) others.emplace_back(writer);
    writer();
    for (std::thread& other : others) other.join();
    return written;
}

fs::path MakeTempDir(const char* tag) {
    std::string pattern = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

std::vector<std::string> CatalogueLabels(const std::string& path) {
    std::vector<std::string> labels;
    if (fs::exists(path)) {
        TStringGrid grid(CatalogueGridHeaders(), 0);
        FillAvailableLabels(*xml::de_labels::LoadLabels(path), grid);
        for (std::size_t r = 0; r < grid.RowCount(); ++r) labels.push_back(grid.Cell(3, r));
    }
    return labels;
}

struct TSeries {
    std::vector<TSample> samples;
    double Best() const {
        double best = 1e300;
        for (const TSample& s : samples) best = std::min(best, s.wall);
        return best;
    }
    double Median() const {
        std::vector<double> walls;
        for (const TSample& s : samples) walls.push_back(s.wall);
        std::sort(walls.begin(), walls.end());
        return walls.empty() ? 0 : walls[walls.size() / 2];
    }
    double Cpus() const {
        double cpu = 0, wall = 0;
        for (const TSample& s : samples) {
            cpu += s.cpu;
            wall += s.wall;
        }
        return wall > 0 ? cpu / wall : 0;
    }
    double MaxRssMb() const {
        double rss = 0;
        for (const TSample& s : samples) rss = std::max(rss, s.maxRssMb);
        return rss;
    }
};

void Print(const char* name, const TSeries& series, const char* countName) {
    std::printf("%-22s best %7.3f s  median %7.3f s  CPUs %4.2f  max RSS %7.1f MB  %s %lld\n", name,
                series.Best(), series.Median(), series.Cpus(), series.MaxRssMb(), countName,
                series.samples.empty() ? 0 : series.samples.back().count);
}

}  // namespace

int main(int argc, char** argv) {
    // A benchmark of an empty or missing folder measures nothing: say how to call it instead.
    if (argc < 2 || !fs::is_directory(argv[1])) {
        std::fprintf(stderr,
                     "usage: bench_search DIR [--catalogue FILE] [--label NAME] [--rounds N] "
                     "[--export]\n");
        return 2;
    }
    const std::string corpus = argv[1];
    std::string cataloguePath =
        (fs::path(corpus).lexically_normal().parent_path() / "catalogue.xml").string();
    if (fs::path(corpus).filename().empty()) {
        cataloguePath = (fs::path(corpus).parent_path().parent_path() / "catalogue.xml").string();
    }
    std::string label;
    int rounds = 5;
    bool exportAlone = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--catalogue" && i + 1 < argc) {
            cataloguePath = argv[++i];
        } else if (arg == "--label" && i + 1 < argc) {
            label = argv[++i];
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--export") {
            exportAlone = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    SetProgramFormats();
    const auto scanStart = Clock::now();
    auto list = std::make_shared<TFoundFiles>(LabelCollator::Instance());
    ScanLabelFiles(corpus, *list);
    const double scan = std::chrono::duration<double>(Clock::now() - scanStart).count();
    if (list->Count() == 0) {
        std::fprintf(stderr, "no labelled files below %s\n", corpus.c_str());
        return 2;
    }
    std::vector<std::string> labels = CatalogueLabels(cataloguePath);
    if (labels.empty()) {
        for (int i = 0; i < 50; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Label %02d", i);
            labels.push_back(name);
        }
    }
    if (label.empty()) label = labels.front();
    std::uintmax_t bytes = 0;
    for (const std::string& path : list->Items()) bytes += fs::file_size(path);
    std::printf(
        "corpus: %zu labelled files (discovery %.3f s), %.1f MB, %zu labels from %s; "
        "%d rounds, %u CPUs\n",
        list->Count(), scan, bytes / 1e6, labels.size(), cataloguePath.c_str(), rounds,
        std::thread::hardware_concurrency());

    const std::vector<std::string>& paths = list->Items();
    Floor(paths, label);  // warms the file cache

    TBatchInput batch;
    batch.labels = labels;
    batch.files = list;
    batch.datum = TodayShortDate();

    TSeries floor, single, gathered, all, exported, written, writtenByAll;
    const unsigned cpus = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::uintmax_t> sizes;  // of the files the batch writes
    for (int round = 0; round < rounds; ++round) {
        floor.samples.push_back(Measure([&](double&) { return Floor(paths, label); }));
        single.samples.push_back(Measure([&](double& bytesPerHit) {
            TResultsGrid results;
            TLines log;
            xml::mijn_labels::IXMLMijnlabelsType loaded;
            const TSearchCounts counts = SearchLabel(label, list, results, &log, loaded);
            bytesPerHit = counts.hits ? double(results.MemoryBytes()) / counts.hits : 0;
            return static_cast<long long>(counts.hits);
        }));
        gathered.samples.push_back(Measure([&](double&) { return GatherFloor(paths); }));
        const fs::path out = MakeTempDir("gleanor-batch");
        all.samples.push_back(Measure([&](double&) {
            TSearchState state;
            batch.schrijfDir = out.string();
            SearchAllLabels(batch, state);
            long long written = 0;
            for (const auto& item : fs::directory_iterator(out)) written += item.file_size();
            return written;
        }));
        if (sizes.empty()) {
            for (const auto& item : fs::directory_iterator(out)) sizes.push_back(item.file_size());
        }
        fs::remove_all(out);
        const fs::path plain = MakeTempDir("gleanor-write-floor");
        written.samples.push_back(Measure([&](double&) { return WriteFloor(plain, sizes, 1); }));
        fs::remove_all(plain);
        const fs::path parallel = MakeTempDir("gleanor-write-floor");
        writtenByAll.samples.push_back(
            Measure([&](double&) { return WriteFloor(parallel, sizes, cpus); }));
        fs::remove_all(parallel);
        if (exportAlone) {
            const fs::path saved = MakeTempDir("gleanor-export");
            exported.samples.push_back(Measure([&](double& saving) {
                // Every label's real results first; only their saving is timed.
                std::vector<TResultsGrid> grids(labels.size());
                for (std::size_t l = 0; l < labels.size(); ++l) {
                    TLines log;
                    xml::mijn_labels::IXMLMijnlabelsType loaded;
                    SearchLabel(labels[l], list, grids[l], nullptr, loaded);
                }
                const auto start = Clock::now();
                long long written = 0;
                for (std::size_t l = 0; l < labels.size(); ++l) {
                    std::string fnExcel;
                    TLines log;
                    const std::string fnSave =
                        (saved / ProposedResultsName(std::to_string(l))).string();
                    SaveResults(fnSave, labels[l], grids[l], batch.datum, fnExcel, log);
                    written +=
                        static_cast<long long>(fs::file_size(fnSave) + fs::file_size(fnExcel));
                }
                saving = std::chrono::duration<double>(Clock::now() - start).count();
                return written;
            }));
            fs::remove_all(saved);
        }
    }

    Print("floor", floor, "hits");
    Print("single search", single, "hits");
    Print("read floor, all values", gathered, "bytes taken");
    Print("batch", all, "bytes written");
    Print("write floor", written, "bytes written");
    Print("write floor, threads", writtenByAll, "bytes written");
    if (!single.samples.empty() && single.samples.back().extra > 0) {
        const TSample& s = single.samples.back();
        std::printf("results grid: %.1f bytes per hit; search %.2f us per hit\n", s.extra,
                    s.count ? single.Best() / s.count * 1e6 : 0.0);
    }
    if (!exported.samples.empty()) {
        std::vector<double> saving;
        for (const TSample& s : exported.samples) saving.push_back(s.extra);
        std::sort(saving.begin(), saving.end());
        std::printf("export alone           best %7.3f s  median %7.3f s  (%lld bytes written)\n",
                    saving.front(), saving[saving.size() / 2], exported.samples.back().count);
    }
    std::printf("single search / floor:  best %.2f  median %.2f\n", single.Best() / floor.Best(),
                single.Median() / floor.Median());
    std::printf("batch / single search:  best %.2f  median %.2f\n", all.Best() / single.Best(),
                all.Median() / single.Median());
    // The lower of the two write floors is the one the batch is held against.
    const TSeries& writes = writtenByAll.Median() < written.Median() ? writtenByAll : written;
    std::printf("batch / write floor:    best %.2f  median %.2f  (the %s one)\n",
                all.Best() / writes.Best(), all.Median() / writes.Median(),
                &writes == &written ? "one-thread" : "threads");
    // The batch cannot do less than read every entry's values and store what it writes.
    std::printf("batch / (read floor, all values + write floor):  best %.2f  median %.2f\n",
                all.Best() / (gathered.Best() + writes.Best()),
                all.Median() / (gathered.Median() + writes.Median()));
    return 0;
}
