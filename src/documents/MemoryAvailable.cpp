#include "documents/MemoryAvailable.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace gleanor {

namespace {

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max() / 4;

// The first line of a small file; nullopt when it cannot be read.
std::optional<std::string> FirstLine(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return std::nullopt;
    char line[256];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return std::nullopt;
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::optional<unsigned long long> Number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text->c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return value;
}

// The value of the field `key` (followed by blanks or a colon) in a file of "key value" lines,
// times `unit`.
std::optional<unsigned long long> Field(const std::string& path, const char* key,
                                        unsigned long long unit) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return std::nullopt;
    std::optional<unsigned long long> value;
    char line[256];
    const std::size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, length) != 0) continue;
        const char c = line[length];
        if (c != ' ' && c != ':' && c != '\t') continue;
        unsigned long long number = 0;
        if (std::sscanf(line + length + 1, " %llu", &number) == 1) value = number * unit;
        break;
    }
    std::fclose(file);
    return value;
}

// What the memory limit of a control group folder leaves, its page cache counted as free;
// nullopt when the folder sets no limit.
std::optional<std::size_t> GroupLeaves(const std::string& folder, bool version2) {
    const auto limit =
        Number(FirstLine(folder + (version2 ? "/memory.max" : "/memory.limit_in_bytes")));
    const auto usage =
        Number(FirstLine(folder + (version2 ? "/memory.current" : "/memory.usage_in_bytes")));
    // A version 1 group without a limit reports a number near 2^63.
    if (!limit || !usage || *limit >= (std::numeric_limits<unsigned long long>::max() >> 2)) {
        return std::nullopt;
    }
    const auto cache = Field(folder + "/memory.stat", version2 ? "file" : "total_cache", 1);
    const unsigned long long used = *usage - std::min(*usage, cache.value_or(0));
    return static_cast<std::size_t>(*limit > used ? *limit - used : 0);
}

// What the memory limits of the program's control groups leave (the group itself, and the root
// of the hierarchy as a container sees it).
std::size_t GroupsLeave() {
    std::size_t least = kUnknown;
    std::FILE* file = std::fopen("/proc/self/cgroup", "re");
    if (!file) return least;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        std::string text = line;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // "0::/path" (version 2) or "4:memory:/path" (version 1).
        const std::size_t first = text.find(':');
        const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = text.substr(first + 1, second - first - 1);
        const std::string path = text.substr(second + 1);
        const bool version2 = controllers.empty();
        if (!version2 && controllers.find("memory") == std::string::npos) continue;
        const std::string mount = version2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        for (const std::string& folder : {mount + path, mount}) {
            if (const auto leaves = GroupLeaves(folder, version2)) least = std::min(least, *leaves);
        }
    }
    std::fclose(file);
    return least;
}

// What a resource limit leaves of `used` bytes; kUnknown without a limit.
std::size_t LimitLeaves(int resource, unsigned long long used) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
    return static_cast<std::size_t>(limit.rlim_cur > used ? limit.rlim_cur - used : 0);
}

}  // namespace

std::size_t AvailableMemory() {
    std::size_t least = kUnknown;
    if (const auto available = Field("/proc/meminfo", "MemAvailable", 1024)) {
        least = std::min<std::size_t>(least, *available);
    }
    least = std::min(least, GroupsLeave());
    // The sizes of the address space and of the data segment, in pages.
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm) {
        const int read = std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size, &resident,
                                     &shared, &text, &library, &data);
        std::fclose(statm);
        if (read == 6) {
            const unsigned long long page = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
            least = std::min(least, LimitLeaves(RLIMIT_AS, size * page));
            least = std::min(least, LimitLeaves(RLIMIT_DATA, data * page));
        }
    }
    return least;
}

}  // namespace gleanor
