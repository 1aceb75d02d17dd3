#pragma once
// The found-files list: full paths of the labelled files, always sorted under the label-name
// comparison, without two entries that compare equal (the one inserted first stays).

#include <cstddef>
#include <string>
#include <vector>

#include "core/Collation.h"

namespace gleanor {

class TFoundFiles {
public:
    explicit TFoundFiles(const LabelCollator& collator);

    // Inserts the path at its sorted place unless an equal entry is there; true when inserted.
    bool Add(const std::string& path);
    // Inserts many paths as if added one by one in this order, in O(n log n).
    void AddAll(const std::vector<std::string>& paths);
    // The same, taking the paths' storage instead of copying it.
    void AddAll(std::vector<std::string>&& paths);
    // Removes every entry.
    void Clear();

    // Number of entries.
    std::size_t Count() const { return paths_.size(); }
    // Entry i (0-based).
    const std::string& operator[](std::size_t i) const { return paths_.at(i); }
    // Every entry, in list order.
    const std::vector<std::string>& Items() const { return paths_; }

    // The comparison that orders the list.
    const LabelCollator& Collator() const { return collator_; }

private:
    const LabelCollator& collator_;
    std::vector<std::string> paths_;
    std::vector<std::string> keys_;  // sort key of each entry, same order
};

}  // namespace gleanor
