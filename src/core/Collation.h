#pragma once
// The one label-name comparison of the program: case-insensitive under the user's locale (ICU,
// case ignored, accents kept). It orders the found-files list, decides its duplicates and matches
// label names against the search word.

#include <memory>
#include <string>
#include <string_view>

namespace gleanor {

class LabelCollator {
public:
    // A collator for an ICU locale name ("" or "C"/"POSIX" give the root collation).
    explicit LabelCollator(const std::string& localeName);
    ~LabelCollator();
    LabelCollator(const LabelCollator&) = delete;
    LabelCollator& operator=(const LabelCollator&) = delete;

    // The process-wide collator for the user's locale (LC_ALL, LC_COLLATE, LANG), made once.
    static const LabelCollator& Instance();

    // <0, 0 or >0 as a orders before, equal to or after b (UTF-8 texts).
    int Compare(std::string_view a, std::string_view b) const;
    // True when the comparison reports the two texts equal; two empty texts are equal.
    bool Equal(std::string_view a, std::string_view b) const { return Compare(a, b) == 0; }
    // A key whose byte order (std::string comparison) agrees with Compare.
    std::string SortKey(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gleanor
