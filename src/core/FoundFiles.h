#pragma once
// The found-files list: full paths of the labelled files, always sorted under the label-name
// comparison, texts that comparison ties being ordered by their bytes. Only a path that is byte
// for byte the same as one listed is a duplicate: on a case-sensitive file system "A_labels.xml"
// and "a_labels.xml" are two files, and so are names that differ only in an ignorable character
// or in Unicode normal form, so each is listed and searched.

#include <cstddef>
#include <string>
#include <vector>

#include "core/Collation.h"

namespace gleanor {

class TFoundFiles {
public:
    explicit TFoundFiles(const LabelCollator& collator);

    // Inserts the path at its sorted place unless the same bytes are listed; true when inserted.
    bool Add(const std::string& path);
    // Inserts many paths, giving the list that adding them one by one would give.
    void AddAll(const std::vector<std::string>& paths);
    // The same, taking the paths' storage instead of copying it.
    void AddAll(std::vector<std::string>&& paths);
    // The same again, and cheap when the paths come already in list order or nearly so (the
    // order is checked, and mended where it is wrong).
    void AddAllNearlySorted(std::vector<std::string>&& paths);
    // Removes every entry.
    void Clear();

    // Number of entries.
    std::size_t Count() const { return paths_.size(); }
    // Entry i (0-based).
    const std::string& operator[](std::size_t i) const { return paths_.at(i); }
    // Every entry, in list order.
    const std::vector<std::string>& Items() const { return paths_; }

    // The comparison that orders the list (with LabelCollator::Before for texts it ties).
    const LabelCollator& Collator() const { return collator_; }

private:
    // Adds paths that are in list order with no two the same.
    void MergeSorted(std::vector<std::string>&& sorted);

    const LabelCollator& collator_;
    std::vector<std::string> paths_;
};

}  // namespace gleanor
