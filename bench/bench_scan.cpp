// Times label-file discovery against its floor, `find DIR -iname '*_labels.xml' | sort`, on deep,
// uneven trees with long folder names in many scripts, 90% of the files labelled.
//
// Both sides run as child processes that print the list they found, one path a line, and are
// timed from start to exit; their CPU time and largest resident size come from the system.
// Rounds alternate (program, find | sort, find | sort, program, ...) after one warming run each,
// and the first runs are checked to list the very same paths.
//
// Usage: bench_scan [--files N]... [--tree PATH] [--dir FOLDER] [--rounds R] [--keep]
//   --files N     make and measure a deep tree of N files (default: 100000, then 300000)
//   --tree PATH   measure this existing tree instead (one made by gen_corpus --tree deep, say)
//   --dir FOLDER  where trees are made (default /tmp/gleanor_bench_scan); a tree made there
//                 earlier with --keep is used again
//   --rounds R    measured rounds per tree (default 7)
//   --keep        leave the made trees in place (they are removed otherwise)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CorpusTree.h"
#include "core/Discovery.h"
#include "core/FoundFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kMarker = ".bench_tree_complete";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_scan: %s\n", what.c_str());
    std::exit(1);
}

// A file name for file `i`: nine in ten labelled, in several spellings of the suffix; the rest
// are near misses that must not be listed.
std::string FileName(std::size_t i, std::mt19937& rng) {
    char n[24];
    std::snprintf(n, sizeof n, "%06zu", i);
    if (i % 10 == 9) {
        switch (rng() % 5) {
            case 0:
                return std::string("notes ") + n + ".xml";
            case 1:
                return std::string("take") + n + "_labels.xml.bak";
            case 2:
                return std::string("take") + n + "labels.xml";
            case 3:
                return std::string("video ") + n + ".mp4";
            default:
                return std::string("take") + n + "_labels.xmlx";
        }
    }
    switch (rng() % 8) {
        case 0:
            return std::string("EPISODE_") + n + "_LABELS.XML";
        case 1:
            return std::string("Sc\xC3\xA8ne ") + n + " r\xC3\xA9sum\xC3\xA9_Labels.Xml";
        case 2:
            return std::string("interview-") + n + "_labels.xml";
        case 3:
            return std::string(".hidden ") + n + "_labels.xml";
        default:
            return std::string("take ") + n + "_labels.xml";
    }
}

void MakeTree(const fs::path& root, std::size_t files) {
    const corpus::TreePlan plan = corpus::PlanDeepTree(files, 7);
    fs::create_directories(root);
    for (const auto& folder : plan.folders) {
        if (!folder.empty()) fs::create_directory(root / folder);
    }
    std::mt19937 rng(11);
    for (std::size_t i = 0; i < plan.fileFolder.size(); ++i) {
        const fs::path path = root / plan.folders[plan.fileFolder[i]] / FileName(i, rng);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) Fail("cannot create " + path.string());
        ::close(fd);
    }
    std::ofstream(root / kMarker) << files << '\n';
}

// Folders, files, labelled files, mean and longest path length of a tree, as find sees it.
void DescribeTree(const fs::path& root) {
    std::size_t folders = 0, files = 0, labelled = 0, bytes = 0, longest = 0, deepest = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        if (it->is_directory()) {
            ++folders;
            continue;
        }
        ++files;
        const std::string path = it->path().string();
        if (gleanor::IsLabelFileName(it->path().filename().string())) {
            ++labelled;
            bytes += path.size();
            longest = std::max(longest, path.size());
        }
        deepest = std::max(deepest, static_cast<std::size_t>(it.depth()));
    }
    std::printf(
        "tree %s: %zu folders, %zu files, %zu labelled; labelled paths %.0f bytes on "
        "average, %zu at most; %zu folders deep at most\n",
        root.c_str(), folders, files, labelled,
        labelled ? static_cast<double>(bytes) / labelled : 0.0, longest, deepest);
}

double PeakRssMb() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    double maxRssMb = 0;
    std::size_t lines = 0;
};

double CpuMs(const rusage& ru) {
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Reads `fd` to its end, counting lines; keeps the bytes when `keep` is given.
std::size_t Drain(int fd, std::string* keep) {
    static std::vector<char> buffer(1 << 20);
    std::size_t lines = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lines += std::count(buffer.data(), buffer.data() + n, '\n');
        if (keep) keep->append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return lines;
}

pid_t Spawn(const std::vector<std::string>& args, int in, int out, char** env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env) != 0) {
        Fail("cannot run " + args[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Reap(pid_t pid, const char* what, Run& run) {
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail(std::string(what) + " failed");
    }
    run.cpuMs += CpuMs(ru);
    // Processes of a pipeline run side by side: their sizes add up.
    run.maxRssMb += ru.ru_maxrss / 1024.0;
}

// find | sort, both in the C locale (byte order: the cheapest sort there is).
Run RunFindSort(const std::string& root, std::string* keep) {
    static std::vector<std::string> envText;
    static std::vector<char*> env;
    if (env.empty()) {
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "LC_ALL=", 7) != 0) envText.emplace_back(*e);
        }
        envText.emplace_back("LC_ALL=C");
        for (auto& e : envText) env.push_back(e.data());
        env.push_back(nullptr);
    }
    int between[2], out[2];
    if (::pipe2(between, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) Fail("no pipe");
    Run run;
    const auto start = Clock::now();
    const pid_t find = Spawn({"find", root, "-iname", "*_labels.xml"}, -1, between[1], env.data());
    const pid_t sort = Spawn({"sort"}, between[0], out[1], env.data());
    ::close(between[0]);
    ::close(between[1]);
    ::close(out[1]);
    run.lines = Drain(out[0], keep);
    Reap(find, "find", run);
    Reap(sort, "sort", run);
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return run;
}

