#include "support/TestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gleanor::test {

namespace {
// The label indexes the tests' searches keep go into the build's folder, never the user's cache;
// set before anything runs, so that programs the tests start inherit it.
[[maybe_unused]] const bool kCacheInBuild =
    (::setenv("XDG_CACHE_HOME", GLEANOR_TEST_CACHE_DIR, 1), true);
}  // namespace

void NextClockTick() {
    // File times may be finer than the coarse clock (and ahead of it by up to a tick), so wait
    // until the coarse clock has passed the precise time of now, not merely moved.
    struct timespec start, now;
    ::clock_gettime(CLOCK_REALTIME, &start);
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < start.tv_sec ||
             (now.tv_sec == start.tv_sec && now.tv_nsec <= start.tv_nsec));
}

TempDir::TempDir() { dir_.setAutoRemove(true); }

// Qt reads names as UTF-8 and cannot remove those in other bytes; the file system calls can.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path(), ignored);
}

std::string TempDir::Path() const { return dir_.path().toStdString(); }

std::string TempDir::PathOf(const std::string& relative) const { return Path() + "/" + relative; }

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
    const std::string path = PathOf(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string TempDir::MakeDir(const std::string& relative) const {
    const std::string path = PathOf(relative);
    std::filesystem::create_directories(path);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    oldLimit_ = limit.rlim_cur;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = oldLimit_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (had_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

std::string DataPath(const std::string& relative) {
    return std::string(GLEANOR_TEST_DATA_DIR) + "/" + relative;
}

std::string InChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(channel[0]);
        alarm(20);  // a child that hangs dies rather than hanging the test
        std::string report;
        try {
            report = body();
        } catch (const std::exception& e) {
            report = std::string("escaped: ") + e.what();
        }
        const ssize_t written = write(channel[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string report;
    char chunk[512];
    ssize_t n;
    while ((n = read(channel[0], chunk, sizeof chunk)) > 0) report.append(chunk, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return report + " (the child did not end normally)";
    }
    return report;
}

std::string InChildWithLittleMemory(std::size_t room, const std::function<std::string()>& body) {
    return InChild([&]() -> std::string {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const auto now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{now + room, now + room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return "no limit";
        return body();
    });
}

void ExitWith(const std::string& verdict, const std::string& passed,
              const std::vector<std::string>& leftovers) {
    std::error_code ignored;
    for (const std::string& folder : leftovers) std::filesystem::remove_all(folder, ignored);
    std::fputs(verdict.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(verdict == passed ? 0 : 1);
}

}  // namespace gleanor::test
