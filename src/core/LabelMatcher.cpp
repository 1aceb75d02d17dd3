/*
 * Decides whether an entry name is looked for, and words the search for the results, the search
 * box and a file name. A factory fixes the kind and prepares what it needs: sort keys, glob tokens
 * with a character iterator, or a compiled expression; Matches then branches on that kind. A glob
 * is matched by moving a set of reachable character boundaries forward one token at a time. Those
 * boundaries and sets live in buffers that the object reuses between calls, so matching changes
 * the object.
 */
#include "core/LabelMatcher.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

#include "core/ResultsExport.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

// Counts code points, not bytes: U8_NEXT moves `i` past one at a time, and an ill-formed sequence
// counts as one too.
std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, text.size(), c);
        (void)c;
    }
    return count;
}

// A text cut to at most `maxCharacters` code points, "…" being the last when it is cut.
std::string CutText(const std::string& text, std::size_t maxCharacters) {
    if (Characters(text) <= maxCharacters) return text;
    std::size_t end = 0;
    // Keeps one code point fewer than allowed, leaving room for the "…": "abcdefg" cut to 5 gives
    // "abcd…". Writing `kept + 1` avoids the unsigned wrap that `maxCharacters - 1` would have at
    // 0.
    for (std::size_t kept = 0; kept + 1 < maxCharacters; ++kept) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), end, text.size(), c);
        (void)c;
    }
    return text.substr(0, end) + "\u2026";
}

}  // namespace

TLabelMatcher::~TLabelMatcher() {
    if (characters_) ubrk_close(characters_);
    if (text_) utext_close(text_);
}

std::unique_ptr<TLabelMatcher> TLabelMatcher::ForLabels(const std::vector<std::string>& labels,
                                                        const LabelCollator& collator) {
    std::unique_ptr<TLabelMatcher> matcher(new TLabelMatcher(TKind::kLabels, &collator));
    for (const std::string& label : labels) {
        // The key set decides what is a duplicate, so the first spelling of equal labels is the
        // one kept and shown.
        if (matcher->keys_.insert(collator.SortKey(label)).second) {
            matcher->labels_.push_back(label);
        }
    }
    // Keeps labels_ non-empty for this kind, which the calls of labels_.front() below rely on.
    if (matcher->labels_.empty()) {
        matcher->labels_.push_back(std::string());
        matcher->keys_.insert(collator.SortKey(std::string()));
    }
    return matcher;
}

