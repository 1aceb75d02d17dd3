/*
 * Searches UTF-8 texts without regard to letter case, in two ways. A plain search folds needle and
 * haystack through AppendFolded and then compares bytes. A regular expression is compiled once
 * into a TRegex, which each TRegexMatcher clones, so that match state, text buffer and stop
 * request belong to one matcher. Problems in a pattern come back as a message from Compile, while
 * a match that cannot finish leaves through an exception.
 */
#include "core/TextMatch.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace gleanor {

namespace {

// The folding of every code point below U+10000 that does not fold to itself, as UTF-8: folding
// is the same whatever comes before or after, so that a table of single code points gives the
// folding of any text. Made once, on first use (a few milliseconds).
class TFoldTable {
public:
    // An entry packs the folding's offset in the pool (upper 24 bits) and its length in bytes (low
    // 8 bits). "A" is the first to be stored and gets 0 << 8 | 1 = 1, "B" gets 1 << 8 | 1 = 257. A
    // stored folding has at least one byte, so 0 is free to mean "folds to itself".
    TFoldTable() : entries_(0x10000, 0) {
        for (UChar32 c = 0; c < 0x10000; ++c) {
            // A lone surrogate is no character and has no UTF-8 form.
            if (U_IS_SURROGATE(c)) continue;
            const UChar source[1] = {static_cast<UChar>(c)};
            UChar folded[8];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length =
                u_strFoldCase(folded, 8, source, 1, U_FOLD_CASE_DEFAULT, &status);
            // A code point that ICU cannot fold keeps the entry 0 and so passes through unchanged.
            if (U_FAILURE(status) || (length == 1 && folded[0] == source[0])) continue;
            char utf8[32];
            int32_t bytes = 0;
            u_strToUTF8(utf8, sizeof utf8, &bytes, folded, length, &status);
            if (U_FAILURE(status)) continue;
            entries_[static_cast<std::size_t>(c)] =
                static_cast<std::uint32_t>(pool_.size() << 8 | static_cast<std::size_t>(bytes));
            pool_.append(utf8, static_cast<std::size_t>(bytes));
        }
    }

