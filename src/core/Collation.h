#pragma once
// The one label-name comparison of the program: case-insensitive under the user's locale (ICU,
// case ignored, accents kept). It orders the found-files list (paths it ties by their bytes) and
// matches label names against the search word.

#include <cstddef>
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
    // The first bytes of a key whose byte order agrees with Compare, at most `size` of them,
    // written to `out`; returns how many. Prefixes that differ order their texts; equal prefixes
    // shorter than `size` are whole keys, and their texts compare equal; equal prefixes of
    // `size` bytes leave the order to Compare. Cheaper than SortKey for long texts.
    std::size_t KeyPrefix(std::string_view text, unsigned char* out, std::size_t size) const;
    // True when a goes before b in a total order: by Compare, and texts that Compare ties (such
    // as two spellings in different letter case) by their bytes.
    bool Before(std::string_view a, std::string_view b) const {
        const int order = Compare(a, b);
        return order != 0 ? order < 0 : a < b;
    }

    // A new collator with the same rules. One collator must not be used by two threads at once:
    // each thread takes its own.
    std::unique_ptr<LabelCollator> Clone() const;

private:
    LabelCollator();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gleanor
