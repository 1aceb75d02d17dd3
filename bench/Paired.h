#pragma once
// Measuring a program against its floor in interleaved rounds, and reporting it so that it
// cannot flatter: every run in a process of its own (its time, CPU time and peak memory are its
// own, from wait4), ratios taken round by round (each round's program over the same round's
// floor) before their best and median are taken, CPU time ratios beside wall time ones, and the
// processors the runs were allowed printed with them. The tables are Markdown, to be pasted into
// notes as they stand.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gleanor::bench {

using Clock = std::chrono::steady_clock;

// What one measured run gives.
struct TSample {
    double wall = 0;         // seconds
    double cpu = 0;          // user + system seconds, every thread of the run
    double maxRssMb = 0;     // peak resident memory of the run's process
    long long count = 0;     // what the run reports to be checked: hits, bytes written or printed
    double extra = 0;        // a figure of the run's own, where one is taken
    std::uint64_t hash = 0;  // of what a whole-process run printed, when piped
};

inline double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// Runs `work` in a child process (forked, not executed anew: no start-up is counted) and
// measures it there: wall time around `work`, CPU time and peak memory of the whole child.
// `work` returns the count and may set `extra`.
inline TSample Measure(const std::function<long long(double& extra)>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        TSample sample;
        const auto start = Clock::now();
        sample.count = work(sample.extra);
        sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (::write(pipeEnds[1], &sample, sizeof sample) != sizeof sample) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    TSample sample;
    const bool got = ::read(pipeEnds[0], &sample, sizeof sample) == sizeof sample;
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measured run failed\n");
        std::exit(1);
    }
    sample.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    sample.maxRssMb = usage.ru_maxrss / 1024.0;
    return sample;
}

// Where a whole-process run's standard output goes: a pipe this process reads to the end and
// hashes (as a shell pipe would take it), or /dev/null.
enum class TOutputTo { kPipe, kNull };

// A hash of a byte stream taken in whole blocks of `kHashBlock` bytes (the last may be short),
// so that the same bytes give the same hash however the pipe hands them over.
constexpr std::size_t kHashBlock = std::size_t{1} << 20;

inline std::uint64_t HashBlock(std::uint64_t h, const char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001B3ull;
    return h ^ size;
}

// Runs `argv` (argv[0] a path) as a process of its own, standard error kept aside, and measures
// it from fork to the end of its output. count is the bytes it printed to the pipe. A run that
// fails (any exit status but 0) is reported with its standard error and ends the benchmark:
// figures of a failing run mean nothing.
inline TSample RunCommand(const std::vector<std::string>& argv, TOutputTo to) {
    int pipeEnds[2] = {-1, -1};
    if (to == TOutputTo::kPipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) std::abort();
    std::FILE* errors = std::tmpfile();
    if (!errors) std::abort();
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = to == TOutputTo::kPipe ? pipeEnds[1] : ::open("/dev/null", O_WRONLY);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(::fileno(errors), 2) < 0) ::_exit(127);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    TSample sample;
    if (to == TOutputTo::kPipe) {
        ::close(pipeEnds[1]);
        std::vector<char> block(kHashBlock);
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (bool more = true; more;) {
            std::size_t filled = 0;
            while (filled < block.size()) {
                const ssize_t n = ::read(pipeEnds[0], block.data() + filled, block.size() - filled);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    more = false;
                    break;
                }
                filled += static_cast<std::size_t>(n);
            }
            if (filled) hash = HashBlock(hash, block.data(), filled);
            sample.count += static_cast<long long>(filled);
        }
        ::close(pipeEnds[0]);
        sample.hash = hash;
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
    sample.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    sample.maxRssMb = usage.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr,
                     "a measured run failed (%s %d):", WIFEXITED(status) ? "exit status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        for (const std::string& arg : argv) std::fprintf(stderr, " '%s'", arg.c_str());
        std::fprintf(stderr, "\n");
        std::rewind(errors);
        char line[4096];
        for (int lines = 0; lines < 20 && std::fgets(line, sizeof line, errors); ++lines) {
            std::fputs(line, stderr);
        }
        std::exit(1);
    }
    std::fclose(errors);
    return sample;
}

inline double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

