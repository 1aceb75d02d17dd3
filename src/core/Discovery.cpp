#include "core/Discovery.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Paths.h"
#include "documents/LongPath.h"

#if defined(__unix__) || defined(__APPLE__)
#define GLEANOR_POSIX_SCAN 1
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#endif

#include <filesystem>
#include <system_error>

#include "core/Work.h"

namespace gleanor {

namespace {

constexpr std::string_view kLabelSuffix = "_labels.xml";

char FoldAsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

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

struct Folder;

// One place in a folder's order: a labelled file, or a sub-folder with all it holds.
struct Entry {
    std::string_view text;  // the file's name, or the sub-folder's name and a delimiter
    Folder* folder;         // the sub-folder; null for a file
};

// A folder the scan entered.
struct Folder {
    Folder(std::string path, const Folder* parentFolder)
        : prefix(std::move(path)), parent(parentFolder) {}

    // Set when the folder is found, never changed after.
    const std::string prefix;    // its path with a single delimiter at its end
    const Folder* const parent;  // the folder it was found in; null for the start folder
    // Set by the walk when the folder is read.
    dev_t dev = 0;
    ino_t ino = 0;
    std::string names;                // its labelled files' names, each ended by '\0'
    std::vector<Folder*> subfolders;  // the folders found in it
    // Set when the folder is prepared, after it is read.
    std::vector<Entry> order;        // its files and sub-folders, in order
    std::vector<std::string> paths;  // its files' full paths, in that order
};

// Whether an entry is a folder to enter: a folder, or a link that leads to one. A link whose
// target is missing, or that cannot be followed, is not a folder.
bool IsFolderEntry(DIR* dir, const char* name, unsigned char type) {
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat st;
    return ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Reads the whole listing of `folder`, opened through `path`, and releases its handle before
// any sub-folder is entered, so deep trees never hold one open handle per level. Sub-folders
// found are added to `all`. False, with nothing read, when the folder cannot be opened or is one
// of its own ancestors (reached again through a link: entering it would never end).
bool ReadFolder(Folder& folder, const std::string& path, std::deque<Folder>& all) {
    // Opened a stretch at a time where the path is longer than the system takes at once, so
    // that a tree of any depth is read whole.
    const int fd = OpenPath(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    for (const Folder* a = folder.parent; a; a = a->parent) {
        if (a->dev == st.st_dev && a->ino == st.st_ino) {
            ::close(fd);
            return false;
        }
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    folder.dev = st.st_dev;
    folder.ino = st.st_ino;
    // readdir returning null ends the listing, at its end or on a failure part-way; what was
    // read before stays.
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (IsFolderEntry(dir, name, e->d_type)) {
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            all.emplace_back(folder.prefix + name + PathDelimiter(), &folder);
            folder.subfolders.push_back(&all.back());
        } else if (IsLabelFileName(name)) {
            folder.names.append(name).push_back('\0');
        }
    }
    ::closedir(dir);
    return true;
}

// Orders a read folder's files and sub-folders by their names, a sub-folder's name taken with
// the delimiter that follows it in its paths, and makes the files' full paths in that order.
void Prepare(Folder& folder, const LabelCollator& collator) {
    for (std::size_t at = 0; at < folder.names.size();) {
        const std::string_view name(folder.names.data() + at);
        folder.order.push_back(Entry{name, nullptr});
        at += name.size() + 1;
    }
    for (Folder* sub : folder.subfolders) {
        folder.order.push_back(
            Entry{std::string_view(sub->prefix).substr(folder.prefix.size()), sub});
    }
    std::sort(folder.order.begin(), folder.order.end(),
              [&](const Entry& a, const Entry& b) { return collator.Before(a.text, b.text); });
    folder.paths.reserve(folder.order.size() - folder.subfolders.size());
    for (const Entry& entry : folder.order) {
        if (entry.folder) continue;
        std::string path;
        path.reserve(folder.prefix.size() + entry.text.size());
        path.append(folder.prefix).append(entry.text);
        folder.paths.push_back(std::move(path));
    }
}

// Prepares folders on a second thread while the walk reads the next ones: the walk waits on the
// file system, preparing keeps a processor busy. Folders are handed over in batches; once the
// walk is done, its thread helps with what is left (and does it all when no second thread could
// be had).
class TPreparer {
public:
    explicit TPreparer(const LabelCollator& collator)
        : collator_(collator.Clone()), helper_([this] { Work(*collator_); }) {}
    // Lets the other thread end, and waits for it.
    ~TPreparer() { NoMoreToCome(); }

    // Queues a read folder; it must not change any more.
    void Add(Folder& folder) {
        pending_.push_back(&folder);
        if (pending_.size() >= kBatch) Flush();
    }

    // Prepares what is left, this thread with `collator` (which the other thread does not use)
    // and the other thread together, and waits for both; rethrows what the other failed with.
    void Finish(const LabelCollator& collator) {
        Flush();
        NoMoreToCome();
        Work(collator);
        helper_.Join();
    }

private:
    static constexpr std::size_t kBatch = 64;  // folders handed over at once
    static constexpr std::size_t kTake = 16;   // folders taken at once

    void NoMoreToCome() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
    }

    void Flush() {
        if (pending_.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.insert(queue_.end(), pending_.begin(), pending_.end());
        }
        pending_.clear();
        wake_.notify_one();
    }

    // Prepares queued folders until the queue is empty and no more will come.
    void Work(const LabelCollator& collator) {
        std::vector<Folder*> taken;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return done_ || head_ < queue_.size(); });
                if (head_ == queue_.size()) return;
                const std::size_t last = std::min(queue_.size(), head_ + kTake);
                taken.assign(queue_.begin() + head_, queue_.begin() + last);
                head_ = last;
            }
            for (Folder* folder : taken) Prepare(*folder, collator);
        }
    }

    const std::unique_ptr<LabelCollator> collator_;  // the other thread's
    std::vector<Folder*> pending_;                   // the walk's, not yet handed over
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Folder*> queue_;  // handed over, under mutex_
    std::size_t head_ = 0;        // the first in queue_ not yet taken, under mutex_
    bool done_ = false;           // no more will come, under mutex_
    TAlongside helper_;           // last: starts once the rest is made
};

}  // namespace

