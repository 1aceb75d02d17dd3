#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/FoundFiles.h"

namespace gleanor {
namespace {

using Paths = std::vector<std::string>;

TEST(TFoundFiles, AddKeepsOrderAndFirstOfEqualPaths) {
    const LabelCollator collator("");
    TFoundFiles list(collator);
    EXPECT_TRUE(list.Add("r/sub/a_labels.xml"));
    EXPECT_TRUE(list.Add("r/C_labels.xml"));
    EXPECT_TRUE(list.Add("r/b_labels.xml"));
    EXPECT_FALSE(list.Add("R/SUB/A_labels.xml"));
    EXPECT_FALSE(list.Add("r/c_LABELS.xml"));
    EXPECT_EQ(list.Items(), (Paths{"r/b_labels.xml", "r/C_labels.xml", "r/sub/a_labels.xml"}));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list[1], "r/C_labels.xml");
    EXPECT_THROW(list[3], std::out_of_range);

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(list.Add("R/SUB/A_labels.xml"));
    EXPECT_EQ(list.Items(), (Paths{"R/SUB/A_labels.xml"}));
}

TEST(TFoundFiles, AccentsMakeDistinctEntries) {
    const LabelCollator collator("");
    TFoundFiles list(collator);
    EXPECT_TRUE(list.Add("r/e_labels.xml"));
    EXPECT_TRUE(list.Add("r/\xC3\xA9_labels.xml"));
    EXPECT_FALSE(list.Add("r/\xC3\x89_labels.xml"));
    EXPECT_EQ(list.Items(), (Paths{"r/e_labels.xml", "r/\xC3\xA9_labels.xml"}));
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
    for (const auto& p : c.present) {
        oneByOne.Add(p);
        atOnce.Add(p);
    }
    for (const auto& p : c.added) oneByOne.Add(p);
    atOnce.AddAll(c.added);
    EXPECT_EQ(atOnce.Items(), oneByOne.Items());
    // Both lists must also agree on what counts as present afterwards.
    for (const auto& p : c.added) EXPECT_FALSE(atOnce.Add(p)) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddAllMatchesAdd,
    ::testing::Values(
        AddAllCase{"Empty", {}, {}}, AddAllCase{"OnlyNew", {}, {"d/b", "d/A", "d/c"}},
        AddAllCase{"CaseDuplicatesFirstStays",
                   {},
                   {"d/X_labels.xml", "d/b", "d/x_labels.xml", "D/x_LABELS.xml", "d/a"}},
        AddAllCase{"PresentEntryWins", {"d/M", "d/z"}, {"d/m", "d/a", "D/Z", "d/n"}},
        AddAllCase{"AllAlreadyPresent", {"a", "b"}, {"B", "A"}},
        AddAllCase{"AccentsKept", {"e"}, {"\xC3\xA9", "E", "\xC3\x89", "f"}},
        AddAllCase{"InterleavedWithPresent", {"b", "d", "f"}, {"g", "a", "e", "c", "C", "h"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TFoundFiles, AddAllExactResult) {
    const LabelCollator collator("");
    TFoundFiles list(collator);
    list.Add("r/M_labels.xml");
    list.AddAll({"r/m_labels.xml", "r/b_labels.xml", "r/B_LABELS.XML", "r/C_labels.xml"});
    EXPECT_EQ(list.Items(), (Paths{"r/b_labels.xml", "r/C_labels.xml", "r/M_labels.xml"}));
}

}  // namespace
}  // namespace gleanor
