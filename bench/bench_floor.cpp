// The floor of a search: the plainest program that does a search's work, for the search
// benchmarks to be compared with. The file list comes from the program's own discovery (timed
// apart); then, on one thread, each file is read whole with one open, fstat and read into a
// buffer used again for the next, parsed in place by pugixml with the program's parse options,
// and the `mijnlabel` entries whose `naam` equals the label, ignoring ASCII letter case, are
// counted.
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
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/Discovery.h"
#include "core/FoundFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(const char* text, std::string_view label) {
    std::size_t i = 0;
    for (; text[i] != '\0' && i < label.size(); ++i) {
        if (Lower(text[i]) != Lower(label[i])) return false;
    }
    return text[i] == '\0' && i == label.size();
}

// Wall and processor time of a stretch of work.
struct Span {
    double wallMs = 0;
    double cpuMs = 0;
};

double CpuMsNow() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

class Stopwatch {
public:
    Stopwatch() : wall_(Clock::now()), cpu_(CpuMsNow()) {}
    Span Stop() const {
        return Span{std::chrono::duration<double, std::milli>(Clock::now() - wall_).count(),
                    CpuMsNow() - cpu_};
    }

private:
    Clock::time_point wall_;
    double cpu_;
};

struct Counts {
    std::size_t hits = 0;
    std::size_t failures = 0;  // files that could not be read or parsed
};

// Reads the whole file into `buffer` (grown when too small); false when that fails.
bool ReadWhole(const std::string& path, std::vector<char>& buffer, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    size = static_cast<std::size_t>(st.st_size);
    if (buffer.size() < size) buffer.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer.data() + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == size;
}

Counts Search(const std::vector<std::string>& files, std::string_view label) {
    Counts counts;
    std::vector<char> buffer;
    pugi::xml_document doc;
    for (const auto& path : files) {
        std::size_t size = 0;
        if (!ReadWhole(path, buffer, size) ||
            !doc.load_buffer_inplace(buffer.data(), size, kParseOptions)) {
            ++counts.failures;
            continue;
        }
        for (const pugi::xml_node entry : doc.child("mijnlabels").children("mijnlabel")) {
            if (SameIgnoringAsciiCase(entry.child("naam").child_value(), label)) ++counts.hits;
        }
    }
    return counts;
}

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
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    std::vector<Span> scans, searches;
    for (int r = 0; r <= rounds; ++r) {
        const Stopwatch scanWatch;
        gleanor::TFoundFiles list(gleanor::LabelCollator::Instance());
        gleanor::ScanLabelFiles(folder, list);
        const Span scan = scanWatch.Stop();

        const Stopwatch searchWatch;
        const Counts counts = Search(list.Items(), label);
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
    std::printf("max RSS %.1f MB\n", ru.ru_maxrss / 1024.0);
    return 0;
}
