// Finding the user's text ignoring letter case: the folding, the plain finder, and regular
// expressions with their messages, their bounds per text and their stop.

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <atomic>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextMatch.h"

namespace gleanor {
namespace {

// ICU's folding of the whole text at once, the reference for the folding of one code point at
// a time.
std::string IcuFolded(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(out);
    return out;
}

TEST(FoldingTest, FoldsAsIcuFoldsTheWholeText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MUZIEK in de Stad", "muziek in de stad"},
        {"Stra\xC3\x9F"
         "e",
         "strasse"},                                 // ß becomes ss
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ: accents kept
        {"\xE2\x84\xAA"
         "elvin",
         "kelvin"},                                // the Kelvin sign is a k
        {"@AZ[`az{", "@az[`az{"},                  // only A to Z change
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, above U+FFFF
        {"a\xFF"
         "B",
         "a\xEF\xBF\xBD"
         "b"},  // a stray byte shows as U+FFFD
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(Folded(text), folded) << text;
    }
    // Random texts of ASCII (eight bytes at a time and alone), Latin, Greek, Cyrillic, Armenian
    // and letters above U+FFFF, against ICU folding them whole.
    const std::vector<std::string> pieces = {"A",
                                             "b",
                                             "Z",
                                             "[",
                                             "HELLO WORLD",
                                             "\xC3\x9F",
                                             "\xC3\x84",
                                             "\xCE\xA3",
                                             "\xCF\x82",
                                             "\xD0\x96",
                                             "\xD6\x87",
                                             "\xC4\xB0",
                                             "\xE1\xBA\x9E",
                                             "\xEF\xAC\x80",
                                             "\xF0\x9E\xA4\x80",
                                             "\xE2\x84\xAB",
                                             "\xC7\x85"};
    std::mt19937 random(3);
    for (int t = 0; t < 2000; ++t) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int p = 0; p < count; ++p) text += pieces[random() % pieces.size()];
        ASSERT_EQ(Folded(text), IcuFolded(text)) << text;
    }
}

TEST(FoldingTest, FindsAPlainTextIgnoringLetterCase) {
    struct Case {
        const char* needle;
        const char* haystack;
        bool found;
    };
    const Case cases[] = {
        {"MUZIEK", "Hier is muziek.", true},
        {"muziek", "MUZIEK", true},
        {"strasse",
         "Stra\xC3\x9F"
         "e",
         true},
        {"stra\xC3\x9F"
         "e",
         "STRASSE", true},
        {"e", "\xC3\xA9", false},  // accents count
        {"", "", true},
        {"", "anything", true},
        {"x", "", false},
        {"zeer lange tekst", "zeer lange", false},
    };
    for (const Case& c : cases) {
        TFoldedFinder finder(c.needle);
        EXPECT_EQ(finder.FoundIn(c.haystack), c.found) << c.needle << " in " << c.haystack;
    }
}

TEST(RegexTest, ABadExpressionSaysWhatIsWrongAndWhere) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ab(c", "a parenthesis without its partner at character 4"},
        {"a)b", "a parenthesis without its partner at character 2"},
        {"[abc", "a \"[\" without its \"]\" at character 4"},
        {"*a", "a character that cannot stand there at character 1"},
        {"a{2,1}", "a repeat {min,max} whose max is below its min at character 6"},
        {"x\\p{Foo}", "an unknown property in \\p{\u2026} at character 8"},
        // Characters, not bytes.
        {"\xC3\xA9\xC3\xA9(", "a parenthesis without its partner at character 3"},
    };
    for (const auto& [pattern, problem] : cases) {
        TPatternError error;
        EXPECT_EQ(TRegex::Compile(pattern, error), nullptr) << pattern;
        EXPECT_EQ(error.message, "The regular expression is not valid: " + problem);
    }
    TPatternError error;
    ASSERT_NE(TRegex::Compile("mu.iek", error), nullptr);
    EXPECT_EQ(error.message, "");
}

TEST(RegexTest, MatchesEachTextWithinItsOwnBoundsIgnoringCase) {
    struct Case {
        const char* pattern;
        std::vector<std::string> texts;
        bool found;
    };
    const std::vector<Case> cases = {
        {"MUZ.EK", {"hier is muziek"}, true},
        {"strasse",
         {"STRA\xC3\x9F"
          "E"},
         true},
        {"^12$", {"112", "12"}, true},
        {"^12$", {"112", "123"}, false},
        {"a.b", {"xa", "bx"}, false},  // no match across two texts
        {"a$", {"xa", "bx"}, true},
        {"\\bb", {"a", "b"}, true},  // a text's start is a word boundary
        {"(?<=a)b", {"a", "b"}, false},
        {"(?<!a)b", {"a", "b"}, true},
        {"a(?=b)", {"a", "b"}, false},
        {"a(?!b)", {"a", "b"}, true},
        {"(?<w>a)\\k<w>", {"a", "a"}, false},
        {"^$", {"x", ""}, true},
        {"ten", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "TEN"}, true},  // past eight texts
        {"nine", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "TEN"}, false},
        {"\\x{FFFD}", {"a\xFF"}, true},  // a stray byte reads as U+FFFD
    };
    for (const Case& c : cases) {
        TPatternError error;
        const auto regex = TRegex::Compile(c.pattern, error);
        ASSERT_NE(regex, nullptr) << error.message;
        TRegexMatcher matcher(*regex);
        std::vector<std::string_view> views(c.texts.begin(), c.texts.end());
        EXPECT_EQ(matcher.FindInAny(views.data(), views.size()), c.found) << c.pattern;
        if (c.texts.size() == 1) EXPECT_EQ(matcher.FindIn(c.texts[0]), c.found) << c.pattern;
    }
}

TEST(RegexTest, AStopEndsAMatchThatWouldTakeForever) {
    // Backtracking over 2^40 ways to cut the a's: hours, unless the stop is heard mid-match.
    TPatternError error;
    const auto regex = TRegex::Compile("(a+)+$", error);
    ASSERT_NE(regex, nullptr);
    std::atomic<bool> stop{true};
    TRegexMatcher matcher(*regex, TStopRequest(&stop));
    EXPECT_THROW(matcher.FindIn(std::string(40, 'a') + "!"), TCancelled);
}

TEST(RegexTest, AMatchThatNeedsTooMuchMemorySaysSo) {
    TPatternError error;
    const auto regex = TRegex::Compile("^(a|b)*c", error);
    ASSERT_NE(regex, nullptr);
    TRegexMatcher matcher(*regex);
    try {
        matcher.FindIn(std::string(200000, 'a'));
        FAIL() << "no error";
    } catch (const PatternRunError& e) {
        EXPECT_STREQ(e.what(),
                     "The regular expression needs more memory than a match may take; try a "
                     "simpler one");
    }
}

}  // namespace
}  // namespace gleanor
