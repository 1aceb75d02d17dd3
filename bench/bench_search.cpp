// The searches against the floors of their work, in interleaved rounds:
//   bench_search DIR [--catalogue FILE] [--label NAME] [--rounds N] [--pin CPUS] [--export]
//                    [--no-cli] [--no-batch] [--cli PATH] [--cold-cache]
//                    [--extra 'NAME:VS:ARGS']...
// The file list comes from the program's own discovery. The labels come from the catalogue
// (default: catalogue.xml beside DIR, as gen_corpus writes it); the single search looks for
// --label (default: the catalogue's first label).
//
// Each round runs, each in a process of its own so that its time, CPU time and peak memory are
// its own:
// - in process (forked, no start-up, no discovery, no printing): the floor (one open, fstat
//   and read per file into a reused buffer, an in-place parse with the program's options, a
//   count of the label's entries, on one thread) and the single search; the floor of the
//   batch's reading (every entry's values taken); the batch of every catalogue label into a
//   temporary folder; files of the sizes the batch writes, written plainly with one fdatasync
//   each, on one thread and on one per processor (the batch's write floors);
// - whole processes of gleanor-cli, as a user runs it: `search` printing to a pipe that this
//   program reads to the end, and the print floor (print_floor: the plainest program printing
//   the same text) the same way, the two outputs compared by a hash every round; both again
//   printing to /dev/null; `search --save` against the print floor plus a write floor of the
//   two files it saves; `batch` against the batch's floors.
// --export adds the export alone: every label's real results, searched beforehand, saved.
// --extra times another gleanor-cli command line every round (standard output to /dev/null)
// against VS: floor, gather (the reading floor of the batch), print (the print floor),
// gather+write, search (gleanor-cli search), batch (gleanor-cli batch) or an earlier extra's
// NAME. In ARGS, quoted as a shell quotes, {read} {catalogue} {label} stand for the corpus,
// the catalogue and the label, and {write} for a new empty folder each run.
//
// The program and its floor take turns in going first. Ratios are paired: each round's program
// time over the same round's floor time, then the best and median of those, for wall time and
// for CPU time (user + system, from wait4), which holds even on a busy machine. Pin to one
// processor with `taskset -c 0 bench_search ...` or --pin 0; the processors allowed are printed.
// Whole-process runs get XDG_CONFIG_HOME and XDG_CACHE_HOME in a folder made for this run,
// empty at the start (--cold-cache empties the cache before every run), so that no settings or
// cache of the user's change the figures.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Floor.h"
#include "Paired.h"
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
using bench::Clock;
using bench::TOutputTo;
using bench::TSample;
using bench::TSeries;

namespace {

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

// The write floor in a folder of its own, removed afterwards.
TSample MeasureWriteFloor(const std::vector<std::uintmax_t>& sizes, unsigned threads) {
    const fs::path folder = MakeTempDir("gleanor-write-floor");
    const TSample sample =
        bench::Measure([&](double&) { return WriteFloor(folder, sizes, threads); });
    fs::remove_all(folder);
    return sample;
}

std::vector<std::uintmax_t> FileSizes(const fs::path& folder) {
    std::vector<std::uintmax_t> sizes;
    for (const auto& item : fs::directory_iterator(folder)) sizes.push_back(item.file_size());
    return sizes;
}

long long FolderBytes(const fs::path& folder) {
    long long bytes = 0;
    for (const std::uintmax_t size : FileSizes(folder)) bytes += static_cast<long long>(size);
    return bytes;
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

// Splits a command line as a shell splits words: blanks separate, quotes group.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string Replaced(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
            text.replace(at, name.size(), value);
            at += value.size();
        }
    }
    return text;
}

// Another gleanor-cli command line timed every round against a floor or another run.
struct TExtra {
    std::string vs;
    std::vector<std::string> args;  // with placeholders
    TSeries series;
};

