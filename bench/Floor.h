#pragma once
// The floor of a search: the plainest program that does a search's work, for the benchmarks to
// be compared with. On one thread, each file is read whole with one open, fstat and read into a
// buffer used again for the next, parsed in place by pugixml with the program's parse options,
// and the `mijnlabel` entries whose `naam` equals the label, ignoring ASCII letter case, are
// counted. The floor of the batch's reading does the same, but takes every entry's values.

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace gleanor::bench {

struct TFloorCounts {
    std::size_t hits = 0;
    std::size_t failures = 0;  // files that could not be read or parsed
};

// Reads the whole file into `buffer` (grown when too small); false when that fails.
inline bool ReadWhole(const std::string& path, std::vector<char>& buffer, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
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

inline constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes |
                                          pugi::parse_eol | pugi::parse_wconv_attribute |
                                          pugi::parse_declaration | pugi::parse_comments |
                                          pugi::parse_pi;

// Reads and parses each file in turn, one buffer and one document used again for all, and hands
// each parsed document to `take`; returns how many files could not be read or parsed.
template <class TTake>
std::size_t EachParsed(const std::vector<std::string>& paths, TTake&& take) {
    std::size_t failures = 0;
    std::vector<char> buffer;
    pugi::xml_document doc;
    for (const std::string& path : paths) {
        std::size_t size = 0;
        if (!ReadWhole(path, buffer, size) ||
            !doc.load_buffer_inplace(buffer.data(), size, kParseOptions)) {
            ++failures;
            continue;
        }
        take(doc);
    }
    return failures;
}

inline TFloorCounts FloorSearch(const std::vector<std::string>& paths, const std::string& label) {
    TFloorCounts counts;
    counts.failures = EachParsed(paths, [&](const pugi::xml_document& doc) {
        for (const pugi::xml_node entry : doc.document_element().children("mijnlabel")) {
            if (::strcasecmp(entry.child("naam").child_value(), label.c_str()) == 0) ++counts.hits;
        }
    });
    return counts;
}

// The batch must take the values of every entry, whatever its label, not only of the hits: here
// each entry's name, row numbers, times and text are appended to a buffer used again for each
// file. `entries` counts the entries, `bytes` the values taken.
struct TGatherCounts {
    std::size_t entries = 0;
    std::size_t bytes = 0;
    std::size_t failures = 0;
};

inline TGatherCounts FloorGather(const std::vector<std::string>& paths) {
    TGatherCounts counts;
    std::string values;
    const auto take = [&values](const char* text) { values += text; };
    counts.failures = EachParsed(paths, [&](const pugi::xml_document& doc) {
        values.clear();
        for (const pugi::xml_node entry : doc.document_element().children("mijnlabel")) {
            take(entry.child("naam").child_value());
            take(entry.attribute("startrij").value());
            take(entry.attribute("eindrij").value());
            take(entry.attribute("starttijd").value());
            take(entry.attribute("eindtijd").value());
            take(entry.child("tekst").child_value());
            ++counts.entries;
        }
        counts.bytes += values.size();
    });
    return counts;
}

}  // namespace gleanor::bench