std::unique_ptr<TLabelMatcher> TLabelMatcher::ForGlob(const std::string& glob,
                                                      const LabelCollator& collator) {
    if (glob.find_first_of("*?") == std::string::npos) return ForLabels({glob}, collator);
    std::unique_ptr<TLabelMatcher> matcher(new TLabelMatcher(TKind::kGlob, &collator));
    matcher->pattern_ = glob;
    // "*" and "?" are ASCII: no byte of another UTF-8 character equals them.
    auto& tokens = matcher->tokens_;
    for (const char c : glob) {
        if (c == '*') {
            // "**" is "*".
            if (tokens.empty() || tokens.back().type != TToken::TType::kAnyRun) {
                tokens.push_back({TToken::TType::kAnyRun, {}});
            }
        } else if (c == '?') {
            tokens.push_back({TToken::TType::kOne, {}});
        } else {
            if (tokens.empty() || tokens.back().type != TToken::TType::kLiteral) {
                tokens.push_back({TToken::TType::kLiteral, {}});
            }
            tokens.back().text += c;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    // Opened without a text; GlobMatches sets each name on it in turn.
    matcher->characters_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        throw Error(std::string("Cannot divide texts into characters: ") + u_errorName(status));
    }
    return matcher;
}

std::unique_ptr<TLabelMatcher> TLabelMatcher::ForRegex(const std::string& regex,
                                                       TPatternError& error) {
    std::shared_ptr<const TRegex> compiled = TRegex::Compile(regex, error);
    if (!compiled) return nullptr;
    std::unique_ptr<TLabelMatcher> matcher(new TLabelMatcher(TKind::kRegex, nullptr));
    matcher->pattern_ = regex;
    matcher->regex_ = std::move(compiled);
    // The matcher is built on *regex_, so regex_ is held beside it and, being declared first, is
    // destroyed after it.
    matcher->matcher_ = std::make_unique<TRegexMatcher>(*matcher->regex_);
    return matcher;
}

bool TLabelMatcher::Matches(std::string_view naam) {
    switch (kind_) {
        case TKind::kLabels:
            // A byte-for-byte match spares making a sort key; the keys settle the other names.
            for (const std::string& label : labels_) {
                if (naam == label) return true;
            }
            return keys_.count(collator_->SortKey(naam)) != 0;
        case TKind::kGlob:
            return GlobMatches(naam);
        case TKind::kRegex:
            return matcher_->FindIn(naam);
    }
    return false;
}

bool TLabelMatcher::GlobMatches(std::string_view naam) {
    // The character boundaries of the name, as byte offsets.
    UErrorCode status = U_ZERO_ERROR;
    // Passing the earlier text_ lets ICU reuse it. The name's bytes are not copied, so they must
    // stay in place during the call. ICU calls do nothing once `status` holds a failure, so one
    // check after both is enough.
    text_ = utext_openUTF8(text_, naam.data(), static_cast<int64_t>(naam.size()), &status);
    ubrk_setUText(characters_, text_, &status);
    if (U_FAILURE(status)) {
        throw Error(std::string("Cannot divide a label into characters: ") + u_errorName(status));
    }
    boundaries_.clear();
    // An "e" followed by a combining accent (3 bytes) gives boundaries 0 and 3, so "?" takes both
    // together.
    for (int32_t at = ubrk_first(characters_); at != UBRK_DONE; at = ubrk_next(characters_)) {
        boundaries_.push_back(static_cast<std::size_t>(at));
    }
    // Ensures that the list is not empty and ends at the name's end, as reached_[0] and the final
    // test need.
    if (boundaries_.empty() || boundaries_.back() != naam.size())
        boundaries_.push_back(naam.size());

    // reached_[i]: the tokens so far can take the name up to boundary i.
    const std::size_t m = boundaries_.size();
    reached_.assign(m, 0);
    reached_[0] = 1;
    // For "a?c" on "abc", where the collator tells these letters apart, the reached boundary goes
    // from 0 to 1, 2 and 3; 3 is the end, so the name matches.
    for (const TToken& token : tokens_) {
        next_.assign(m, 0);
        bool any = false;
        switch (token.type) {
            case TToken::TType::kAnyRun: {
                // Once a boundary is reached, it and all later ones are: 0,1,0,0 becomes 0,1,1,1.
                // Keeping the boundary itself lets "*" take nothing.
                std::uint8_t from = 0;
                for (std::size_t i = 0; i < m; ++i) {
                    from |= reached_[i];
                    next_[i] = from;
                }
                any = from != 0;
                break;
            }
            case TToken::TType::kOne:
                for (std::size_t i = 0; i + 1 < m; ++i) {
                    if (!reached_[i]) continue;
                    next_[i + 1] = 1;
                    any = true;
                }
                break;
            case TToken::TType::kLiteral:
                for (std::size_t i = 0; i < m; ++i) {
                    if (!reached_[i]) continue;
                    // Texts equal under the collator can differ in length, so every end is tried,
                    // the empty piece included. Ends already reached are skipped to save
                    // comparisons.
                    for (std::size_t j = i; j < m; ++j) {
                        if (next_[j]) continue;
                        const std::string_view piece =
                            naam.substr(boundaries_[i], boundaries_[j] - boundaries_[i]);
                        if (!collator_->Equal(token.text, piece)) continue;
                        next_[j] = 1;
                        any = true;
                    }
                }
                break;
        }
        if (!any) return false;
        reached_.swap(next_);
    }
    return reached_[m - 1] != 0;
}

std::string TLabelMatcher::SearchWord() const {
    if (kind_ != TKind::kLabels) return pattern_;
    std::string word;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        if (i > 0) word += ", ";
        word += labels_[i];
    }
    return word;
}

