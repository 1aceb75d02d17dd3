/*
 * Finds the one catalogue label a mistyped name comes nearest to. The constructor folds the
 * catalogue once; Suggest() then folds the name it is given, takes its allowance from
 * EditsAllowed() and measures it against the folded labels in one walk. Positions in folded_ match
 * those of the list given to the constructor, so the index returned can be used on that list.
 */
#include "core/LabelSuggestion.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "documents/Errors.h"

namespace gleanor {

std::u32string FoldedName(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) throw Error("The Unicode data of ICU cannot be loaded");
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    const icu::UnicodeString decomposed = nfd->normalize(text, status);
    // An empty result makes Suggest() offer nothing for the name.
    if (U_FAILURE(status)) return {};
    std::u32string folded;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        const int8_t type = u_charType(c);
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
            type == U_COMBINING_SPACING_MARK)
            continue;
        if (u_isUWhiteSpace(c) || u_ispunct(c)) continue;
        folded.push_back(static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
    }
    return folded;
}

std::size_t EditDistance(const std::u32string& a, const std::u32string& b, std::size_t limit) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // The lengths alone already call for that many insertions, so the table can be spared.
    if ((n > m ? n - m : m - n) > limit) return limit + 1;
    // Three rows of the optimal-string-alignment table.
    std::vector<std::size_t> before(m + 1), last(m + 1), row(m + 1);
    for (std::size_t j = 0; j <= m; ++j) last[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            std::size_t d = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
            // With "ab" against "ba" the last cell takes before[0] + 1 = 1, where two
            // substitutions would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d = std::min(d, before[j - 2] + 1);
            }
            row[j] = d;
            least = std::min(least, d);
        }
        // No later cell can come back under the limit. A swap reaches past this row to the one
        // above, but cells there are at least `limit`, and the swap adds one.
        if (least > limit) return limit + 1;
        // The two swaps rotate the buffers: `row` gets the oldest one, which the next round
        // overwrites in full.
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[m], limit + 1);
}

std::size_t EditsAllowed(std::size_t length) {
    if (length < 5) return 0;
    return length <= 8 ? 1 : 2;
}

TLabelSuggester::TLabelSuggester(const std::vector<std::string>& labels) {
    folded_.reserve(labels.size());
    for (const std::string& label : labels) folded_.push_back(FoldedName(label));
}

std::size_t TLabelSuggester::Suggest(std::string_view name) const {
    const std::u32string folded = FoldedName(name);
    if (folded.empty()) return npos;
    // Labels spelt alike once folded count as one: the first of them is suggested.
    const std::size_t allowed = EditsAllowed(folded.size());
    std::size_t best = npos;
    std::size_t bestDistance = allowed + 1;
    bool tie = false;
    for (std::size_t i = 0; i < folded_.size(); ++i) {
        if (folded_[i].empty()) continue;
        // With no edits allowed, a label that differs counts as 1 and is dropped below without
        // building a table.
        const std::size_t distance = folded_[i] == folded ? 0
                                     : allowed == 0       ? 1
                                                    : EditDistance(folded, folded_[i], allowed);
        if (distance > allowed) continue;
        // A nearer label also clears a tie between farther ones.
        if (best == npos || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance && folded_[i] != folded_[best]) {
            tie = true;
        }
    }
    return tie ? npos : best;
}

}  // namespace gleanor
