// Times label-file discovery (scan plus the sorted, de-duplicated list) against
// `find DIR -iname '*_labels.xml'` on the same tree, alternating runs after warming the cache.
//
// Usage: bench_scan [folder] [--keep]
//   folder  where the tree is made (default /tmp/gleanor_bench_scan); a tree made there earlier
//           and kept is used again.
//   --keep  leave the tree in place afterwards (it is removed otherwise).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Discovery.h"
#include "core/FoundFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTop = 10;             // folders below the root
constexpr int kMiddle = 9;           // folders below each of those
constexpr int kLeaves = 110;         // below each middle folder: 10 + 90 + 9,900 = 10,000 folders
constexpr int kFilesPerFolder = 10;  // 100,000 files
constexpr const char* kMarker = ".bench_tree_complete";

void WriteEmpty(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
}

// Ten files per folder: three labelled (one of them upper-case), decoys that must not match,
// and now and then a hidden one.
void FillFolder(const fs::path& folder, int serial) {
    for (int i = 0; i < kFilesPerFolder; ++i) {
        const std::string n = std::to_string(serial) + "_" + std::to_string(i);
        std::string name;
        switch (i) {
            case 0:
                name = "take" + n + "_labels.xml";
                break;
            case 1:
                name = "Scene" + n + "_labels.xml";
                break;
            case 2:
                name = "EPISODE" + n + "_LABELS.XML";
                break;
            case 3:
                name = "take" + n + ".xml";
                break;
            case 4:
                name = "take" + n + "labels.xml";
                break;
            case 5:
                name = "take" + n + "_labels.xml.bak";
                break;
            case 6:
                name = "subtitles" + n + ".srt";
                break;
            case 7:
                name = "video" + n + ".mp4";
                break;
            case 8:
                name = serial % 10 == 0 ? ".hidden" + n + "_labels.xml" : "notes" + n + ".txt";
                break;
            default:
                name = "readme" + n;
                break;
        }
        WriteEmpty(folder / name);
    }
}

void MakeTree(const fs::path& root) {
    fs::create_directories(root);
    int serial = 0;
    for (int t = 0; t < kTop; ++t) {
        const fs::path top = root / ("project" + std::to_string(t));
        fs::create_directory(top);
        FillFolder(top, serial++);
        for (int m = 0; m < kMiddle; ++m) {
            // One middle folder in ten is hidden; discovery enters it all the same.
            const fs::path middle = top / ((m == 8 ? ".batch" : "batch") + std::to_string(m));
            fs::create_directory(middle);
            FillFolder(middle, serial++);
            for (int l = 0; l < kLeaves; ++l) {
                const fs::path leaf = middle / ("Episode_" + std::to_string(l));
                fs::create_directory(leaf);
                FillFolder(leaf, serial++);
            }
        }
    }
    WriteEmpty(root / kMarker);
}

double RunFind(const std::string& root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"find", root, "-iname", "*_labels.xml"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run find\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto stop = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "find failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

double RunScan(const std::string& root, std::size_t& count) {
    const auto start = Clock::now();
    gleanor::TFoundFiles list(gleanor::LabelCollator::Instance());
    gleanor::ScanLabelFiles(root, list);
    const auto stop = Clock::now();
    count = list.Count();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

std::size_t CountFindMatches(const std::string& root) {
    const std::string command = "find '" + root + "' -iname '*_labels.xml' | wc -l";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    std::size_t n = 0;
    if (std::fscanf(pipe, "%zu", &n) != 1) n = 0;
    pclose(pipe);
    return n;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = "/tmp/gleanor_bench_scan";
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else {
            folder = argv[i];
        }
    }
    const fs::path root = fs::path(folder) / "tree";
    const bool reused = fs::exists(root / kMarker);
    if (!reused) {
        fs::remove_all(root);
        const int folders = kTop * (1 + kMiddle * (1 + kLeaves));
        std::printf("making %d folders with %d files in %s ...\n", folders,
                    folders * kFilesPerFolder, root.c_str());
        std::fflush(stdout);
        MakeTree(root);
    } else {
        std::printf("using the tree in %s\n", root.c_str());
    }
    const std::string rootText = root.string();

    // Warm the page cache and the collator before anything is timed.
    std::size_t count = 0;
    RunFind(rootText);
    RunScan(rootText, count);
    const std::size_t findCount = CountFindMatches(rootText);
    std::printf("scan found %zu files, find found %zu\n", count, findCount);

    constexpr int kRounds = 7;
    std::vector<double> scanMs;
    std::vector<double> findMs;
    for (int r = 0; r < kRounds; ++r) {
        // Alternate which goes first so neither always runs on a cache the other just warmed.
        if (r % 2 == 0) {
            findMs.push_back(RunFind(rootText));
            scanMs.push_back(RunScan(rootText, count));
        } else {
            scanMs.push_back(RunScan(rootText, count));
            findMs.push_back(RunFind(rootText));
        }
    }
    const double scanBest = *std::min_element(scanMs.begin(), scanMs.end());
    const double findBest = *std::min_element(findMs.begin(), findMs.end());
    const double scanMedian = Median(scanMs);
    const double findMedian = Median(findMs);
    std::printf("%d rounds        best ms   median ms\n", kRounds);
    std::printf("scan + list   %9.1f   %9.1f\n", scanBest, scanMedian);
    std::printf("find          %9.1f   %9.1f\n", findBest, findMedian);
    std::printf("ratio scan/find: best %.2f, median %.2f\n", scanBest / findBest,
                scanMedian / findMedian);

    if (!keep && !reused) fs::remove_all(root);
    return count == findCount ? 0 : 1;
}
