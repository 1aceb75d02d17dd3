// The floor of `gleanor-cli search --read DIR --label NAME` printing to standard output: the
// plainest program that prints the same text.
//   print_floor DIR NAME
// It walks DIR with readdir (entering links to folders, as the program does), keeps the names
// ending in "_labels.xml" (ASCII letter case folded), orders the paths by the program's label
// comparison (one sort key per path; ties by their bytes), then reads each file with one open,
// fstat and read into a reused buffer, parses it in place with pugixml and the program's parse
// options, and for every `mijnlabel` whose `naam` equals NAME ignoring ASCII letter case
// formats the row into a 1 MB output buffer written with write(2) when full: file number,
// path, naam, startrij and eindrij as decimal integers, starttijd, eindtijd, tekst, tab
// separated, a cell holding a tab, CR, LF or double quote in double quotes with inner ones
// doubled. A file that does not load, or a row number that is no 32-bit integer, stops it with
// status 1, as it stops the search.
//
// bench_search holds the program's output against this one's by a hash every round: a floor
// that printed something else would measure nothing.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Floor.h"
#include "core/Collation.h"

namespace {

void Walk(const std::string& folder, std::vector<std::string>& found) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const std::string path = folder + "/" + name;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR) {
            Walk(path, found);
            continue;
        }
        const std::size_t length = std::strlen(name);
        if (length >= 11 && ::strcasecmp(name + length - 11, "_labels.xml") == 0) {
            found.push_back(path);
        }
    }
    ::closedir(dir);
}

class TOutput {
public:
    TOutput() { buffer_.reserve(kSize + 4096); }
    ~TOutput() { Flush(); }

    void Add(const char* text, std::size_t size) {
        buffer_.append(text, size);
        if (buffer_.size() >= kSize) Flush();
    }
    void Add(char c) { buffer_ += c; }
    // A cell of the text file: as it stands, or quoted when it holds a tab, CR, LF or quote.
    void Cell(const char* text) {
        const std::size_t size = std::strlen(text);
        if (std::strpbrk(text, "\t\r\n\"") == nullptr) {
            Add(text, size);
            return;
        }
        Add('"');
        for (const char* c = text; *c; ++c) {
            Add(*c);
            if (*c == '"') Add('"');
        }
        Add('"');
    }
    void Flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(1, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) std::exit(1);
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 20;
    std::string buffer_;
};

// A row number as the program shows it: a 32-bit integer in decimal.
bool Row(const char* text, TOutput& out) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    char number[24];
    out.Add(number, static_cast<std::size_t>(std::snprintf(number, sizeof number, "%lld", value)));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR NAME\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const char* label = argv[2];

    std::vector<std::string> paths;
    Walk(folder, paths);
    const gleanor::LabelCollator& collator = gleanor::LabelCollator::Instance();
    std::vector<std::pair<std::string, std::string>> keyed;  // sort key, path
    keyed.reserve(paths.size());
    for (std::string& path : paths) keyed.emplace_back(collator.SortKey(path), std::move(path));
    std::sort(keyed.begin(), keyed.end());

    TOutput out;
    const char header[] =
        "#\tFilename\tLabel\tStart row\tEnd row\tStart time\tEnd time\tResulting text\n";
    out.Add(header, sizeof header - 1);
    std::vector<char> buffer;
    pugi::xml_document doc;
    char number[24];
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const std::string& path = keyed[i].second;
        std::size_t size = 0;
        if (!gleanor::bench::ReadWhole(path, buffer, size) ||
            !doc.load_buffer_inplace(buffer.data(), size, gleanor::bench::kParseOptions)) {
            out.Flush();
            std::fprintf(stderr, "print_floor: %s does not load\n", path.c_str());
            return 1;
        }
        const int numberSize = std::snprintf(number, sizeof number, "%zu\t", i + 1);
        for (const pugi::xml_node entry : doc.document_element().children("mijnlabel")) {
            const char* naam = entry.child("naam").child_value();
            if (::strcasecmp(naam, label) != 0) continue;
            out.Add(number, static_cast<std::size_t>(numberSize));
            out.Cell(path.c_str());
            out.Add('\t');
            out.Cell(naam);
            out.Add('\t');
            if (!Row(entry.attribute("startrij").value(), out)) return 1;
            out.Add('\t');
            if (!Row(entry.attribute("eindrij").value(), out)) return 1;
            out.Add('\t');
            out.Cell(entry.attribute("starttijd").value());
            out.Add('\t');
            out.Cell(entry.attribute("eindtijd").value());
            out.Add('\t');
            out.Cell(entry.child("tekst").child_value());
            out.Add('\n');
        }
    }
    return 0;
}