// The folder this program lies in: gleanor-cli is found beside its folder, print_floor in it.
fs::path OwnFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// When the print floor printed something else than the program, says where they part, keeping
// both outputs, and ends the benchmark: the comparison would mean nothing.
[[noreturn]] void OutputsDiffer(const std::vector<std::string>& program,
                                const std::vector<std::string>& floor, const fs::path& keep) {
    const auto capture = [](const std::vector<std::string>& argv, const fs::path& file) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out < 0 || dup2(out, 1) < 0) _exit(127);
            execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
    };
    const fs::path a = keep / "program.txt";
    const fs::path b = keep / "print-floor.txt";
    capture(program, a);
    capture(floor, b);
    std::ifstream ia(a, std::ios::binary), ib(b, std::ios::binary);
    std::string la, lb;
    long long line = 0;
    bool moreA = true, moreB = true;
    while ((moreA = static_cast<bool>(std::getline(ia, la))) |
           (moreB = static_cast<bool>(std::getline(ib, lb)))) {
        ++line;
        if (moreA != moreB || la != lb) break;
    }
    std::fprintf(stderr,
                 "the print floor does not print what gleanor-cli search prints: a comparison of "
                 "the two would mean nothing\nfirst difference at line %lld:\n  program: %s\n  "
                 "floor:   %s\nboth outputs are kept in %s\n",
                 line, moreA ? la.c_str() : "(ended)", moreB ? lb.c_str() : "(ended)",
                 keep.string().c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: bench_search DIR [--catalogue FILE] [--label NAME] [--rounds N] [--pin CPUS]\n"
        "                    [--export] [--no-cli] [--no-batch] [--cli PATH] [--cold-cache]\n"
        "                    [--extra 'NAME:VS:ARGS']...\n";
    // A benchmark of an empty or missing folder measures nothing: say how to call it instead.
    if (argc < 2 || !fs::is_directory(argv[1])) {
        std::fprintf(stderr, "%s", usage);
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
    bool wholeProcess = true;
    bool batches = true;
    bool coldCache = false;
    fs::path cli = OwnFolder().parent_path() / "gleanor-cli";
    const fs::path printFloor = OwnFolder() / "print_floor";
    std::vector<std::pair<std::string, TExtra>> extras;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--catalogue" && hasValue) {
            cataloguePath = argv[++i];
        } else if (arg == "--label" && hasValue) {
            label = argv[++i];
        } else if (arg == "--rounds" && hasValue) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--pin" && hasValue) {
            if (!bench::PinTo(argv[++i])) {
                std::fprintf(stderr, "cannot pin to processors %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--export") {
            exportAlone = true;
        } else if (arg == "--no-cli") {
            wholeProcess = false;
        } else if (arg == "--no-batch") {
            batches = false;
        } else if (arg == "--cold-cache") {
            coldCache = true;
        } else if (arg == "--cli" && hasValue) {
            cli = argv[++i];
        } else if (arg == "--extra" && hasValue) {
            const std::string given = argv[++i];
            const std::size_t first = given.find(':');
            const std::size_t second =
                first == std::string::npos ? first : given.find(':', first + 1);
            if (second == std::string::npos) {
                std::fprintf(stderr, "--extra takes NAME:VS:ARGS\n");
                return 2;
            }
            TExtra extra;
            const std::string name = given.substr(0, first);
            extra.vs = given.substr(first + 1, second - first - 1);
            extra.args = SplitWords(given.substr(second + 1));
            extra.series.name = "gleanor-cli " + name;
            extras.emplace_back(name, std::move(extra));
        } else {
            std::fprintf(stderr, "unknown argument %s\n%s", arg.c_str(), usage);
            return 2;
        }
    }
    if (!extras.empty()) wholeProcess = true;
    if (wholeProcess) {
        for (const fs::path& program : {cli, printFloor}) {
            if (access(program.c_str(), X_OK) != 0) {
                std::fprintf(stderr, "cannot run %s (build it, give --cli PATH or --no-cli)\n",
                             program.c_str());
                return 2;
            }
        }
    }
    // The floors an extra may be held against, and the extras before it.
    for (std::size_t e = 0; e < extras.size(); ++e) {
        static const char* const kFloors[] = {"floor",        "gather", "print",
                                              "gather+write", "search", "batch"};
        const std::string& vs = extras[e].second.vs;
        bool known = std::find(std::begin(kFloors), std::end(kFloors), vs) != std::end(kFloors);
        for (std::size_t before = 0; before < e; ++before) known |= extras[before].first == vs;
        if (!known || (!batches && (vs == "batch" || vs == "gather+write"))) {
            std::fprintf(stderr, "--extra %s: nothing to hold it against named \"%s\"\n",
                         extras[e].first.c_str(), vs.c_str());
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
    const bool haveCatalogue = fs::exists(cataloguePath);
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

    // The whole-process runs' own settings and cache folders.
    const fs::path home = MakeTempDir("gleanor-bench-home");
    const fs::path cache = home / "cache";
    fs::create_directories(home / "config");
    fs::create_directories(cache);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const auto run = [&](const std::vector<std::string>& command, TOutputTo to) {
        if (coldCache) {
            fs::remove_all(cache);
            fs::create_directories(cache);
        }
        return bench::RunCommand(command, to);
    };

    const std::vector<std::string>& paths = list->Items();
    const long long hits = Floor(paths, label);  // also warms the file cache
    int cpusAllowed = 0;
    const std::string cpuList = bench::CpusAllowed(&cpusAllowed);
    const std::string loadBefore = bench::LoadAverage();
    std::printf(
        "corpus %s: %zu labelled files (discovery %.3f s), %.1f MB; %zu labels from %s; "
        "label \"%s\": %lld hits\n",
        corpus.c_str(), list->Count(), scan, bytes / 1e6, labels.size(), cataloguePath.c_str(),
        label.c_str(), hits);
    std::printf("%d rounds; CPUs allowed: %s (%d of %u); load average before: %s\n", rounds,
                cpuList.c_str(), cpusAllowed, std::thread::hardware_concurrency(),
                loadBefore.c_str());
    if (wholeProcess) std::printf("gleanor-cli: %s\n", fs::absolute(cli).c_str());

    TBatchInput batch;
    batch.labels = labels;
    batch.files = list;
    batch.datum = TodayShortDate();

    TSeries floor("floor: read, parse, count (in process)");
    TSeries single("single search (in process)");
    TSeries gathered("floor: read, parse, take all values (in process)");
    TSeries all("batch (in process)");
    TSeries exported("export alone (in process)");
    TSeries written("write floor, batch's files, one thread");
    TSeries writtenByAll("write floor, batch's files, threads");
    TSeries cliPipe("gleanor-cli search > pipe");
    TSeries printPipe("print floor > pipe");
    TSeries cliNull("gleanor-cli search > /dev/null");
    TSeries printNull("print floor > /dev/null");
    TSeries cliSave("gleanor-cli search --save");
    TSeries savedFloor("write floor, saved files");
    TSeries cliBatch("gleanor-cli batch");

    const unsigned cpus = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::uintmax_t> sizes;      // of the files the batch writes
    std::vector<std::uintmax_t> saveSizes;  // of the two files `search --save` writes
    const std::vector<std::string> cliSearch = {cli.string(), "search", "--read", corpus,
                                                "--label",    label,    "--quiet"};
    const std::vector<std::string> floorPrint = {printFloor.string(), corpus, label};
    const fs::path work = home / "work";
    fs::create_directories(work);
    const std::map<std::string, std::string> fixed = {
        {"{read}", corpus}, {"{catalogue}", cataloguePath}, {"{label}", label}};

    for (int round = 0; round < rounds; ++round) {
        // The program and its floor take turns in going first.
        const bool floorFirst = round % 2 == 1;
        const auto pair = [floorFirst](const std::function<void()>& program,
                                       const std::function<void()>& floorRun) {
            if (floorFirst) floorRun();
            program();
            if (!floorFirst) floorRun();
        };

        pair(
            [&] {
                single.samples.push_back(bench::Measure([&](double& bytesPerHit) {
                    TResultsGrid results;
                    TLines log;
                    xml::mijn_labels::IXMLMijnlabelsType loaded;
                    const TSearchCounts counts = SearchLabel(label, list, results, &log, loaded);
                    bytesPerHit = counts.hits ? double(results.MemoryBytes()) / counts.hits : 0;
                    return static_cast<long long>(counts.hits);
                }));
            },
            [&] {
                floor.samples.push_back(
                    bench::Measure([&](double&) { return Floor(paths, label); }));
            });

        if (batches) {
            gathered.samples.push_back(bench::Measure([&](double&) { return GatherFloor(paths); }));
            const fs::path out = MakeTempDir("gleanor-batch");
            all.samples.push_back(bench::Measure([&](double&) {
                TSearchState state;
                batch.schrijfDir = out.string();
                SearchAllLabels(batch, state);
                return FolderBytes(out);
            }));
            if (sizes.empty()) sizes = FileSizes(out);
            fs::remove_all(out);
            written.samples.push_back(MeasureWriteFloor(sizes, 1));
            writtenByAll.samples.push_back(MeasureWriteFloor(sizes, cpus));
        }
        if (exportAlone) {
            const fs::path saved = MakeTempDir("gleanor-export");
            exported.samples.push_back(bench::Measure([&](double& saving) {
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
        if (!wholeProcess) continue;

        pair([&] { cliPipe.samples.push_back(run(cliSearch, TOutputTo::kPipe)); },
             [&] { printPipe.samples.push_back(run(floorPrint, TOutputTo::kPipe)); });
        const TSample& printed = cliPipe.samples.back();
        const TSample& floorPrinted = printPipe.samples.back();
        if (printed.hash != floorPrinted.hash || printed.count != floorPrinted.count) {
            OutputsDiffer(cliSearch, floorPrint, home);
        }
        pair([&] { cliNull.samples.push_back(run(cliSearch, TOutputTo::kNull)); },
             [&] { printNull.samples.push_back(run(floorPrint, TOutputTo::kNull)); });

        const fs::path save = work / "Results_bench.xml";
        const fs::path saveText = TextFilePathFor(save.string());
        std::vector<std::string> cliSaveArgs = cliSearch;
        cliSaveArgs.insert(cliSaveArgs.end(), {"--save", save.string()});
        cliSave.samples.push_back(run(cliSaveArgs, TOutputTo::kNull));
        cliSave.samples.back().count =
            static_cast<long long>(fs::file_size(save) + fs::file_size(saveText));
        if (saveSizes.empty()) saveSizes = {fs::file_size(save), fs::file_size(saveText)};
        fs::remove(save);
        fs::remove(saveText);
        savedFloor.samples.push_back(MeasureWriteFloor(saveSizes, 1));

        if (batches && haveCatalogue) {
            const fs::path out = MakeTempDir("gleanor-cli-batch");
            cliBatch.samples.push_back(run({cli.string(), "batch", "--read", corpus, "--catalogue",
                                            cataloguePath, "--write", out.string(), "--quiet"},
                                           TOutputTo::kNull));
            cliBatch.samples.back().count = FolderBytes(out);
            fs::remove_all(out);
        }
        for (auto& [name, extra] : extras) {
            const fs::path out = MakeTempDir("gleanor-extra");
            std::map<std::string, std::string> values = fixed;
            values["{write}"] = out.string();
            std::vector<std::string> command = {cli.string()};
            for (const std::string& arg : extra.args) command.push_back(Replaced(arg, values));
            extra.series.samples.push_back(run(command, TOutputTo::kNull));
            extra.series.samples.back().count = FolderBytes(out);
            fs::remove_all(out);
        }
    }

    const TSeries writes =
        bench::LowerOf("write floor, batch's files, the lower", written, writtenByAll);
    std::printf("load average after: %s\n\n", bench::LoadAverage().c_str());
    std::vector<const TSeries*> runs = {&floor, &single, &gathered, &all, &written, &writtenByAll};
    if (exportAlone) runs.push_back(&exported);
    for (const TSeries* s :
         {&printPipe, &cliPipe, &printNull, &cliNull, &cliSave, &savedFloor, &cliBatch}) {
        runs.push_back(s);
    }
    for (const auto& [name, extra] : extras) runs.push_back(&extra.series);
    bench::PrintRunTable(runs);

    std::printf("\n");
    std::vector<bench::TRatio> ratios = {
        bench::Paired("single search / floor (in process)", single, {&floor}),
        bench::Paired("batch / (all-values floor + lower write floor) (in process)", all,
                      {&gathered, &writes}),
        bench::Paired("batch / lower write floor (in process)", all, {&writes}),
        bench::Paired("batch / single search (in process)", all, {&single}),
        bench::Paired("gleanor-cli search > pipe / print floor > pipe", cliPipe, {&printPipe}),
        bench::Paired("gleanor-cli search > /dev/null / print floor > /dev/null", cliNull,
                      {&printNull}),
        bench::Paired("gleanor-cli search --save / (print floor > /dev/null + write floor)",
                      cliSave, {&printNull, &savedFloor}),
        bench::Paired("gleanor-cli batch / (all-values floor + lower write floor)", cliBatch,
                      {&gathered, &writes}),
    };
    for (std::size_t e = 0; e < extras.size(); ++e) {
        const TExtra& extra = extras[e].second;
        const std::map<std::string, std::vector<const TSeries*>> floors = {
            {"floor", {&floor}},     {"gather", {&gathered}},
            {"print", {&printNull}}, {"gather+write", {&gathered, &writes}},
            {"search", {&cliNull}},  {"batch", {&cliBatch}}};
        std::vector<const TSeries*> against;
        std::string againstName;
        const auto found = floors.find(extra.vs);
        if (found != floors.end()) {
            against = found->second;
            for (const TSeries* s : against) {
                againstName += (againstName.empty() ? "" : " + ") + s->name;
            }
            if (against.size() > 1) againstName = "(" + againstName + ")";
        } else {
            for (std::size_t before = 0; before < e; ++before) {
                if (extras[before].first == extra.vs) against = {&extras[before].second.series};
            }
            againstName = "gleanor-cli " + extra.vs;
        }
        const std::string name = extra.series.name + " / " + againstName;
        ratios.push_back(against.size() == 2
                             ? bench::Paired(name, extra.series, {against[0], against[1]})
                             : bench::Paired(name, extra.series, {against[0]}));
    }
    bench::PrintRatioTable(ratios);

    std::printf("\n");
    if (!single.Empty() && single.samples.back().extra > 0) {
        const TSample& s = single.samples.back();
        std::printf("results grid: %.1f bytes per hit; search %.2f us per hit\n", s.extra,
                    s.count ? single.Best() / s.count * 1e6 : 0.0);
    }
    if (!cliPipe.Empty()) {
        std::printf(
            "gleanor-cli search printed %lld bytes, the print floor the same (hash %016llx)\n",
            cliPipe.samples.back().count,
            static_cast<unsigned long long>(cliPipe.samples.back().hash));
    }
    if (!exported.Empty()) {
        std::vector<double> saving;
        for (const TSample& s : exported.samples) saving.push_back(s.extra);
        std::printf("export alone: saving best %.3f s, median %.3f s (%lld bytes written)\n",
                    bench::BestOf(saving), bench::MedianOf(saving), exported.samples.back().count);
    }
    if (batches) {
        std::size_t oneThread = 0;
        for (std::size_t r = 0; r < written.samples.size(); ++r) {
            oneThread += written.samples[r].wall <= writtenByAll.samples[r].wall;
        }
        std::printf("the lower write floor was the one-thread one in %zu of %zu rounds\n",
                    oneThread, written.samples.size());
    }
    fs::remove_all(home);
    return 0;
}
