// Times loading labelled files against the plainest load of the same files (open, fstat, one
// read into a reused buffer, an in-place parse), in the same loop:
//   bench_load <corpus folder> [rounds=3] [threads=1]
// Every "*_labels.xml" below the folder is loaded once per round; with several threads each
// takes every n-th file. Prints per variant the time per file, the minor page faults per file
// (all threads) and the ratio to the floor, then the same load through the read-ahead loader
// (loaded on its thread, released on this one), then the peak RSS. Use gen_corpus for a corpus;
// strace -c -f or perf stat around it give the system calls and faults of the whole run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/ReadAhead.h"
#include "documents/XML_mijn_labels.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    double seconds;
    long faults;
    long entries;
};

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs `load` over every file on `threads` threads and sums the entries it counts.
TRun Measure(const std::vector<std::string>& paths, int threads,
             const std::function<long(const std::string&, std::vector<char>&)>& load) {
    const long faultsBefore = MinorFaults();
    const auto start = std::chrono::steady_clock::now();
    std::vector<long> entries(static_cast<std::size_t>(threads), 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<char> buffer;  // the floor's own reused buffer
            for (std::size_t i = static_cast<std::size_t>(t); i < paths.size();
                 i += static_cast<std::size_t>(threads)) {
                entries[static_cast<std::size_t>(t)] += load(paths[i], buffer);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    long total = 0;
    for (long n : entries) total += n;
    return {took.count(), MinorFaults() - faultsBefore, total};
}

long Floor(const std::string& path, std::vector<char>& buffer) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    fstat(fd, &st);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (buffer.size() < size) buffer.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer.data() + got, size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    pugi::xml_document doc;
    doc.load_buffer_inplace(
        buffer.data(), got,
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi);
    long n = 0;
    for (pugi::xml_node e = doc.document_element().child("mijnlabel"); e;
         e = e.next_sibling("mijnlabel")) {
        ++n;
    }
    return n;
}

long Program(const std::string& path, std::vector<char>&) {
    return gleanor::xml::mijn_labels::LoadMijnlabels(path)->Mijnlabel()->Count();
}

// As the single search loads: the next files on the read-ahead thread, each released on this one.
TRun MeasureReadAhead(const std::vector<std::string>& paths) {
    const long faultsBefore = MinorFaults();
    const auto start = std::chrono::steady_clock::now();
    long entries = 0;
    {
        gleanor::TReadAhead loader(paths);
        gleanor::xml::mijn_labels::IXMLMijnlabelsType held;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            held = loader.Next();
            entries += held->Mijnlabel()->Count();
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), MinorFaults() - faultsBefore, entries};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [rounds=3] [threads=1]\n", argv[0]);
        return 2;
    }
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    const int threads = std::max(1, argc > 3 ? std::atoi(argv[3]) : 1);
    std::vector<std::string> paths;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() >= 11 &&
            name.compare(name.size() - 11, 11, "_labels.xml") == 0) {
            paths.push_back(entry.path().string());
            bytes += entry.file_size();
        }
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "no labelled files below %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu files, %.1f KB each on average, %d round(s), %d thread(s)\n", paths.size(),
                static_cast<double>(bytes) / 1024.0 / static_cast<double>(paths.size()), rounds,
                threads);
    const double files = static_cast<double>(paths.size());
    for (int round = 0; round < rounds; ++round) {
        const TRun floor = Measure(paths, threads, Floor);
        const TRun program = Measure(paths, threads, Program);
        const TRun ahead = MeasureReadAhead(paths);
        if (floor.entries != program.entries || floor.entries != ahead.entries) {
            std::fprintf(stderr, "entry counts differ: %ld against %ld\n", program.entries,
                         floor.entries);
            return 1;
        }
        std::printf(
            "round %d: floor %.1f us/file %.2f faults/file | program %.1f us/file %.2f "
            "faults/file, ratio %.2f | read-ahead %.1f us/file %.2f faults/file\n",
            round + 1, floor.seconds * 1e6 / files, static_cast<double>(floor.faults) / files,
            program.seconds * 1e6 / files, static_cast<double>(program.faults) / files,
            program.seconds / floor.seconds, ahead.seconds * 1e6 / files,
            static_cast<double>(ahead.faults) / files);
    }
    std::printf("peak RSS %ld KB\n", PeakRssKb());
    return 0;
}
