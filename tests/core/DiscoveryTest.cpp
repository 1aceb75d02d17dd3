#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/Discovery.h"
#include "core/Paths.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;
using test::TempDir;

struct NameCase {
    std::string name;
    bool accepted;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRule, AcceptsOnlyTheLabelsSuffix) {
    EXPECT_EQ(IsLabelFileName(GetParam().name), GetParam().accepted) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameRule,
    ::testing::Values(NameCase{"x_labels.xml", true}, NameCase{"X_LABELS.XML", true},
                      NameCase{"_labels.xml", true}, NameCase{"_Labels.Xml", true},
                      NameCase{".hidden_labels.xml", true},
                      NameCase{"\xC3\xA9t\xC3\xA9_labels.xml", true},  // été_labels.xml
                      NameCase{"labels.xml", false}, NameCase{"", false},
                      NameCase{"x_labels.xml.bak", false}, NameCase{"x_labels.xmlx", false},
                      NameCase{"x_labels.xm\xC4\xBA", false},  // x_labels.xmĺ
                      NameCase{"x_label\xC5\xBF.xml", false},  // long s folds to S outside ASCII
                      NameCase{"x_labels\xEF\xBC\x8Exml", false},  // fullwidth full stop
                      NameCase{"x-labels.xml", false}, NameCase{"x_labels_xml", false},
                      NameCase{"x labels.xml", false}));

// Builds a small tree in a temp folder; every path in a test is relative to it.
class ScanTest : public ::testing::Test {
protected:
    std::string Root() const { return dir_.Path(); }
    std::string At(const std::string& relative) const { return dir_.PathOf(relative); }
    void File(const std::string& relative) const { dir_.Write(relative, "<mijnlabels/>"); }
    void Folder(const std::string& relative) const { dir_.MakeDir(relative); }
    void Link(const std::string& target, const std::string& relative) const {
        fs::create_symlink(target, At(relative));
    }
    Paths Scan(const std::string& folder) const {
        TFoundFiles list(collator_);
        ScanLabelFiles(folder, list);
        return list.Items();
    }
    // Names in `relative` in the order the file system lists them.
    Paths ListingOrder(const std::string& relative) const {
        Paths names;
        for (const auto& e : fs::directory_iterator(At(relative))) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    LabelCollator collator_{""};
    TempDir dir_;
};

TEST_F(ScanTest, ListIsInPathOrderIgnoringCase) {
    File("r/C_labels.xml");
    File("r/b_labels.xml");
    File("r/sub/a_labels.xml");
    File("r/notes.xml");
    File("r/sub/labels.xml");
    EXPECT_EQ(Scan(At("r")),
              (Paths{At("r/b_labels.xml"), At("r/C_labels.xml"), At("r/sub/a_labels.xml")}));
}

TEST_F(ScanTest, TreeWithoutMatchesGivesNothing) {
    File("r/a.xml");
    File("r/sub/labels.xml");
    Folder("r/empty");
    EXPECT_EQ(Scan(At("r")), Paths{});
}

TEST_F(ScanTest, FolderWithMatchingNameIsEnteredNotListed) {
    File("r/a_labels.xml/b_labels.xml");
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/a_labels.xml/b_labels.xml")}));
}

TEST_F(ScanTest, HiddenFilesAndFoldersAreIncluded) {
    File("r/.x_labels.xml");
    File("r/.hidden/y_labels.xml");
    File("r/.hidden/.deeper/z_labels.xml");
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/.hidden/.deeper/z_labels.xml"),
                                    At("r/.hidden/y_labels.xml"), At("r/.x_labels.xml")}));
}

TEST_F(ScanTest, CaseOnlyDuplicatesKeepTheFirstFound) {
    File("r/a_labels.xml");
    File("r/A_LABELS.xml");
    File("r/Sub/x_labels.xml");
    File("r/SUB/x_labels.xml");
    const Paths files = ListingOrder("r");
    auto firstOf = [&](const std::string& a, const std::string& b) {
        for (const auto& name : files) {
            if (name == a || name == b) return name;
        }
        return std::string();
    };
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/" + firstOf("a_labels.xml", "A_LABELS.xml")),
                                    At("r/" + firstOf("Sub", "SUB") + "/x_labels.xml")}));
}