void ScanLabelFiles(const std::string& folder, TFoundFiles& list, TWork* work) {
    if (work) work->Begin(0);
    std::size_t read = 0;
    std::deque<Folder> folders;  // a deque never moves what it holds
    folders.emplace_back(IncludeTrailingDelimiter(folder), nullptr);
    // The start folder is opened by the text given, so that "" names no folder.
    if (!ReadFolder(folders.front(), folder, folders)) return;

    TPreparer preparer(list.Collator());
    std::vector<Folder*> todo{&folders.front()};
    std::size_t named = 0;  // labelled files read so far, for the progress shown
    while (!todo.empty()) {
        Folder& next = *todo.back();
        todo.pop_back();
        if (work) work->Step(read++, next.prefix);
        if (&next != &folders.front() && !ReadFolder(next, next.prefix, folders)) continue;
        if (work) {
            named +=
                static_cast<std::size_t>(std::count(next.names.begin(), next.names.end(), '\0'));
            work->Found(named);
        }
        preparer.Add(next);
        todo.insert(todo.end(), next.subfolders.rbegin(), next.subfolders.rend());
    }
    preparer.Finish(list.Collator());

    // Each folder's entries ordered by their names give the order of whole paths but in rare
    // cases (names the comparison ties, characters that combine across a delimiter); the list
    // checks the order and mends it where it is wrong.
    std::size_t files = 0;
    for (const Folder& f : folders) files += f.paths.size();
    std::vector<std::string> found;
    found.reserve(files);
    struct Level {
        Folder* folder;
        std::size_t next;  // in the folder's order
        std::size_t file;  // in the folder's paths
    };
    std::vector<Level> stack{Level{&folders.front(), 0, 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.folder->order.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& entry = top.folder->order[top.next++];
        if (entry.folder) {
            // Growing the stack moves `top`; nothing of it is used after this point.
            stack.push_back(Level{entry.folder, 0, 0});
        } else {
            found.push_back(std::move(top.folder->paths[top.file++]));
        }
    }
    folders.clear();
    list.AddAllNearlySorted(std::move(found));
}

#endif

// ---------------------------------------------------------------------------------------------
// The scan over std::filesystem alone, for systems without the POSIX calls.

namespace {

struct TPortableScan {
    std::vector<std::filesystem::path> ancestors;  // real paths of the folders on the way down
    std::vector<std::string> found;
    TWork* work = nullptr;
    std::size_t read = 0;  // folders read so far

    // Scans `folder`; a link back into one of its ancestors is not entered again.
    void Folder(const std::string& folder) {
        namespace fs = std::filesystem;
        const std::string prefix = IncludeTrailingDelimiter(folder);
        if (work) work->Step(read++, prefix);
        std::error_code ec;
        const fs::path real = fs::canonical(ToFsPath(folder), ec);
        if (ec || std::find(ancestors.begin(), ancestors.end(), real) != ancestors.end()) return;
        fs::directory_iterator it(ToFsPath(folder), ec);
        if (ec) return;
        ancestors.push_back(real);
        std::vector<std::string> subfolders;  // entered once the folder's own files are counted
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            const std::string name = FromFsPath(it->path().filename());
            std::error_code typeError;
            if (it->is_directory(typeError)) {
                if (name != "." && name != "..") subfolders.push_back(prefix + name);
            } else if (IsLabelFileName(name)) {
                found.push_back(prefix + name);
            }
        }
        if (work) work->Found(found.size());
        for (const std::string& sub : subfolders) Folder(sub);
        ancestors.pop_back();
    }
};

}  // namespace

namespace internal {

void ScanLabelFilesPortably(const std::string& folder, TFoundFiles& list, TWork* work) {
    if (work) work->Begin(0);
    TPortableScan scan;
    scan.work = work;
    scan.Folder(folder);
    list.AddAll(std::move(scan.found));
}

}  // namespace internal

#if !defined(GLEANOR_POSIX_SCAN)
void ScanLabelFiles(const std::string& folder, TFoundFiles& list, TWork* work) {
    internal::ScanLabelFilesPortably(folder, list, work);
}
#endif

}  // namespace gleanor
