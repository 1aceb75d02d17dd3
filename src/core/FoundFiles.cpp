#include "core/FoundFiles.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace gleanor {

TFoundFiles::TFoundFiles(const LabelCollator& collator) : collator_(collator) {}

bool TFoundFiles::Add(const std::string& path) {
    std::string key = collator_.SortKey(path);
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (at != keys_.end() && *at == key) return false;
    const auto index = at - keys_.begin();
    keys_.insert(at, std::move(key));
    paths_.insert(paths_.begin() + index, path);
    return true;
}

void TFoundFiles::AddAll(const std::vector<std::string>& paths) {
    std::vector<std::string> copy(paths);
    AddAll(std::move(copy));
}

void TFoundFiles::AddAll(std::vector<std::string>&& paths) {
    if (paths.empty()) return;
    std::vector<std::string> newKeys;
    newKeys.reserve(paths.size());
    for (const auto& path : paths) newKeys.push_back(collator_.SortKey(path));

    // A stable sort keeps equal paths in the order given, so the first of each stays, as it would
    // when added one by one.
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return newKeys[a] < newKeys[b]; });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](std::size_t a, std::size_t b) { return newKeys[a] == newKeys[b]; }),
                order.end());

    // Merge with the entries already present; on equal keys the present entry stays.
    std::vector<std::string> mergedPaths;
    std::vector<std::string> mergedKeys;
    mergedPaths.reserve(paths_.size() + order.size());
    mergedKeys.reserve(paths_.size() + order.size());
    std::size_t old = 0;
    for (const std::size_t i : order) {
        while (old < keys_.size() && keys_[old] < newKeys[i]) {
            mergedKeys.push_back(std::move(keys_[old]));
            mergedPaths.push_back(std::move(paths_[old]));
            ++old;
        }
        if (old < keys_.size() && keys_[old] == newKeys[i]) continue;
        mergedKeys.push_back(std::move(newKeys[i]));
        mergedPaths.push_back(std::move(paths[i]));
    }
    for (; old < keys_.size(); ++old) {
        mergedKeys.push_back(std::move(keys_[old]));
        mergedPaths.push_back(std::move(paths_[old]));
    }
    keys_ = std::move(mergedKeys);
    paths_ = std::move(mergedPaths);
}

void TFoundFiles::Clear() {
    paths_.clear();
    keys_.clear();
}

}  // namespace gleanor