std::string TLabelMatcher::ShownText(std::size_t maxCharacters) const {
    switch (kind_) {
        case TKind::kGlob:
            return CutText("Pattern: " + pattern_, maxCharacters);
        case TKind::kRegex:
            return CutText("Regular expression: " + pattern_, maxCharacters);
        case TKind::kLabels:
            break;
    }
    if (labels_.size() == 1) return labels_.front();
    std::string all = SearchWord();
    if (Characters(all) <= maxCharacters) return all;
    // As many whole labels as fit with the count of the others; the first at least, cut.
    std::string shown = labels_.front();
    std::size_t listed = 1;
    for (; listed < labels_.size(); ++listed) {
        std::string longer = shown + ", " + labels_[listed];
        // The labels left over if this one is listed too. Four labels of 10 characters with a
        // limit of 40: two take 22 + 11 = 33 and fit, three take 34 + 11 = 45 and do not.
        const std::size_t rest = labels_.size() - listed - 1;
        const std::string more = rest ? " and " + std::to_string(rest) + " more" : "";
        if (Characters(longer) + Characters(more) > maxCharacters) break;
        shown = std::move(longer);
    }
    if (listed == labels_.size()) return shown;
    const std::string more = " and " + std::to_string(labels_.size() - listed) + " more";
    // Guards the unsigned subtraction when the count alone fills the limit. The cut below takes
    // effect only when the first label by itself does not fit, as longer lists were measured with
    // this same count.
    const std::size_t room =
        Characters(more) < maxCharacters ? maxCharacters - Characters(more) : 1;
    return CutText(shown, room) + more;
}

std::string TLabelMatcher::ProposedResultsName() const {
    // The qualifier is needed because this method hides the free function of the same name.
    if (const std::string* single = SingleLabel()) return gleanor::ProposedResultsName(*single);
    if (kind_ == TKind::kLabels) {
        return "Results_" + SafeNamePart(labels_.front()) + "_and_" +
               std::to_string(labels_.size() - 1) + "_more.xml";
    }
    return "Results_pattern_" + SafeNamePart(pattern_) + ".xml";
}

std::string SafeNamePart(std::string_view text, std::size_t maxBytes) {
    std::string safe;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        UChar32 c;
        U8_NEXT(s, i, text.size(), c);
        // `c` is negative for an ill-formed sequence and 0 for a NUL byte; both are replaced.
        bool keep = c > 0 && c != ' ';
        // The range test must come before the narrowing to char: U+012F would otherwise become
        // 0x2F, which is "/".
        if (keep && c < 0x80) keep = std::strchr("/\\:*?\"<>|", static_cast<char>(c)) == nullptr;
        if (keep) {
            const int8_t type = u_charType(c);
            keep = type != U_CONTROL_CHAR && type != U_FORMAT_CHAR && type != U_LINE_SEPARATOR &&
                   type != U_PARAGRAPH_SEPARATOR;
        }
        // A replaced sequence costs one byte whatever its length. Testing the size before
        // appending keeps characters whole: with 99 of 100 bytes used, a two-byte character ends
        // the text at 99.
        const std::size_t size = keep ? i - start : 1;
        if (safe.size() + size > maxBytes) break;
        if (keep) {
            safe.append(text.data() + start, size);
        } else {
            safe += '_';
        }
    }
    return safe;
}

std::vector<std::uint32_t> MatchingCatalogueRows(const TStringGrid& catalogue,
                                                 TLabelMatcher& matcher) {
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < catalogue.RowCount(); ++row) {
        // Each row is asked afresh, repeated names included.
        if (matcher.Matches(catalogue.Cell(3, row)))
            rows.push_back(static_cast<std::uint32_t>(row));
    }
    return rows;
}

}  // namespace gleanor
