#include "core/Discovery.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Paths.h"

#if defined(__unix__) || defined(__APPLE__)
#define GLEANOR_POSIX_SCAN 1
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#else
#include <filesystem>
#include <set>
#include <system_error>
#endif

namespace gleanor {

namespace {

constexpr std::string_view kLabelSuffix = "_labels.xml";

char FoldAsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One folder's entries, kept in the order the file system gave them.
struct Listing {
    std::string prefix;  // the folder text with a single delimiter at its end
    std::string names;   // every entry's name, each ended by '\0'
    std::vector<std::pair<std::uint32_t, bool>> entries;  // offset into names, is-a-folder
    std::size_t next = 0;
};

}  // namespace

bool IsLabelFileName(std::string_view name) {
    // The suffix is ASCII, and in UTF-8 an ASCII byte is always a whole character and never part
    // of a longer one. So the last 11 characters equal the suffix exactly when the last 11 bytes
    // do; a name with fewer than 11 characters has fewer than 11 ASCII bytes at its end and fails.
    if (name.size() < kLabelSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - kLabelSuffix.size());
    for (std::size_t i = 0; i < kLabelSuffix.size(); ++i) {
        if (FoldAsciiUpper(tail[i]) != FoldAsciiUpper(kLabelSuffix[i])) return false;
    }
    return true;
}

#if defined(GLEANOR_POSIX_SCAN)

namespace {

struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FolderId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// Whether an entry is a folder to enter: a folder, or a link that leads to one. A link whose
// target is missing, or that cannot be followed, is not a folder.
bool IsFolderEntry(const std::string& prefix, const char* name, unsigned char type,
                   std::string& scratch) {
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    scratch.assign(prefix).append(name);
    struct stat st;
    return ::stat(scratch.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the whole listing of `folder` and releases the handle before any sub-folder is entered,
// so deep trees never hold one open handle per level. Entries are remembered, not acted on, so
// the scan keeps the file system's order. False when the folder cannot be opened, or when it is
// a folder already entered through another path.
bool ReadListing(const std::string& folder, std::set<FolderId>& entered, Listing& out,
                 std::string& scratch) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !entered.insert(FolderId{st.st_dev, st.st_ino}).second) {
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    out.prefix = IncludeTrailingDelimiter(folder);
    out.names.clear();
    out.entries.clear();
    out.next = 0;
    // readdir returning null ends the listing, at its end or on a failure part-way; what was
    // read before stays.
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        const bool folderEntry = IsFolderEntry(out.prefix, name, e->d_type, scratch);
        if (folderEntry && name[0] == '.' &&
            (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        if (!folderEntry && !IsLabelFileName(name)) continue;
        out.entries.emplace_back(static_cast<std::uint32_t>(out.names.size()), folderEntry);
        out.names.append(name).push_back('\0');
    }
    ::closedir(dir);
    return true;
}

}  // namespace

void ScanLabelFiles(const std::string& folder, TFoundFiles& list, TWork* work) {
    std::vector<std::string> found;
    std::size_t folders = 0;
    if (work) work->Begin(0);
    std::set<FolderId> entered;
    std::string scratch;
    std::string child;
    // Depth first without recursion: the stack holds the listing of every folder on the way
    // down, and a folder's remaining entries wait while a sub-folder is scanned.
    std::vector<Listing> stack(1);
    if (!ReadListing(folder, entered, stack[0], scratch)) return;
    std::size_t depth = 1;
    while (depth > 0) {
        Listing& top = stack[depth - 1];
        if (top.next == top.entries.size()) {
            --depth;
            continue;
        }
        const auto [offset, isFolder] = top.entries[top.next++];
        const char* name = top.names.data() + offset;
        if (!isFolder) {
            found.push_back(top.prefix + name);
            continue;
        }
        child.assign(top.prefix).append(name);
        if (work) work->Step(++folders, child);
        // Growing the stack moves `top`; nothing of it is used after this point.
        if (stack.size() == depth) stack.emplace_back();
        if (ReadListing(child, entered, stack[depth], scratch)) ++depth;
    }
    // Adding all at once gives the list that adding each path as found would give.
    list.AddAll(std::move(found));
}

#else  // Portable fallback over std::filesystem.

namespace {

void ScanFolder(const std::string& folder, std::set<std::filesystem::path>& entered,
                std::vector<std::string>& found) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path canonical = fs::canonical(ToFsPath(folder), ec);
    if (ec || !entered.insert(canonical).second) return;
    fs::directory_iterator it(ToFsPath(folder), ec);
    if (ec) return;
    const std::string prefix = IncludeTrailingDelimiter(folder);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const std::string name = FromFsPath(it->path().filename());
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (name != "." && name != "..") ScanFolder(prefix + name, entered, found);
        } else if (IsLabelFileName(name)) {
            found.push_back(prefix + name);
        }
    }
}

}  // namespace

void ScanLabelFiles(const std::string& folder, TFoundFiles& list, TWork* work) {
    (void)work;
    std::vector<std::string> found;
    std::set<std::filesystem::path> entered;
    ScanFolder(folder, entered, found);
    list.AddAll(std::move(found));
}

#endif

}  // namespace gleanor