    // The folding of `c` (below U+10000), or an empty view when it folds to itself.
    std::string_view Of(UChar32 c) const {
        const std::uint32_t entry = entries_[static_cast<std::size_t>(c)];
        if (entry == 0) return {};
        return std::string_view(pool_).substr(entry >> 8, entry & 0xFF);
    }

private:
    std::vector<std::uint32_t> entries_;
    std::string pool_;
};

const TFoldTable& FoldTable() {
    // The language makes this initialization happen once even when several threads arrive
    // together; afterwards the table is only read, so they can share it without a lock.
    static const TFoldTable table;
    return table;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Eight ASCII bytes with their capitals made small.
std::uint64_t AsciiLower(std::uint64_t word) {
    // Every byte must be below 0x80: the largest sum is then 0x7F + 0x3F = 0xBE, so no carry
    // reaches the next byte. The high bit of a byte comes on in `aboveZ` from "[" upwards and in
    // `fromA` from "A" upwards, so the two differ only for capitals. "M" (0x4D) gives 0x72 and
    // 0x8C, which differ, and becomes 0x6D, "m"; "m" itself gives 0x92 and 0xAC, which agree, and
    // stays.
    const std::uint64_t aboveZ = word + (0x7F - 'Z') * kOnes;
    const std::uint64_t fromA = word + (0x80 - 'A') * kOnes;
    const std::uint64_t capitals = (fromA ^ aboveZ) & kHighBits;
    return word | capitals >> 2;  // 0x80 >> 2 is the 0x20 between a capital and its small letter
}

const char kReplacement[] = "\xEF\xBF\xBD";

// Plain words for the errors a pattern can have.
const char* RegexProblem(UErrorCode status) {
    switch (status) {
        case U_REGEX_MISMATCHED_PAREN:
            return "a parenthesis without its partner";
        case U_REGEX_MISSING_CLOSE_BRACKET:
            return "a \"[\" without its \"]\"";
        case U_REGEX_RULE_SYNTAX:
            return "a character that cannot stand there";
        case U_REGEX_BAD_ESCAPE_SEQUENCE:
            return "an unknown escape after \"\\\"";
        case U_REGEX_PROPERTY_SYNTAX:
            return "an unknown property in \\p{…}";
        case U_REGEX_INVALID_RANGE:
            return "a range whose end comes before its start";
        case U_REGEX_MAX_LT_MIN:
            return "a repeat {min,max} whose max is below its min";
        case U_REGEX_BAD_INTERVAL:
            return "a repeat {min,max} that is not complete";
        case U_REGEX_NUMBER_TOO_BIG:
            return "a number that is too large";
        case U_REGEX_INVALID_BACK_REF:
            return "a back reference to a group that does not exist";
        case U_REGEX_INVALID_FLAG:
            return "an unknown flag";
        case U_REGEX_LOOK_BEHIND_LIMIT:
            return "a look-behind whose length has no limit";
        case U_REGEX_SET_CONTAINS_STRING:
            return "a set that holds a string";
        case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
            return "a group name that is not valid";
        case U_REGEX_PATTERN_TOO_BIG:
            return "a pattern that is too long";
        default:
            // Null lets the caller fall back on ICU's own name for the error.
            return nullptr;
    }
}

// The pattern as UTF-16, each ill-formed byte sequence as U+FFFD.
std::vector<UChar> ToUtf16(std::string_view text) {
    // One pass is enough, since UTF-8 never turns into more UTF-16 units than it has bytes. The
    // spare unit keeps the buffer from being empty for an empty pattern.
    std::vector<UChar> out(text.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

// The character (from 1) at which ICU's parser stopped: its line and its character in that
// line, counted as the parser counts them.
std::size_t CharacterAt(const std::vector<UChar>& pattern, const UParseError& where) {
    std::size_t character = 0;
    int32_t line = 1;
    UChar32 last = 0;
    for (std::size_t i = 0; i < pattern.size() && line < where.line;) {
        UChar32 c;
        U16_NEXT(pattern.data(), i, pattern.size(), c);
        ++character;
        if (c == 0x0D || c == 0x85 || c == 0x2028 || (c == 0x0A && last != 0x0D)) ++line;
        last = c;
    }
    return character + static_cast<std::size_t>(where.offset > 0 ? where.offset : 1);
}

UBool KeepMatching(const void* context, int32_t /*steps*/) {
    // Returning false makes ICU end the match with U_REGEX_STOPPED_BY_CALLER, which Failed turns
    // into TCancelled.
    return !static_cast<const TStopRequest*>(context)->Asked();
}

// Texts above this size are not handed to the regular expressions, which count in 32 bits.
constexpr std::size_t kLargestText = INT32_MAX / 2;

}  // namespace

void AppendFolded(std::string_view text, std::string& out) {
    const TFoldTable& table = FoldTable();
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    out.reserve(out.size() + length);
    for (std::size_t i = 0; i < length;) {
        // Fast path for runs of ASCII. If one of the next eight bytes is not ASCII, a single
        // character is handled below and the fast path is tried again from the one after it.
        if (i + 8 <= length) {
            std::uint64_t word;
            // Copying avoids an unaligned read. The byte order of the machine does not matter, as
            // each byte is changed on its own and written back in its place.
            std::memcpy(&word, s + i, sizeof word);
            if ((word & kHighBits) == 0) {
                word = AsciiLower(word);
                out.append(reinterpret_cast<const char*>(&word), sizeof word);
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80) {
            const char c = static_cast<char>(s[i]);
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
            ++i;
            continue;
        }
        // U8_NEXT moves `i` past the character, or past the ill-formed bytes with a negative `c`,
        // so its start is kept for copying the original bytes.
        const std::size_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            out += kReplacement;
        } else if (c < 0x10000) {
            const std::string_view folded = table.Of(c);
            if (folded.empty()) {
                out.append(text.data() + start, i - start);
            } else {
                // The folding can have another length than the source: "ß" becomes "ss".
                out += folded;
            }
        } else {
            // Above U+FFFF no letter folds to more than one.
            char utf8[4];
            std::size_t at = 0;
            U8_APPEND_UNSAFE(utf8, at, u_foldCase(c, U_FOLD_CASE_DEFAULT));
            out.append(utf8, at);
        }
    }
}

std::string Folded(std::string_view text) {
    std::string out;
    AppendFolded(text, out);
    return out;
}

TFoldedFinder::TFoldedFinder(std::string_view needle) : needle_(Folded(needle)) {}

bool TFoldedFinder::FoundIn(std::string_view haystack) {
    // Gives the same answer as the search below, without folding the haystack.
    if (needle_.empty()) return true;
    scratch_.clear();
    AppendFolded(haystack, scratch_);
    // Comparing bytes is enough: both sides are well-formed UTF-8 after folding, so a match cannot
    // begin in the middle of a character. "SS" is found in "Straße" because "ss" is in "strasse".
    return std::string_view(scratch_).find(needle_) != std::string_view::npos;
}

TRegex::TRegex(std::string pattern, URegularExpression* compiled)
    : pattern_(std::move(pattern)), compiled_(compiled) {}

TRegex::~TRegex() { uregex_close(compiled_); }

std::shared_ptr<const TRegex> TRegex::Compile(std::string_view pattern, TPatternError& error) {
    const std::vector<UChar> utf16 = ToUtf16(pattern);
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* compiled = uregex_open(utf16.data(), static_cast<int32_t>(utf16.size()),
                                               UREGEX_CASE_INSENSITIVE, &where, &status);
    if (U_FAILURE(status)) {
        if (compiled) uregex_close(compiled);
        const char* problem = RegexProblem(status);
        error.message = std::string("The regular expression is not valid: ") +
                        (problem ? problem : u_errorName(status)) + " at character " +
                        std::to_string(CharacterAt(utf16, where));
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared. From here the TRegex owns the
    // compiled expression and closes it.
    return std::shared_ptr<const TRegex>(new TRegex(std::string(pattern), compiled));
}

// "(?<" begins the look-behinds "(?<=" and "(?<!" but also a named group. Taking one for the other
// only costs speed, as both ways of matching in FindInAny give each text its own bounds.
TRegexMatcher::TRegexMatcher(const TRegex& regex, TStopRequest stop)
    : stop_(stop), lookBehind_(regex.Pattern().find("(?<") != std::string::npos) {
    UErrorCode status = U_ZERO_ERROR;
    matcher_ = uregex_clone(regex.compiled_, &status);
    // ICU keeps the address of `stop_`, so the matcher must stay where it is; its copy operations
    // are deleted.
    if (U_SUCCESS(status)) uregex_setMatchCallback(matcher_, KeepMatching, &stop_, &status);
    if (U_FAILURE(status)) {
        // The destructor does not run when a constructor throws, so the clone is closed here.
        if (matcher_) uregex_close(matcher_);
        throw PatternRunError(std::string("Cannot use the regular expression: ") +
                              u_errorName(status));
    }
}

TRegexMatcher::~TRegexMatcher() { uregex_close(matcher_); }

void TRegexMatcher::Failed(int status) const {
    // A requested stop is told apart from an error, so that callers can end quietly.
    if (status == U_REGEX_STOPPED_BY_CALLER) throw TCancelled{};
    if (status == U_REGEX_STACK_OVERFLOW || status == U_MEMORY_ALLOCATION_ERROR) {
        throw PatternRunError(
            "The regular expression needs more memory than a match may take; try a simpler one");
    }
    throw PatternRunError(std::string("The regular expression could not be matched: ") +
                          u_errorName(static_cast<UErrorCode>(status)));
}

bool TRegexMatcher::FindIn(std::string_view text) { return FindInAny(&text, 1); }

bool TRegexMatcher::FindInAny(const std::string_view* texts, std::size_t count) {
    std::size_t total = 0;
    for (std::size_t t = 0; t < count; ++t) total += texts[t].size();
    // Checked before any conversion, because the lengths and offsets below are 32-bit.
    if (total > kLargestText) {
        throw PatternRunError(
            "A text of more than 1 GB cannot be matched with a regular expression");
    }
    // Converted one after the other into one buffer, and each matched within its own bounds: as
    // a region of the buffer, whose bounds anchor "^" and "$" and hide the neighbours from "\b"
    // and look-aheads. ICU's look-behinds see past a region's start, though: with one in the
    // pattern, each text is matched as a text of its own, which costs more.
    if (utf16_.size() < total + 1) utf16_.resize(total + 1);
    // The buffer must not be resized after this point: ICU does not copy the text it is given but
    // reads it through this pointer. It already has room for all texts, as none yields more units
    // than it has bytes.
    UChar* const buffer = reinterpret_cast<UChar*>(utf16_.data());
    int32_t used = 0;
    std::size_t done = 0;
    int32_t starts[8];
    while (done < count) {
        // Converting at most eight texts at a time spares the rest when an early one matches: ten
        // texts make groups of eight and two.
        const std::size_t group = std::min<std::size_t>(count - done, 8);
        const int32_t groupStart = used;
        for (std::size_t t = 0; t < group; ++t) {
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(buffer + used, static_cast<int32_t>(utf16_.size()) - used, &length,
                                 texts[done + t].data(),
                                 static_cast<int32_t>(texts[done + t].size()), 0xFFFD, nullptr,
                                 &status);
            if (U_FAILURE(status)) Failed(status);
            // Texts lie end to end, so a start is also the end of the text before: "ab" and "c" as
            // the first group give starts 0 and 2 with `used` at 3, hence the bounds 0 to 2 and 2
            // to 3.
            starts[t] = used;
            used += length;
        }
        UErrorCode status = U_ZERO_ERROR;
        if (!lookBehind_) {
            uregex_setText(matcher_, buffer + groupStart, used - groupStart, &status);
        }
        for (std::size_t t = 0; t < group && U_SUCCESS(status); ++t) {
            const int32_t limit = t + 1 < group ? starts[t + 1] : used;
            bool found;
            if (lookBehind_) {
                uregex_setText(matcher_, buffer + starts[t], limit - starts[t], &status);
                found = U_SUCCESS(status) && uregex_find(matcher_, 0, &status);
            } else {
                // Region bounds count from the text set for the group, hence the subtraction.
                // Setting a region also resets the matcher, so uregex_findNext begins at the
                // region's start and not after an earlier match.
                uregex_setRegion(matcher_, starts[t] - groupStart, limit - groupStart, &status);
                found = U_SUCCESS(status) && uregex_findNext(matcher_, &status);
            }
            if (U_SUCCESS(status) && found) return true;
        }
        // An error ends the loop above with texts still unmatched, so it must be raised here and
        // not pass for "not found".
        if (U_FAILURE(status)) Failed(status);
        done += group;
    }
    return false;
}

}  // namespace gleanor