// This program again, in its child mode: one discovery, its list printed.
Run RunProgram(const std::string& self, const std::string& root, std::string* keep) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) Fail("no pipe");
    Run run;
    const auto start = Clock::now();
    const pid_t child = Spawn({self, "--child", root}, -1, out[1], environ);
    ::close(out[1]);
    run.lines = Drain(out[0], keep);
    Reap(child, "the program's discovery", run);
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return run;
}

bool WriteAll(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int ChildScan(const std::string& root) {
    gleanor::TFoundFiles list(gleanor::LabelCollator::Instance());
    gleanor::ScanLabelFiles(root, list);
    std::string text;
    for (const auto& path : list.Items()) {
        text.append(path).push_back('\n');
        if (text.size() >= (1 << 20)) {
            if (!WriteAll(text)) return 1;
            text.clear();
        }
    }
    return WriteAll(text) ? 0 : 1;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Series {
    std::vector<double> wall, cpu, rss;
    void Add(const Run& r) {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        rss.push_back(r.maxRssMb);
    }
    void Print(const char* name) const {
        const double best = *std::min_element(wall.begin(), wall.end());
        std::printf("%-12s %9.1f %9.1f %11.1f %6.2f %10.1f\n", name, best, Median(wall),
                    Median(cpu), Median(cpu) / Median(wall),
                    *std::max_element(rss.begin(), rss.end()));
    }
};

// Measures one tree; false when the two sides did not list the same paths.
bool Measure(const std::string& self, const std::string& root, int rounds) {
    DescribeTree(root);
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::fflush(stdout);

    // Warm the cache, and check both list the very same paths. The check runs in a process of
    // its own: a child's peak size includes the peak size of the process that started it (the
    // system keeps the larger across exec), so this one must stay small.
    std::fflush(stdout);
    const pid_t checker = ::fork();
    if (checker == 0) {
        std::string programText, findText;
        const Run program = RunProgram(self, root, &programText);
        const Run find = RunFindSort(root, &findText);
        if (SortedLines(programText) != SortedLines(findText)) {
            std::printf("MISMATCH: the program listed %zu paths, find | sort %zu, not the same\n",
                        program.lines, find.lines);
            std::fflush(stdout);
            ::_exit(1);
        }
        std::printf("both list the same %zu paths\n", program.lines);
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    if (checker < 0 || ::waitpid(checker, &status, 0) != checker || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return false;
    }
    std::printf("this process's peak size, counted in each peak below: %.1f MB\n", PeakRssMb());

    Series program, find;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which goes first so neither always follows the other.
        if (r % 2 == 0) {
            program.Add(RunProgram(self, root, nullptr));
            find.Add(RunFindSort(root, nullptr));
        } else {
            find.Add(RunFindSort(root, nullptr));
            program.Add(RunProgram(self, root, nullptr));
        }
    }
    std::printf("%d rounds     best ms median ms median CPU ms   CPUs max RSS MB\n", rounds);
    program.Print("program");
    find.Print("find | sort");
    std::printf("ratio program / find | sort: best %.2f, median %.2f\n",
                *std::min_element(program.wall.begin(), program.wall.end()) /
                    *std::min_element(find.wall.begin(), find.wall.end()),
                Median(program.wall) / Median(find.wall));
    std::printf("load average after: %s\n\n", LoadAverage().c_str());
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return ChildScan(argv[2]);

    std::vector<std::size_t> sizes;
    std::string tree;
    std::string folder = "/tmp/gleanor_bench_scan";
    int rounds = 7;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--files" && hasValue) {
            sizes.push_back(std::strtoull(argv[++i], nullptr, 10));
        } else if (arg == "--tree" && hasValue) {
            tree = argv[++i];
        } else if (arg == "--dir" && hasValue) {
            folder = argv[++i];
        } else if (arg == "--rounds" && hasValue) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--keep") {
            keep = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--files N]... [--tree PATH] [--dir FOLDER] [--rounds R] "
                         "[--keep]\n",
                         argv[0]);
            return 2;
        }
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::printf("CPUs online: %ld\n", ::sysconf(_SC_NPROCESSORS_ONLN));

    if (!tree.empty()) return Measure(self, tree, rounds) ? 0 : 1;

    if (sizes.empty()) sizes = {100000, 300000};
    bool same = true;
    for (const std::size_t files : sizes) {
        const fs::path root = fs::path(folder) / ("deep-" + std::to_string(files));
        const bool reused = fs::exists(root / kMarker);
        if (!reused) {
            fs::remove_all(root);
            std::printf("making a deep tree of %zu files in %s ...\n", files, root.c_str());
            std::fflush(stdout);
            MakeTree(root, files);
        }
        same = Measure(self, root.string(), rounds) && same;
        if (!keep && !reused) fs::remove_all(root);
    }
    return same ? 0 : 1;
}
