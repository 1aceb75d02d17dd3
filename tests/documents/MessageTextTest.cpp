// Quoting a value in a message: short values whole, long ones cut at a character with their
// length.

#include <gtest/gtest.h>

#include <string>

#include "documents/MessageText.h"

namespace gleanor {
namespace {

// Checks the two ways a long text is shortened for a message: QuotedValue keeps the first 200
// characters, QuotedPath the first 100 and the last 100. Each table pairs an input with its exact
// result, built from characters of one to four bytes so that a count of bytes in place of
// characters would show. The length added after a cut is that of the whole input, and a NUL comes
// out as U+FFFD.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kE = "\xC3\xA9";             // two bytes
const std::string kEuro = "\xE2\x82\xAC";      // three bytes
const std::string kNote = "\xF0\x9F\x8E\xB5";  // four bytes

TEST(QuotedValueTest, QuotesUpToTwoHundredCharactersWhole) {
    struct Case {
        std::string value;
        std::string quoted;
    };
    // Example: 199 letters and two euro signs are 201 characters in 205 bytes; the first euro sign
    // is character 200, so the cut falls after byte 202. The expected text for the NUL is split
    // into two literals because a "b" straight after \xBD would be read as part of the hex escape.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + kEllipsis + " (201 characters)"},
        {Repeat(kE, 200), Repeat(kE, 200)},
        {Repeat(kEuro, 200), Repeat(kEuro, 200)},
        {Repeat(kE, 201), Repeat(kE, 200) + kEllipsis + " (201 characters)"},
        // The cut falls on a character boundary whatever the lengths in bytes.
        {std::string(199, 'a') + kEuro + kEuro,
         std::string(199, 'a') + kEuro + kEllipsis + " (201 characters)"},
        {std::string(199, 'a') + kNote + kNote + "b",
         std::string(199, 'a') + kNote + kEllipsis + " (202 characters)"},
        {std::string("a\0b", 3),
         "a\xEF\xBF\xBD"
         "b"},
        {kNote + std::string(300, ' '),
         kNote + std::string(199, ' ') + kEllipsis + " (301 characters)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuotedValue(c.value), c.quoted) << c.value.size() << " bytes";
    }
}

TEST(QuotedValueTest, ATenMegabyteValueGivesAShortText) {
    const std::string value(10u * 1024 * 1024, 'x');
    EXPECT_EQ(QuotedValue(value), std::string(200, 'x') + kEllipsis + " (10485760 characters)");
}

TEST(QuotedPathTest, KeepsTheStartAndTheEndOfALongPath) {
    struct Case {
        std::string path;
        std::string quoted;
    };
    const std::string name = "/Results_a.xml";  // 14 characters
    // Example: "/", 199 letters and the 14 of name make 214 characters. The start keeps "/" and 99
    // letters, the end 86 letters and name, 100 each. In the last case the replaced NUL counts as
    // one character, which leaves 97 letters for the start.
    const Case cases[] = {
        {"", ""},
        {"/r/a_labels.xml", "/r/a_labels.xml"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {Repeat(kEuro, 200), Repeat(kEuro, 200)},
        {"/" + std::string(199, 'a') + name, "/" + std::string(99, 'a') + kEllipsis +
                                                 std::string(86, 'a') + name + " (214 characters)"},
        // The cuts fall on character boundaries whatever the lengths in bytes.
        {Repeat(kNote, 101) + "/" + Repeat(kE, 99) + kEuro,
         Repeat(kNote, 100) + kEllipsis + Repeat(kE, 99) + kEuro + " (202 characters)"},
        {std::string("/a\0", 3) + std::string(300, 'b'), "/a\xEF\xBF\xBD" + std::string(97, 'b') +
                                                             kEllipsis + std::string(100, 'b') +
                                                             " (303 characters)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuotedPath(c.path), c.quoted) << c.path.size() << " bytes";
    }
}

}  // namespace
}  // namespace gleanor
