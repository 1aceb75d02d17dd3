#pragma once
// What an unknown label was probably meant to be: the one catalogue label it comes close to.
//
// Two names are close when they are equal once folded (letter case, diacritics, blanks and
// punctuation dropped: "Laughter " and "laughter", "Café-noise" and "cafe noise"), or, for a
// folded name of five characters or more, when they differ by few edits of the folded forms
// (an insertion, deletion, substitution or swap of two neighbours each): one edit for names of
// five to eight characters, two for longer ones. A suggestion is made only when one catalogue
// label is closest; two at the same distance give none.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gleanor {

// `name` folded: NFD, combining marks dropped, case folded, white space and punctuation dropped;
// as code points.
std::u32string FoldedName(std::string_view name);

// The edit distance between two folded names, counting a swap of two neighbours as one edit;
// any distance above `limit` is given as limit + 1.
std::size_t EditDistance(const std::u32string& a, const std::u32string& b, std::size_t limit);

// The most edits a folded name of `length` characters may be away from a label suggested for it.
std::size_t EditsAllowed(std::size_t length);

class TLabelSuggester {
public:
    // For the catalogue's names, in catalogue order.
    explicit TLabelSuggester(const std::vector<std::string>& labels);

    // The index of the catalogue label to suggest for `name`, or npos for none.
    std::size_t Suggest(std::string_view name) const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::vector<std::u32string> folded_;  // per catalogue label
};

}  // namespace gleanor
