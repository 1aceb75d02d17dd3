#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/FoundFiles.h"
#include "support/RefusedThreads.h"

namespace gleanor {
namespace {

using Paths = std::vector<std::string>;

TEST(TFoundFiles, AddKeepsOrderAndDropsOnlyTheSameBytes) {
    const LabelCollator collator("");
    TFoundFiles list(collator);
    EXPECT_TRUE(list.Add("r/sub/a_labels.xml"));
    EXPECT_TRUE(list.Add("r/C_labels.xml"));
    EXPECT_TRUE(list.Add("r/b_labels.xml"));
    EXPECT_TRUE(list.Add("R/SUB/A_labels.xml"));
    EXPECT_TRUE(list.Add("r/c_LABELS.xml"));
    EXPECT_FALSE(list.Add("r/C_labels.xml"));
    EXPECT_FALSE(list.Add("R/SUB/A_labels.xml"));
    // Texts the comparison ties stand in byte order: 'C' (0x43) before 'c' (0x63).
    EXPECT_EQ(list.Items(), (Paths{"r/b_labels.xml", "r/C_labels.xml", "r/c_LABELS.xml",
                                   "R/SUB/A_labels.xml", "r/sub/a_labels.xml"}));
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list[1], "r/C_labels.xml");
    EXPECT_THROW(list[5], std::out_of_range);

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(list.Add("R/SUB/A_labels.xml"));
    EXPECT_EQ(list.Items(), (Paths{"R/SUB/A_labels.xml"}));
}

TEST(TFoundFiles, AccentsOrderBeforeCaseAndCaseByBytes) {
    const LabelCollator collator("");
    TFoundFiles list(collator);
    EXPECT_TRUE(list.Add("r/\xC3\xA9_labels.xml"));  // é
    EXPECT_TRUE(list.Add("r/e_labels.xml"));
    EXPECT_TRUE(list.Add("r/\xC3\x89_labels.xml"));  // É: ties with é, and its bytes come first
    EXPECT_TRUE(list.Add("r/f_labels.xml"));
    EXPECT_EQ(list.Items(), (Paths{"r/e_labels.xml", "r/\xC3\x89_labels.xml",
                                   "r/\xC3\xA9_labels.xml", "r/f_labels.xml"}));
}

// Eight files that can stand side by side on a case-sensitive file system, though the
// comparison ties them in three groups; all eight must be listed, in one order.
const Paths kLookAlikes = {
    "r/a_labels.xml",
    "r/A_labels.xml",
    "r/a\xC2\xAD_labels.xml",      // soft hyphen
    "r/a\xE2\x80\x8B_labels.xml",  // zero-width space
    "r/a\x01_labels.xml",          // a control character
    "r/\xC3\xA9_labels.xml",       // é as one code point
    "r/e\xCC\x81_labels.xml",      // é as e and a combining accent
    "r/b_labels.xml",
};

// The comparison first (the a's, then b, then the é's), ties by bytes.
const Paths kLookAlikesInOrder = {
    "r/A_labels.xml",         "r/a\x01_labels.xml",         "r/a_labels.xml",
    "r/a\xC2\xAD_labels.xml", "r/a\xE2\x80\x8B_labels.xml", "r/b_labels.xml",
    "r/e\xCC\x81_labels.xml", "r/\xC3\xA9_labels.xml",
};

TEST(TFoundFiles, LookAlikeNamesTheComparisonTiesAreAllListed) {
    const LabelCollator collator("");
    // The premise: the comparison cannot tell these apart.
    EXPECT_TRUE(collator.Equal(kLookAlikes[0], kLookAlikes[1]));
    EXPECT_TRUE(collator.Equal(kLookAlikes[0], kLookAlikes[2]));
    EXPECT_TRUE(collator.Equal(kLookAlikes[0], kLookAlikes[3]));
    EXPECT_TRUE(collator.Equal(kLookAlikes[0], kLookAlikes[4]));
    EXPECT_TRUE(collator.Equal(kLookAlikes[5], kLookAlikes[6]));

    using Adder = std::function<void(TFoundFiles&, Paths)>;
    const std::pair<const char*, Adder> adders[] = {
        {"Add",
         [](TFoundFiles& l, Paths p) {
             for (const auto& x : p) l.Add(x);
         }},
        {"AddAll", [](TFoundFiles& l, Paths p) { l.AddAll(p); }},
        {"AddAllNearlySorted", [](TFoundFiles& l, Paths p) { l.AddAllNearlySorted(std::move(p)); }},
    };
    Paths order = kLookAlikes;
    std::sort(order.begin(), order.end());
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        // Sorted by bytes, reversed, then shuffled: the list must not depend on it.
        if (round == 1) std::reverse(order.begin(), order.end());
        if (round > 1) std::shuffle(order.begin(), order.end(), rng);
        for (const auto& [name, add] : adders) {
            TFoundFiles list(collator);
            add(list, order);
            EXPECT_EQ(list.Items(), kLookAlikesInOrder) << name << ", round " << round;
        }
    }
}

