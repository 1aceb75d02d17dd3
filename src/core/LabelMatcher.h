#pragma once
// Which labels a search looks for: one label or several, compared under the label comparison;
// a glob; or a regular expression. The search asks once per distinct entry name, so a search for
// several labels or a pattern reads every file once, as a search for one label does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Collation.h"
#include "core/StringGrid.h"
#include "core/TextMatch.h"

struct UBreakIterator;
struct UText;

namespace gleanor {

class TLabelMatcher {
public:
    enum class TKind { kLabels, kGlob, kRegex };

    // Names equal under `collator` (the label comparison) to one of `labels`. Labels equal to an
    // earlier one are dropped; an empty list is the empty label, as the search word is before a
    // catalogue row is clicked.
    static std::unique_ptr<TLabelMatcher> ForLabels(const std::vector<std::string>& labels,
                                                    const LabelCollator& collator);
    // Whole names the glob matches: the name can be cut between characters (grapheme clusters)
    // into pieces such that each "*" takes any run of characters, none included, each "?"
    // exactly one, and each text between them a piece equal to it under `collator`. Every "*"
    // and "?" is a wildcard. A glob without wildcards is the label it spells (kind kLabels).
    static std::unique_ptr<TLabelMatcher> ForGlob(const std::string& glob,
                                                  const LabelCollator& collator);
    // Names with a part that the regular expression matches (TRegex: ICU's syntax, letter case
    // ignored; "^…$" for whole names), or null with `error` set for a bad expression.
    static std::unique_ptr<TLabelMatcher> ForRegex(const std::string& regex, TPatternError& error);

    ~TLabelMatcher();
    TLabelMatcher(const TLabelMatcher&) = delete;
    TLabelMatcher& operator=(const TLabelMatcher&) = delete;

    TKind Kind() const { return kind_; }
    // The labels looked for (kind kLabels), in the order given.
    const std::vector<std::string>& Labels() const { return labels_; }
    // The glob or regular expression as typed (kinds kGlob, kRegex).
    const std::string& Pattern() const { return pattern_; }
    // The label when exactly one is looked for: such a search is the single-label search,
    // unchanged. Null otherwise.
    const std::string* SingleLabel() const {
        return kind_ == TKind::kLabels && labels_.size() == 1 ? &labels_.front() : nullptr;
    }

    // True when an entry named `naam` is looked for. Not for two threads at once (a worker
    // makes its own matcher), and uses the collator given, which must outlive it.
    bool Matches(std::string_view naam);

    // What the results of the search are named by (`naam` of the results document, the first
    // line of the text file): the one label; the labels joined by ", "; or the pattern.
    std::string SearchWord() const;
    // What the search box shows: the one label as it is; the labels joined by ", ", ending in
    // " and <n> more" where they would pass `maxCharacters`; "Pattern: <glob>" or
    // "Regular expression: <regex>", cut with "…" where they would pass it.
    std::string ShownText(std::size_t maxCharacters = 60) const;
    // The results file name proposed: for one label the single search's name (ProposedResultsName);
    // "Results_<first label>_and_<n>_more.xml" for several, "Results_pattern_<pattern>.xml" for
    // a pattern, the label or pattern made safe as a file name (SafeNamePart).
    std::string ProposedResultsName() const;

private:
    struct TToken {
        enum class TType { kLiteral, kAnyRun, kOne } type;
        std::string text;  // a literal's text
    };

    TLabelMatcher(TKind kind, const LabelCollator* collator) : kind_(kind), collator_(collator) {}
    bool GlobMatches(std::string_view naam);

    TKind kind_;
    const LabelCollator* collator_;
    std::vector<std::string> labels_;
    std::unordered_set<std::string> keys_;  // the sort keys of the labels
    std::string pattern_;
    std::vector<TToken> tokens_;  // the glob
    std::shared_ptr<const TRegex> regex_;
    std::unique_ptr<TRegexMatcher> matcher_;
    // The glob's character boundaries.
    UBreakIterator* characters_ = nullptr;
    UText* text_ = nullptr;
    std::vector<std::size_t> boundaries_;
    std::vector<std::uint8_t> reached_, next_;
};

// A label or pattern as part of a file name: each blank, control or format character, line or
// paragraph separator, ill-formed byte and each of / \ : * ? " < > | becomes "_", and the text is
// cut at a character boundary to at most `maxBytes` bytes.
std::string SafeNamePart(std::string_view text, std::size_t maxBytes = 100);

// The rows of the catalogue grid whose "Name" (column 3) the matcher accepts, in grid order:
// the catalogue filtered as the user types a pattern.
std::vector<std::uint32_t> MatchingCatalogueRows(const TStringGrid& catalogue,
                                                 TLabelMatcher& matcher);

}  // namespace gleanor