inline double BestOf(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The runs of one program, one sample per round.
struct TSeries {
    std::string name;
    std::vector<TSample> samples;

    explicit TSeries(std::string n = {}) : name(std::move(n)) {}
    bool Empty() const { return samples.empty(); }
    std::vector<double> Walls() const {
        std::vector<double> v;
        for (const TSample& s : samples) v.push_back(s.wall);
        return v;
    }
    std::vector<double> Cpus() const {
        std::vector<double> v;
        for (const TSample& s : samples) v.push_back(s.cpu);
        return v;
    }
    double Best() const { return BestOf(Walls()); }
    double Median() const { return MedianOf(Walls()); }
    double MedianCpu() const { return MedianOf(Cpus()); }
    // Processors kept busy: CPU time over wall time, the median of the rounds.
    double CpusUsed() const {
        std::vector<double> v;
        for (const TSample& s : samples) v.push_back(s.wall > 0 ? s.cpu / s.wall : 0);
        return MedianOf(v);
    }
    double MaxRssMb() const {
        double rss = 0;
        for (const TSample& s : samples) rss = std::max(rss, s.maxRssMb);
        return rss;
    }
};

// Round by round, the lower (by wall time) of two floors measured in that round.
inline TSeries LowerOf(const std::string& name, const TSeries& a, const TSeries& b) {
    TSeries lower(name);
    for (std::size_t r = 0; r < a.samples.size() && r < b.samples.size(); ++r) {
        lower.samples.push_back(a.samples[r].wall <= b.samples[r].wall ? a.samples[r]
                                                                       : b.samples[r]);
    }
    return lower;
}

// A program's time over its floor's (or the sum of several floors'), round by round.
struct TRatio {
    std::string name;
    std::vector<double> wall;
    std::vector<double> cpu;
};

inline TRatio Paired(const std::string& name, const TSeries& program,
                     std::initializer_list<const TSeries*> floors) {
    TRatio ratio{name, {}, {}};
    for (std::size_t r = 0; r < program.samples.size(); ++r) {
        double wall = 0, cpu = 0;
        bool complete = true;
        for (const TSeries* floor : floors) {
            if (r >= floor->samples.size()) {
                complete = false;
                break;
            }
            wall += floor->samples[r].wall;
            cpu += floor->samples[r].cpu;
        }
        if (!complete || wall <= 0 || cpu <= 0) continue;
        ratio.wall.push_back(program.samples[r].wall / wall);
        ratio.cpu.push_back(program.samples[r].cpu / cpu);
    }
    return ratio;
}

// The processors this process (and so every run it starts) may use, as "0-1", and how many.
inline std::string CpusAllowed(int* count = nullptr) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return "?";
    std::string list;
    int n = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
        n += last - cpu + 1;
        if (!list.empty()) list += ',';
        list += std::to_string(cpu);
        if (last > cpu) list += "-" + std::to_string(last);
        cpu = last;
    }
    if (count) *count = n;
    return list;
}

// Allows this process, and every run it starts, only the processors listed ("0", "0,1", "0-3").
inline bool PinTo(const std::string& list) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::size_t at = 0;
    while (at < list.size()) {
        char* end = nullptr;
        const long first = std::strtol(list.c_str() + at, &end, 10);
        long last = first;
        if (end == list.c_str() + at || first < 0 || first >= CPU_SETSIZE) return false;
        at = static_cast<std::size_t>(end - list.c_str());
        if (at < list.size() && list[at] == '-') {
            const char* from = list.c_str() + at + 1;
            last = std::strtol(from, &end, 10);
            if (end == from || last < first || last >= CPU_SETSIZE) return false;
            at = static_cast<std::size_t>(end - list.c_str());
        }
        for (long cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
        if (at < list.size() && list[at] != ',') return false;
        if (at < list.size()) ++at;
    }
    return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

// The system's load average over 1, 5 and 15 minutes: other work on a shared machine.
inline std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The runs, one row each: best and median wall time, median CPU time, CPUs used, peak memory.
inline void PrintRunTable(const std::vector<const TSeries*>& runs) {
    std::printf("| run | wall best s | wall median s | CPU median s | CPUs used | max RSS MB |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const TSeries* s : runs) {
        if (s->Empty()) continue;
        std::printf("| %s | %.3f | %.3f | %.3f | %.2f | %.1f |\n", s->name.c_str(), s->Best(),
                    s->Median(), s->MedianCpu(), s->CpusUsed(), s->MaxRssMb());
    }
}

// The paired ratios, one row each: best and median of the rounds' wall-time ratios and of their
// CPU-time ratios.
inline void PrintRatioTable(const std::vector<TRatio>& ratios) {
    std::printf(
        "| paired per round | rounds | wall best | wall median | CPU best | CPU median |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const TRatio& r : ratios) {
        if (r.wall.empty()) continue;
        std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.2f |\n", r.name.c_str(), r.wall.size(),
                    BestOf(r.wall), MedianOf(r.wall), BestOf(r.cpu), MedianOf(r.cpu));
    }
}

}  // namespace gleanor::bench