struct AddAllCase {
    const char* name;
    Paths present;
    Paths added;
};

void PrintTo(const AddAllCase& c, std::ostream* os) { *os << c.name; }

class AddAllMatchesAdd : public ::testing::TestWithParam<AddAllCase> {};

TEST_P(AddAllMatchesAdd, SameListAsAddingOneByOne) {
    const LabelCollator collator("");
    const auto& c = GetParam();
    TFoundFiles oneByOne(collator);
    TFoundFiles atOnce(collator);
    TFoundFiles nearlySorted(collator);
    for (const auto& p : c.present) {
        oneByOne.Add(p);
        atOnce.Add(p);
        nearlySorted.Add(p);
    }
    for (const auto& p : c.added) oneByOne.Add(p);
    atOnce.AddAll(c.added);
    nearlySorted.AddAllNearlySorted(Paths(c.added));
    EXPECT_TRUE(std::is_sorted(
        oneByOne.Items().begin(), oneByOne.Items().end(),
        [&](const std::string& a, const std::string& b) { return collator.Before(a, b); }));
    EXPECT_EQ(atOnce.Items(), oneByOne.Items());
    EXPECT_EQ(nearlySorted.Items(), oneByOne.Items());
    // All must also agree on what counts as present afterwards.
    for (const auto& p : c.added) {
        EXPECT_FALSE(atOnce.Add(p)) << p;
        EXPECT_FALSE(nearlySorted.Add(p)) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddAllMatchesAdd,
    ::testing::Values(
        AddAllCase{"Empty", {}, {}}, AddAllCase{"OnlyNew", {}, {"d/b", "d/A", "d/c"}},
        AddAllCase{"SameBytesTwiceListedOnce",
                   {},
                   {"d/X_labels.xml", "d/b", "d/X_labels.xml", "D/x_LABELS.xml", "d/a", "d/b"}},
        AddAllCase{"PresentEntryStays", {"d/M", "d/z"}, {"d/m", "d/a", "d/z", "D/Z", "d/n"}},
        AddAllCase{"AllAlreadyPresent", {"a", "b"}, {"b", "a"}},
        AddAllCase{"AccentsKept", {"e"}, {"\xC3\xA9", "E", "\xC3\x89", "f", "e"}},
        AddAllCase{"InterleavedWithPresent", {"b", "d", "f"}, {"g", "a", "e", "c", "C", "h"}},
        AddAllCase{"AlreadyInOrder", {}, {"a", "B", "c", "d/e", "d/F"}},
        AddAllCase{"Reversed", {}, {"d/F", "d/e", "c", "B", "a"}},
        AddAllCase{"NotUtf8", {"caf\xE9"}, {"caf\xE8", "caf\xC3\xA9", "caf\xE9", "caf\xFF\xFE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A list long enough to be checked by two threads, with misplaced paths in both halves and at
// the middle, where the halves meet.
TEST(TFoundFiles, LongNearlySortedListIsMendedLikeAddAll) {
    const LabelCollator collator("");
    Paths paths;
    for (int i = 0; i < 40000; ++i) {
        paths.push_back("r/folder " + std::to_string(i / 100) + "/file " + std::to_string(i) +
                        "_labels.xml");
    }
    std::sort(paths.begin(), paths.end(),
              [&](const std::string& a, const std::string& b) { return collator.Before(a, b); });
    Paths sorted = paths;
    std::swap(paths[10], paths[30000]);
    std::swap(paths[19999], paths[20000]);
    const std::string again = paths[123];
    paths.push_back(again);  // the same bytes a second time, at the end
    TFoundFiles byKeys(collator);
    byKeys.AddAll(paths);
    TFoundFiles mended(collator);
    mended.AddAllNearlySorted(Paths(paths));
    EXPECT_EQ(mended.Items(), sorted);
    EXPECT_EQ(byKeys.Items(), sorted);
    // With no second thread to be had, this thread checks both halves.
    const test::RefusedThreads refused;
    TFoundFiles alone(collator);
    alone.AddAllNearlySorted(std::move(paths));
    EXPECT_EQ(alone.Items(), sorted);
}

}  // namespace
}  // namespace gleanor
