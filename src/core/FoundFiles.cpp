/*
 * Keeps a vector of paths in collator order without byte-identical repeats. Add places a single
 * path by binary search. The bulk calls first put their input in list order and drop its repeats,
 * AddAll by sorting on keys and AddAllNearlySorted by merging ascending runs; both then hand it to
 * MergeSorted, which joins it to the list in one linear pass.
 */
#include "core/FoundFiles.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

#include "core/Work.h"

namespace gleanor {

namespace {

// Below this many paths a second thread costs more than it saves.
constexpr std::size_t kSplitAt = 16384;

// Appends each position i in [first, last) where paths[i] goes before paths[i - 1].
void FindDescents(const LabelCollator& collator, const std::vector<std::string>& paths,
                  std::size_t first, std::size_t last, std::vector<std::size_t>& out) {
    // Position 0 has no predecessor. A range starting further on still compares its first path
    // with the one before it, so a descent at the seam between two ranges is found.
    for (std::size_t i = std::max<std::size_t>(first, 1); i < last; ++i) {
        if (collator.Before(paths[i], paths[i - 1])) out.push_back(i);
    }
}

}  // namespace

TFoundFiles::TFoundFiles(const LabelCollator& collator) : collator_(collator) {}

bool TFoundFiles::Add(const std::string& path) {
    const auto at = std::lower_bound(paths_.begin(), paths_.end(), path,
                                     [this](const std::string& entry, const std::string& p) {
                                         return collator_.Before(entry, p);
                                     });
    // Texts the collation ties are ordered by bytes, so an identical path can only be the first
    // entry not before this one.
    if (at != paths_.end() && *at == path) return false;
    paths_.insert(at, path);
    return true;
}

void TFoundFiles::AddAll(const std::vector<std::string>& paths) {
    std::vector<std::string> copy(paths);
    AddAll(std::move(copy));
}

void TFoundFiles::AddAll(std::vector<std::string>&& paths) {
    if (paths.empty()) return;
    // A sort key per path turns each comparison of the sort into a comparison of bytes.
    std::vector<std::string> keys;
    keys.reserve(paths.size());
    for (const auto& path : paths) keys.push_back(collator_.SortKey(path));
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        // Equal keys fall back to the bytes, which puts identical paths side by side for the check
        // below.
        return byKey != 0 ? byKey < 0 : paths[a] < paths[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) {
        if (sorted.empty() || sorted.back() != paths[i]) sorted.push_back(std::move(paths[i]));
    }
    MergeSorted(std::move(sorted));
}

void TFoundFiles::AddAllNearlySorted(std::vector<std::string>&& paths) {
    // Cut the paths into ascending runs; in list order already, they form one. Each comparison
    // stands alone, so two threads share the checking of a long list.
    std::vector<std::size_t> runs{0};
    if (paths.size() >= kSplitAt) {
        const std::size_t middle = paths.size() / 2;
        std::vector<std::size_t> upper;
        // The helper compares through its own clone and fills its own vector; the paths are shared
        // but only read until Join returns.
        const auto clone = collator_.Clone();
        TAlongside helper([&] { FindDescents(*clone, paths, middle, paths.size(), upper); });
        FindDescents(collator_, paths, 1, middle, runs);
        helper.Join();
        // Everything in upper is at or past middle, so appending it keeps the run starts
        // ascending.
        runs.insert(runs.end(), upper.begin(), upper.end());
    } else {
        FindDescents(collator_, paths, 1, paths.size(), runs);
    }
    // With the size as an end mark, run k spans runs[k] to runs[k + 1]: b d a c gives 0, 2, 4,
    // which is two runs.
    runs.push_back(paths.size());

    // Merge neighbouring runs until one is left.
    const auto before = [this](const std::string& a, const std::string& b) {
        return collator_.Before(a, b);
    };
    std::vector<std::string> merged;
    // Each round merges runs in pairs, so five become three, then two, then one. Two marks left
    // mean a single run, and input already in order skips the loop.
    while (runs.size() > 2) {
        merged.clear();
        merged.reserve(paths.size());
        std::vector<std::size_t> mergedRuns{0};
        const auto at = [&](std::size_t i) { return std::make_move_iterator(paths.begin() + i); };
        std::size_t r = 0;
        for (; r + 2 < runs.size(); r += 2) {
            std::merge(at(runs[r]), at(runs[r + 1]), at(runs[r + 1]), at(runs[r + 2]),
                       std::back_inserter(merged), before);
            mergedRuns.push_back(runs[r + 2]);
        }
        // With an odd number of runs the last has no partner and moves over unmerged.
        if (r + 1 < runs.size()) {
            std::move(at(runs[r]), at(runs[r + 1]), std::back_inserter(merged));
            mergedRuns.push_back(runs[r + 1]);
        }
        paths.swap(merged);
        runs.swap(mergedRuns);
    }
    // Only identical paths can tie under Before, so they are adjacent by now.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    MergeSorted(std::move(paths));
}

void TFoundFiles::MergeSorted(std::vector<std::string>&& sorted) {
    // The input is taken over unchecked here, so it must already be sorted and free of repeats.
    if (paths_.empty()) {
        paths_ = std::move(sorted);
        return;
    }
    std::vector<std::string> merged;
    merged.reserve(paths_.size() + sorted.size());
    std::size_t old = 0;
    for (auto& path : sorted) {
        while (old < paths_.size() && collator_.Before(paths_[old], path)) {
            merged.push_back(std::move(paths_[old++]));
        }
        // The same bytes already listed: the listed entry stays.
        if (old < paths_.size() && paths_[old] == path) continue;
        merged.push_back(std::move(path));
    }
    for (; old < paths_.size(); ++old) merged.push_back(std::move(paths_[old]));
    paths_ = std::move(merged);
}

void TFoundFiles::Clear() { paths_.clear(); }

}  // namespace gleanor
