// The floor of a search (Floor.h) on its own, the file list from the program's own discovery
// (timed apart).
//
// Usage: bench_floor DIR LABEL [rounds=5]   (one more round goes first, to warm the cache)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Floor.h"
#include "core/Discovery.h"
#include "core/FoundFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall and processor time of a stretch of work.
struct Span {
    double wallMs = 0;
    double cpuMs = 0;
};

// User and system time of the whole process, all its threads together, so a difference between two
// readings can exceed the wall time that passed.
double CpuMsNow() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

class Stopwatch {
public:
    Stopwatch() : wall_(Clock::now()), cpu_(CpuMsNow()) {}
    // Measures from construction and resets nothing, so a second call would include the first
    // stretch as well.
    Span Stop() const {
        return Span{std::chrono::duration<double, std::milli>(Clock::now() - wall_).count(),
                    CpuMsNow() - cpu_};
    }

private:
    Clock::time_point wall_;
    double cpu_;
};

// Takes its own copy, so sorting leaves the caller's round order alone. The input must not be
// empty. For 4, 1, 3, 2 the sorted middle pair is 2 and 3, giving 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void Summary(const char* name, const std::vector<Span>& spans) {
    std::vector<double> wall, cpu;
    for (const auto& s : spans) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
    // The last column divides one median by the other, which may come from different rounds: 300
    // ms of CPU over 200 ms of wall prints 1.50 CPUs kept busy.
    std::printf("%-10s %9.1f %9.1f %13.1f %6.2f\n", name,
                *std::min_element(wall.begin(), wall.end()), Median(wall), Median(cpu),
                Median(cpu) / Median(wall));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s DIR LABEL [rounds=5]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string_view label = argv[2];
    // Text that is not a number reads as 0 and becomes 1, so the summaries have at least one
    // sample.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    std::vector<Span> scans, searches;
    for (int r = 0; r <= rounds; ++r) {
        const Stopwatch scanWatch;
        // A fresh list each round, built inside the timed stretch, so discovery starts from
        // nothing and its paths feed this round's search.
        gleanor::TFoundFiles list(gleanor::LabelCollator::Instance());
        gleanor::ScanLabelFiles(folder, list);
        const Span scan = scanWatch.Stop();

        const Stopwatch searchWatch;
        const gleanor::bench::TFloorCounts counts =
            gleanor::bench::FloorSearch(list.Items(), std::string(label));
        const Span search = searchWatch.Stop();

        std::printf(
            "%s %zu files, %zu hits, %zu failed; discovery %.1f ms, search %.1f ms (CPU "
            "%.1f ms)\n",
            r == 0 ? "warm-up" : "round  ", list.Count(), counts.hits, counts.failures, scan.wallMs,
            search.wallMs, search.cpuMs);
        if (r == 0) continue;
        scans.push_back(scan);
        searches.push_back(search);
    }
    std::printf("%d rounds    best ms median ms median CPU ms   CPUs\n", rounds);
    Summary("discovery", scans);
    Summary("search", searches);
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process, warm-up and
    // discovery included.
    std::printf("max RSS %.1f MB\n", ru.ru_maxrss / 1024.0);
    return 0;
}