TEST_F(ScanTest, NamesThatAreNotUtf8AreKeptApart) {
    File("r/caf\xE9_labels.xml");  // café and cafè in Latin-1
    File("r/caf\xE8_labels.xml");
    File("r/caf\xC3\xA9_labels.xml");
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/caf\xC3\xA9_labels.xml"), At("r/caf\xE8_labels.xml"),
                                    At("r/caf\xE9_labels.xml")}));
}

TEST_F(ScanTest, ScanDoesNotClearTheListAndPresentEntriesStay) {
    File("r/x_labels.xml");
    File("r/y_labels.xml");
    TFoundFiles list(collator_);
    list.Add(At("r/X_LABELS.XML"));
    list.Add("/elsewhere/z_labels.xml");
    ScanLabelFiles(At("r"), list);
    EXPECT_EQ(list.Items(),
              (Paths{"/elsewhere/z_labels.xml", At("r/X_LABELS.XML"), At("r/y_labels.xml")}));
}

TEST_F(ScanTest, MissingFolderGivesNothing) {
    TFoundFiles list(collator_);
    list.Add("/kept/a_labels.xml");
    ScanLabelFiles(At("missing"), list);
    ScanLabelFiles("", list);
    EXPECT_EQ(list.Items(), (Paths{"/kept/a_labels.xml"}));
}

TEST_F(ScanTest, UnreadableFolderIsSkippedAndSiblingsScanned) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    File("r/a/x_labels.xml");
    File("r/closed/y_labels.xml");
    File("r/z/z_labels.xml");
    ASSERT_EQ(::chmod(At("r/closed").c_str(), 0), 0);
    const Paths found = Scan(At("r"));
    ::chmod(At("r/closed").c_str(), 0755);
    EXPECT_EQ(found, (Paths{At("r/a/x_labels.xml"), At("r/z/z_labels.xml")}));
}

TEST_F(ScanTest, FolderTextEndingInDelimiterGivesSingleDelimiter) {
    File("r/x_labels.xml");
    File("r/sub/y_labels.xml");
    EXPECT_EQ(Scan(At("r") + PathDelimiter()),
              (Paths{At("r/sub/y_labels.xml"), At("r/x_labels.xml")}));
}

TEST_F(ScanTest, LinkBackToAncestorTerminatesAndListsOnce) {
    File("r/x_labels.xml");
    File("r/sub/y_labels.xml");
    Link(At("r"), "r/sub/up");
    Link("..", "r/sub/parent");
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/sub/y_labels.xml"), At("r/x_labels.xml")}));
}

TEST_F(ScanTest, TwoRoutesToOneFolderEnterItOnce) {
    File("r/real/x_labels.xml");
    Folder("r/other");
    Link(At("r/real"), "r/other/alias");
    const Paths found = Scan(At("r"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0] == At("r/real/x_labels.xml") ||
                found[0] == At("r/other/alias/x_labels.xml"))
        << found[0];
}

TEST_F(ScanTest, LinksAreJudgedByWhatTheyLeadTo) {
    File("target.xml");
    File("elsewhere/inside_labels.xml");
    Folder("r");
    Link(At("target.xml"), "r/file_labels.xml");             // link to a file: listed
    Link(At("missing.xml"), "r/broken_labels.xml");          // broken link: not a folder, listed
    Link(At("elsewhere"), "r/folder_labels.xml");            // link to a folder: entered only
    Link(At("elsewhere/inside_labels.xml"), "r/plain.xml");  // name decides, not the target
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/broken_labels.xml"), At("r/file_labels.xml"),
                                    At("r/folder_labels.xml/inside_labels.xml")}));
}

TEST_F(ScanTest, StartFolderMayBeALink) {
    File("real/x_labels.xml");
    Link(At("real"), "alias");
    EXPECT_EQ(Scan(At("alias")), (Paths{At("alias/x_labels.xml")}));
}

// A tree deeper than the number of files the process may have open: every level must still be
// scanned, so no handle may stay open per level.
TEST_F(ScanTest, TreeDeeperThanOpenFileLimitIsScannedWhole) {
    constexpr int kDepth = 120;
    std::string relative = "r";
    Paths expected;
    for (int i = 0; i < kDepth; ++i) {
        relative += "/d";
        if (i % 40 == 39) {
            File(relative + "/x_labels.xml");
            // "d/..." orders before "x_labels.xml", so the deeper file comes first.
            expected.insert(expected.begin(), At(relative + "/x_labels.xml"));
        }
    }

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    TFoundFiles list(collator_);
    ScanLabelFiles(At("r"), list);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(list.Items(), expected);
}

}  // namespace
}  // namespace gleanor
