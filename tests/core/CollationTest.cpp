/*
 * Checks that the different ways of asking for an order of labels give one and the same answer:
 * direct comparison, full sort keys, key prefixes cut to a fixed size, and the strict order that
 * falls back to bytes. Expected results come either from tables of pairs or from comparing every
 * text in a list with every other. Root order is used where the rules for case, accents and
 * malformed bytes matter, Swedish where a locale must change the outcome. The last tests cover the
 * step before a collator exists: picking a locale name from environment values and turning it into
 * an ICU id.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/LocaleName.h"

namespace gleanor {
namespace {

// Reduces a comparison result to -1, 0 or 1, because std::string::compare promises only a sign.
// For 7 this gives 1 - 0 = 1, for -3 it gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

struct OrderCase {
    std::string a;
    std::string b;
    int expected;  // sign of Compare(a, b)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OrderCase.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << '"' << c.a << "\" vs \"" << c.b << '"';
}

class RootOrder : public ::testing::TestWithParam<OrderCase> {};

// Swapping the arguments must flip the sign, so a row expecting -1 also demands 1 the other way
// round. Keys are compared as std::string, which ranks bytes as unsigned values: a key byte of
// 0x80 or more sorts after the lower ones.
TEST_P(RootOrder, ComparesAndKeysAgree) {
    const LabelCollator collator("");
    const auto& c = GetParam();
    EXPECT_EQ(Sign(collator.Compare(c.a, c.b)), c.expected);
    EXPECT_EQ(Sign(collator.Compare(c.b, c.a)), -c.expected);
    EXPECT_EQ(collator.Equal(c.a, c.b), c.expected == 0);
    EXPECT_EQ(Sign(collator.SortKey(c.a).compare(collator.SortKey(c.b))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootOrder,
    ::testing::Values(OrderCase{"Music", "MUSIC", 0}, OrderCase{"music", "Music", 0},
                      OrderCase{"", "", 0}, OrderCase{"e", "\xC3\xA9", -1},  // e < é: accents kept
                      OrderCase{"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},  // Été == éTÉ
                      OrderCase{"a", "B", -1},         // not code-point order
                      OrderCase{"\xC3\xA9", "f", -1},  // é < f
                      OrderCase{"", "a", -1}, OrderCase{"r/b_labels.xml", "r/C_labels.xml", -1},
                      OrderCase{"r/C_labels.xml", "r/sub/a_labels.xml", -1},
                      OrderCase{"r/Sub/A_labels.xml", "r/sub/a_LABELS.xml", 0},
                      // Names that are not UTF-8 stay apart byte by byte and after every letter.
                      OrderCase{"r/\xFE_labels.xml", "r/\xFF_labels.xml", -1},
                      OrderCase{"caf\xC3\xA9", "caf\xE9", -1}, OrderCase{"caf\xE9", "caf\xE9", 0}));

TEST(LabelCollator, RootIsUsedForCAndPosix) {
    // In root order "ä" sorts with "a"; Swedish puts it after "z".
    for (const char* name : {"", "C", "POSIX", "root"}) {
        const LabelCollator collator(name);
        EXPECT_LT(collator.Compare("\xC3\xA4", "z"), 0) << name;
    }
    // Without this contrast the loop above would also pass for a collator that ignored its locale
    // name.
    const LabelCollator swedish("sv_SE");
    EXPECT_GT(swedish.Compare("\xC3\xA4", "z"), 0);
    EXPECT_GT(swedish.SortKey("\xC3\xA4").compare(swedish.SortKey("z")), 0);
    EXPECT_EQ(swedish.Compare("\xC3\x84", "\xC3\xA4"), 0);
}

TEST(LabelCollator, SortKeysMatchCompareOnEveryPair) {
    const LabelCollator collator("");
    const std::string longText(400, 'x');  // longer than the reusable buffers at first
    // Some neighbours differ only in the middle of a character: "caf\xC3\xA9" and "caf\xC3\xA8"
    // share their first four bytes, the last of which is half a letter. Skipping equal bytes and
    // comparing the rest alone would misread such texts.
    const std::vector<std::string> texts = {
        "",
        "a",
        "A",
        "\xC3\xA1",   // á precomposed
        "a\xCC\x81",  // a + combining acute
        "\xC3\x81",   // Á
        "ab",
        "r/x_labels.xml",
        "r/X_LABELS.XML",
        "r\xEF\xBC\x8Fx_labels.xml",  // fullwidth solidus
        "r/\xFF\xFE_labels.xml",      // bytes that are not UTF-8
        "r/\xFE\xFF_labels.xml",
        "r/\xED\xA0\x80_labels.xml",  // an encoded surrogate is not UTF-8 either
        "r/\xC3_labels.xml",          // a cut-off sequence
        longText,
        longText + "\xC3\xA9",
        longText + "E",
        "\xE4\xB8\xAD\xE6\x96\x87",  // 中文
        // Texts that share a beginning which ends inside a character, well-formed or not.
        "caf\xC3\xA9",
        "caf\xC3\xA8",
        "caf\xC3",
        "caf\xC3(",
        "caf\xC3\xA9\xA9",
        "caf\xE6\x9D\xB1",
        "caf\xE6\x9D",
        "caf\xE6\x9D\xB1\xB1",
        "caf\xF0\x9F\x98\x80",
        "caf\xF0\x9F\x98",
        "caf\xF0\x9F\x98\x80\x80\x80\x80\x80",
    };
    // Pairs are taken in both directions and each text also meets itself. Only agreement is tested
    // here, not which text comes first.
    for (const auto& a : texts) {
        for (const auto& b : texts) {
            const int byCompare = Sign(collator.Compare(a, b));
            const int byKey = Sign(collator.SortKey(a).compare(collator.SortKey(b)));
            EXPECT_EQ(byCompare, byKey) << '"' << a << "\" vs \"" << b << '"';
        }
    }
    // Equal keys, not merely keys of equal rank: the case of a letter after 400 others must leave
    // no trace in the key.
    EXPECT_EQ(collator.SortKey(longText + "\xC3\xA9"), collator.SortKey(longText + "\xC3\x89"));
}

// A key's first bytes order texts as Compare does wherever they differ, and whole short keys
// that are equal belong to equal texts.
TEST(LabelCollator, KeyPrefixesAgreeWithCompare) {
    const LabelCollator collator("sv_SE");
    // These 37 bytes outrun the largest prefix of 24, so texts that differ only after them can
    // have identical, full prefixes.
    const std::string beginning = "The same beginning for a long while, ";
    const std::vector<std::string> texts = {"",
                                            "a",
                                            "A",
                                            "\xC3\xA4",
                                            "z",
                                            "e\xCC\x81",
                                            "\xC3\xA9",
                                            "ab\xFF",
                                            "ab\xFE",
                                            "ab",
                                            beginning,
                                            beginning + "a",
                                            beginning + "A",
                                            beginning + "\xFF",
                                            beginning + "b",
                                            "the same beginning for a long while, b",
                                            "\xE4\xB8\xAD\xE6\x96\x87",
                                            "a\xC2\xAD"};
    // The larger size must not exceed the arrays below. Size 4 cuts keys early, while 24 leaves
    // room for short keys to fit whole.
    for (const std::size_t size : {std::size_t{4}, std::size_t{24}}) {
        for (const auto& a : texts) {
            for (const auto& b : texts) {
                unsigned char keyA[24], keyB[24];
                const std::size_t lengthA = collator.KeyPrefix(a, keyA, size);
                const std::size_t lengthB = collator.KeyPrefix(b, keyB, size);
                // Stops the test at once, since the string built next would read past the array if
                // the length were too large.
                ASSERT_LE(lengthA, size);
                const std::string prefixA(reinterpret_cast<char*>(keyA), lengthA);
                const std::string prefixB(reinterpret_cast<char*>(keyB), lengthB);
                const int byCompare = Sign(collator.Compare(a, b));
                SCOPED_TRACE(testing::Message() << '"' << a << "\" vs \"" << b << "\" in " << size);
                // Differing prefixes must already give the final order. Equal prefixes shorter
                // than the buffer are whole keys, so the texts must tie. Equal prefixes that fill
                // the buffer decide nothing, and nothing is expected of them.
                if (prefixA != prefixB) {
                    EXPECT_EQ(Sign(prefixA.compare(prefixB)), byCompare);
                } else if (lengthA < size) {
                    EXPECT_EQ(byCompare, 0);
                }
            }
        }
    }
}

// Before is a total order: the comparison first, then bytes where it ties.
TEST(LabelCollator, BeforeOrdersTiesByBytes) {
    const LabelCollator collator("");
    // "A" and "a" tie in the comparison, so 0x41 < 0x61 puts "A" first. The reversed pair and the
    // identical pairs must give false, as the strict ordering needed by std::sort requires.
    const struct {
        std::string a;
        std::string b;
        bool before;
    } cases[] = {
        {"a", "B", true},
        {"B", "a", false},
        {"A", "a", true},
        {"a", "A", false},
        {"a", "a", false},
        {"", "", false},
        {"e\xCC\x81", "\xC3\xA9", true},  // é decomposed ties with é composed; 'e' < 0xC3
        {"\xC3\xA9", "f", true},          // by the comparison, though 0xC3 > 'f'
        {"a\xC2\xAD", "a", false},        // a soft hyphen is ignored, then bytes decide
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collator.Before(c.a, c.b), c.before) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

TEST(LabelCollator, CloneKeepsTheRules) {
    const LabelCollator swedish("sv_SE");
    const auto clone = swedish.Clone();
    EXPECT_GT(clone->Compare("\xC3\xA4", "z"), 0);   // the locale's order
    EXPECT_EQ(clone->Compare("Music", "mUSIC"), 0);  // case ignored
    EXPECT_LT(clone->Compare("e", "\xC3\xA9"), 0);   // accents kept
    // Keys from the clone and from the original must be interchangeable, here for a text holding
    // both a letter Swedish orders specially and a byte that is not UTF-8.
    EXPECT_EQ(clone->SortKey("\xC3\x84r \xFF"), swedish.SortKey("\xC3\x84r \xFF"));
}

TEST(LabelCollator, InstanceIsMadeOnce) {
    EXPECT_EQ(&LabelCollator::Instance(), &LabelCollator::Instance());
    EXPECT_TRUE(LabelCollator::Instance().Equal("Music", "mUSIC"));
    EXPECT_FALSE(LabelCollator::Instance().Equal("e", "\xC3\xA9"));
}

// A null pointer stands for an unset variable and "" for one set to nothing; both are passed over.
struct EnvCase {
    const char* lcAll;
    const char* lcCollate;
    const char* lang;
    std::string expected;
};

// The values are passed as arguments, so the test leaves the process environment alone. In the
// second row the empty lcAll yields to lcCollate, and lang is not reached.
TEST(LocaleName, FirstNonEmptyVariableWins) {
    const EnvCase cases[] = {
        {"de_DE.UTF-8", "sv_SE.UTF-8", "fr_FR", "de_DE.UTF-8"},
        {"", "sv_SE.UTF-8", "fr_FR", "sv_SE.UTF-8"},
        {nullptr, nullptr, "fr_FR", "fr_FR"},
        {nullptr, "", "", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocaleFromEnvironment(c.lcAll, c.lcCollate, c.lang), c.expected);
    }
}

// Both the codeset after "." and the modifier after "@" are dropped, each also when it stands
// alone. "C.UTF-8" becoming "root" shows that the special names are recognised even with a codeset
// attached.
TEST(LocaleName, PosixNamesBecomeIcuIds) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "root"},
        {"C", "root"},
        {"POSIX", "root"},
        {"C.UTF-8", "root"},
        {"de_DE.UTF-8", "de_DE"},
        {"nl_NL@euro", "nl_NL"},
        {"de_DE.utf8@euro", "de_DE"},
        {"sv", "sv"},
    };
    for (const auto& [posix, icu] : cases) EXPECT_EQ(IcuLocaleId(posix), icu) << posix;
}

}  // namespace
}  // namespace gleanor
