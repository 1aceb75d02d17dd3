#pragma once
// Finding a text typed by the user inside other texts, ignoring letter case: as a plain text
// (full Unicode case folding) or as a regular expression (ICU's, case ignored). The grid filters
// and the label patterns share these, so that a text matches in the same way everywhere.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents/Errors.h"
#include "documents/Stop.h"

struct URegularExpression;

namespace gleanor {

// A pattern typed by the user that cannot be used: the message to show beside its field.
struct TPatternError {
    std::string message;
};

// Appends the full Unicode case folding of UTF-8 `text` (ICU's default folding, which ignores
// the locale) to `out`: texts that differ only in letter case fold alike ("Straße" and "STRASSE"
// both give "strasse"). Each ill-formed byte sequence gives U+FFFD, as the window shows it.
void AppendFolded(std::string_view text, std::string& out);
// The folded text.
std::string Folded(std::string_view text);

// Finds a plain text in others, ignoring letter case: `haystack` contains the needle when its
// folding contains the needle's folding. An empty needle is in every text. Not for two threads
// at once (it keeps a scratch buffer); the needle may be shared by copies.
class TFoldedFinder {
public:
    explicit TFoldedFinder(std::string_view needle);
    // True when `haystack` (UTF-8) contains the needle, letter case ignored.
    bool FoundIn(std::string_view haystack);
    // The folded needle.
    const std::string& Needle() const { return needle_; }

private:
    std::string needle_;
    std::string scratch_;
};

// A regular expression in ICU's syntax (close to Perl's), matched with letter case ignored
// (full case folding: "strasse" matches "STRAßE"). Compiled once and never changed, so that any
// thread may match with it, each through a TRegexMatcher of its own.
class TRegex {
public:
    // The compiled expression, or null with `error` set to "The regular expression is not
    // valid: <what is wrong> at character <n>" (n counted from 1 in the pattern).
    static std::shared_ptr<const TRegex> Compile(std::string_view pattern, TPatternError& error);
    ~TRegex();
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    // The pattern as typed.
    const std::string& Pattern() const { return pattern_; }

private:
    friend class TRegexMatcher;
    TRegex(std::string pattern, URegularExpression* compiled);

    std::string pattern_;
    URegularExpression* compiled_;  // only cloned, never matched with
};

// Matches a TRegex on one thread.
class TRegexMatcher {
public:
    // A matcher of `regex` (which must outlive it); a long match looks at `stop` now and then.
    explicit TRegexMatcher(const TRegex& regex, TStopRequest stop = TStopRequest());
    ~TRegexMatcher();
    TRegexMatcher(const TRegexMatcher&) = delete;
    TRegexMatcher& operator=(const TRegexMatcher&) = delete;

    // True when the expression matches some part of UTF-8 `text` (ill-formed bytes read as
    // U+FFFD); "^" and "$" match at its start and end. Raises TCancelled when a stop is asked
    // for during the match, and PatternRunError when the match needs more memory than a match
    // may take.
    bool FindIn(std::string_view text);

    // The same for several texts, each matched on its own as FindIn does: true when the
    // expression matches some part of one of them.
    bool FindInAny(const std::string_view* texts, std::size_t count);

private:
    // Raises the error of a match that could not be completed.
    [[noreturn]] void Failed(int status) const;

    URegularExpression* matcher_;
    TStopRequest stop_;
    bool lookBehind_;  // the pattern may hold a look-behind (or a named group)
    std::vector<char16_t> utf16_;
};

// A match that a regular expression could not complete (it needed too much memory).
GLEANOR_DECLARE_ERROR(PatternRunError, Error);

}  // namespace gleanor
