// Names and numbers of the export: the proposed file name, the text-file path and the integer
// conversion of the grid's row and time cells.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/ResultsExport.h"
#include "documents/Errors.h"

namespace gleanor {
namespace {

// Shared by the two tests below: the text given to the function and the whole result expected from
// it.
struct NameCase {
    std::string input;
    std::string expected;
};

TEST(ProposedResultsNameTest, OnlyTheFirstBlankBecomesAnUnderscore) {
    // The word is placed between "Results_" and ".xml", with its first space replaced: "a b c"
    // gives "a_b c". A leading or trailing space counts as the first one as well, hence the double
    // underscore for " lead".
    const NameCase cases[] = {
        {"noise", "Results_noise.xml"},
        {"a b c", "Results_a_b c.xml"},
        {"", "Results_.xml"},
        {" lead", "Results__lead.xml"},
        {"trail ", "Results_trail_.xml"},
        {"a_b", "Results_a_b.xml"},
        {"tab\there", "Results_tab\there.xml"},  // only U+0020 counts as a blank
        {"no\xC2\xA0"
         "break",
         "Results_no\xC2\xA0"
         "break.xml"},  // nor does U+00A0
        {"\xC3\xA9t\xC3\xA9 chaud", "Results_\xC3\xA9t\xC3\xA9_chaud.xml"},
        {"a/b", "Results_a/b.xml"},  // nothing else is changed or removed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProposedResultsName(c.input), c.expected) << "search word: " << c.input;
    }
}

// The path is not searched for a dot. The last three characters go and "csv" is added, so "report"
// becomes "rep" plus "csv". With three characters or fewer nothing is left in front, and the
// result is "csv" alone.
TEST(TextFilePathForTest, ReplacesTheLastThreeCharacters) {
    // A full path ending in ".xml" keeps its dot, since only the letters after it are replaced. In
    // the case with the four-byte character, that character counts as one: it goes together with
    // "b" and "c", and "a" stays.
    const NameCase cases[] = {
        {"/data/Results_noise.xml", "/data/Results_noise.csv"},
        {"/data/out.srt", "/data/out.csv"},
        {"/data/out.XML", "/data/out.csv"},
        {"report", "repcsv"},
        {"/data/report", "/data/repcsv"},
        {"abcd", "acsv"},
        {"abc", "csv"},
        {"ab", "csv"},
        {"", "csv"},
        // Characters, not bytes: each of these ends in three multi-byte characters.
        {"/data/x.\xC3\xA9t\xC3\xA9", "/data/x.csv"},
        {"x\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "xcsv"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "csv"},
        {"a\xF0\x9F\x98\x80"
         "bc",
         "acsv"},
        {"/d\xC3\xA9j\xC3\xA0/a.xml", "/d\xC3\xA9j\xC3\xA0/a.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextFilePathFor(c.input), c.expected) << "path: " << c.input;
    }
}

// A numeral and what each width makes of it: the value, or nullopt for a conversion error.
struct IntCase {
    std::string text;
    // Empty when the numeral is malformed and also when it is well formed but too large for 32
    // bits. The next field can then still hold a value.
    std::optional<std::int32_t> asInteger;
    std::optional<std::int64_t> asInt64;
};

constexpr std::int32_t kMin32 = INT32_MIN;
// The lowest 64-bit value cannot be written as a plain literal: the minus is applied after the
// digits are read, and 9223372036854775808 alone does not fit the signed type.
constexpr std::int64_t kMin64 = INT64_MIN;

// The accepted form is leading spaces, at most one sign, an optional "$", "x" or "0x" in either
// case, then digits up to the very end. Hexadecimal is read as a magnitude and does not wrap:
// "$80000000" is 2147483648, too large for Integer, while "-$80000000" just fits. Without a prefix
// "FF" is no numeral, and a tab or no-break space in front is not skipped.
const IntCase kIntCases[] = {
    // Accepted forms.
    {"1500", 1500, 1500},
    {" 1500", 1500, 1500},
    {"   -3", -3, -3},
    {"+7", 7, 7},
    {"-3", -3, -3},
    {"0", 0, 0},
    {"007", 7, 7},
    {"-0", 0, 0},
    {"$FF", 255, 255},
    {"$ff", 255, 255},
    {"x1F", 31, 31},
    {"X1f", 31, 31},
    {"0x10", 16, 16},
    {"0X10", 16, 16},
    {"-0x10", -16, -16},
    {"+$10", 16, 16},
    {" -$A", -10, -10},
    // The edges of each width.
    {"2147483647", 2147483647, 2147483647},
    {"-2147483648", kMin32, -2147483648LL},
    {"2147483648", std::nullopt, 2147483648LL},
    {"-2147483649", std::nullopt, -2147483649LL},
    {"$7FFFFFFF", 2147483647, 2147483647},
    {"$80000000", std::nullopt, 2147483648LL},
    {"-$80000000", kMin32, -2147483648LL},
    {"4294967296", std::nullopt, 4294967296LL},
    {"9223372036854775807", std::nullopt, INT64_MAX},
    {"-9223372036854775808", std::nullopt, kMin64},
    {"9223372036854775808", std::nullopt, std::nullopt},
    {"-9223372036854775809", std::nullopt, std::nullopt},
    {"$7FFFFFFFFFFFFFFF", std::nullopt, INT64_MAX},
    {"$8000000000000000", std::nullopt, std::nullopt},
    {"-$8000000000000000", std::nullopt, kMin64},
    {"99999999999999999999999", std::nullopt, std::nullopt},
    // Not numerals.
    {"", std::nullopt, std::nullopt},
    {" ", std::nullopt, std::nullopt},
    {"1500 ", std::nullopt, std::nullopt},
    {"12.5", std::nullopt, std::nullopt},
    {"00:00:01", std::nullopt, std::nullopt},
    {"1,500", std::nullopt, std::nullopt},
    {"1e3", std::nullopt, std::nullopt},
    {"-", std::nullopt, std::nullopt},
    {"+", std::nullopt, std::nullopt},
    {"$", std::nullopt, std::nullopt},
    {"x", std::nullopt, std::nullopt},
    {"0x", std::nullopt, std::nullopt},
    {"-0x", std::nullopt, std::nullopt},
    {"$G", std::nullopt, std::nullopt},
    {"FF", std::nullopt, std::nullopt},
    {"00x10", std::nullopt, std::nullopt},
    {"0x0x1", std::nullopt, std::nullopt},
    {"0x-5", std::nullopt, std::nullopt},
    {"$ 5", std::nullopt, std::nullopt},
    {"- 5", std::nullopt, std::nullopt},
    {"--5", std::nullopt, std::nullopt},
    {"+-5", std::nullopt, std::nullopt},
    {"5-", std::nullopt, std::nullopt},
    {"\t5", std::nullopt, std::nullopt},
    {"\xC2\xA0"
     "5",
     std::nullopt, std::nullopt},
    {"\xEF\xBC\x91\xEF\xBC\x92", std::nullopt, std::nullopt},  // full-width digits
};

// Value is deduced from the optional, so the same body checks the 32-bit and the 64-bit
// conversion. typeName has to match the type name that the conversion puts in its message.
template <typename Convert, typename Value>
void ExpectConversion(Convert convert, const std::string& text,
                      const std::optional<Value>& expected, const char* typeName) {
    SCOPED_TRACE("text: '" + text + "' as " + typeName);
    if (expected) {
        EXPECT_EQ(convert(text), *expected);
        return;
    }
    // Reached only when an error is expected. A conversion that returns is reported with its
    // value, and an exception of another type leaves the function and fails the test.
    try {
        const Value value = convert(text);
        ADD_FAILURE() << "converted to " << value;
    } catch (const ConvertError& e) {
        // The message quotes the text unshortened, which holds because the numerals in the table
        // are far below the 200 characters where quoting is cut.
        EXPECT_EQ(std::string(e.what()),
                  "'" + text + "' is not a valid integer value for " + typeName + " type");
    }
}

TEST(StrToIntTest, ConvertsNumeralsThatFitAndRejectsTheRest) {
    // Each numeral goes through both widths, so "2147483648" has to fail as Integer and succeed as
    // Int64 in the same round.
    for (const auto& c : kIntCases) {
        ExpectConversion(StrToInt, c.text, c.asInteger, "Integer");
        ExpectConversion(StrToInt64, c.text, c.asInt64, "Int64");
    }
}

}  // namespace
}  // namespace gleanor

namespace gleanor {
namespace {

TEST(StrToIntTest, AHugeFieldIsQuotedInPart) {
    // A 10 MB time field gives a message of a few hundred characters, not a box of 10 MB.
    const std::string huge = std::string(10u * 1024 * 1024 - 1, '7') + "x";
    // The part of the text that the message still quotes: its first 200 characters, followed by an
    // ellipsis and the full length, all inside the quotation marks.
    const std::string head(200, '7');
    for (const bool wide : {false, true}) {
        try {
            if (wide) {
                StrToInt64(huge);
            } else {
                StrToInt(huge);
            }
            // ADD_FAILURE records the failure without throwing, so the loop still goes on to the
            // other width.
            ADD_FAILURE() << "converted";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + head +
                                                 "\xE2\x80\xA6 (10485760 characters)' is not a "
                                                 "valid integer value for " +
                                                 (wide ? "Int64" : "Integer") + " type");
        }
    }
    // Up to 200 characters the text is quoted whole.
    try {
        // 199 digits and the "x" make exactly 200 characters, the longest text that is quoted
        // without a cut.
        StrToInt64(std::string(199, '1') + "x");
        ADD_FAILURE() << "converted";
    } catch (const ConvertError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + std::string(199, '1') + "x' is not a valid integer value for Int64 type");
    }
}

}  // namespace
}  // namespace gleanor
