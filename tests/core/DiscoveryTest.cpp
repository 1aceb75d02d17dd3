#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/Discovery.h"
#include "core/LabelledFiles.h"
#include "core/Paths.h"
#include "documents/Errors.h"
#include "documents/XML_mijn_labels.h"
#include "support/RefusedThreads.h"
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
                      NameCase{"x labels.xml", false},
                      // Names need not be UTF-8: only the last 11 bytes count.
                      NameCase{"caf\xE9_labels.xml", true}, NameCase{"\xFF_labels.xml", true},
                      NameCase{"x_labels.xml\xFF", false}, NameCase{"x_labels\xAExml", false}));

// Builds a small tree in a temp folder; every path in a test is relative to it.
class ScanTest : public ::testing::Test {
protected:
    std::string Root() const { return dir_.Path(); }
    std::string At(const std::string& relative) const { return dir_.PathOf(relative); }
    // Names are taken as bytes, whatever they hold.
    void File(const std::string& relative) const {
        fs::create_directories(fs::path(At(relative)).parent_path());
        std::ofstream(At(relative), std::ios::binary) << "<mijnlabels/>";
        ASSERT_TRUE(fs::is_regular_file(At(relative))) << relative;
    }
    void Folder(const std::string& relative) const { fs::create_directories(At(relative)); }
    void Link(const std::string& target, const std::string& relative) const {
        fs::create_symlink(target, At(relative));
    }
    Paths Scan(const std::string& folder) const {
        TFoundFiles list(collator_);
        ScanLabelFiles(folder, list);
        return list.Items();
    }
    // The scan with no second thread to be had, and the scan through std::filesystem alone.
    Paths ScanWithoutThreads(const std::string& folder) const {
        const test::RefusedThreads refused;
        return Scan(folder);
    }
    Paths ScanPortably(const std::string& folder) const {
        TFoundFiles list(collator_);
        internal::ScanLabelFilesPortably(folder, list);
        return list.Items();
    }
    // The scan in a child process running as the user "nobody".
    Paths ScanAsNobody(const std::string& folder) const {
        const std::string report = test::InChild([&]() -> std::string {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                return "could not become nobody";
            }
            std::string paths;
            for (const std::string& path : Scan(folder)) paths.append(path).push_back('\0');
            return paths;
        });
        Paths paths;
        std::size_t start = 0;
        for (std::size_t end; (end = report.find('\0', start)) != std::string::npos;
             start = end + 1) {
            paths.push_back(report.substr(start, end - start));
        }
        if (start < report.size()) paths.push_back(report.substr(start));  // a word of failure
        return paths;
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

// Distinct files whose names the comparison ties are all listed (a case-sensitive file system
// holds them side by side), in the comparison's order and by bytes where it ties.
TEST_F(ScanTest, LookAlikeNamesAreAllListed) {
    for (const char* name : {"a_labels.xml", "A_labels.xml",
                             "a\xC2\xAD_labels.xml",      // soft hyphen
                             "a\xE2\x80\x8B_labels.xml",  // zero-width space
                             "a\x01_labels.xml",          // a control character
                             "\xC3\xA9_labels.xml",       // é as one code point
                             "e\xCC\x81_labels.xml",      // é as e and a combining accent
                             "b_labels.xml", "Sub/x_labels.xml", "SUB/x_labels.xml"}) {
        File(std::string("r/") + name);
    }
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/A_labels.xml"), At("r/a\x01_labels.xml"),
                                    At("r/a_labels.xml"), At("r/a\xC2\xAD_labels.xml"),
                                    At("r/a\xE2\x80\x8B_labels.xml"), At("r/b_labels.xml"),
                                    At("r/e\xCC\x81_labels.xml"), At("r/\xC3\xA9_labels.xml"),
                                    At("r/SUB/x_labels.xml"), At("r/Sub/x_labels.xml")}));
}

// Folders the comparison ties do not keep their files together: the whole paths decide.
TEST_F(ScanTest, FilesOfTiedFoldersInterleave) {
    File("r/X/1_labels.xml");
    File("r/X/2_labels.xml");
    File("r/x/1_labels.xml");
    File("r/x/2_labels.xml");
    File("r/x/1a_labels.xml");
    EXPECT_EQ(Scan(At("r")),
              (Paths{At("r/X/1_labels.xml"), At("r/x/1_labels.xml"), At("r/x/1a_labels.xml"),
                     At("r/X/2_labels.xml"), At("r/x/2_labels.xml")}));
}

// Names from old archives (Latin-1 and worse) keep their exact bytes and stay apart; bytes that
// are not UTF-8 order after every letter.
TEST_F(ScanTest, NamesThatAreNotUtf8AreKeptApart) {
    File("r/caf\xE9_labels.xml");  // café and cafè in Latin-1
    File("r/caf\xE8_labels.xml");
    File("r/caf\xC3\xA9_labels.xml");
    File("r/\xFF\xFE dir/x_labels.xml");
    File("r/\xFF\xFE dir/\xC3_labels.xml");  // a cut-off sequence
    EXPECT_EQ(Scan(At("r")), (Paths{At("r/caf\xC3\xA9_labels.xml"), At("r/caf\xE8_labels.xml"),
                                    At("r/caf\xE9_labels.xml"), At("r/\xFF\xFE dir/x_labels.xml"),
                                    At("r/\xFF\xFE dir/\xC3_labels.xml")}));
}

TEST_F(ScanTest, ScanDoesNotClearTheListAndPresentEntriesStay) {
    File("r/x_labels.xml");
    File("r/y_labels.xml");
    TFoundFiles list(collator_);
    list.Add(At("r/X_LABELS.XML"));
    list.Add(At("r/y_labels.xml"));
    list.Add("/elsewhere/z_labels.xml");
    ScanLabelFiles(At("r"), list);
    EXPECT_EQ(list.Items(), (Paths{"/elsewhere/z_labels.xml", At("r/X_LABELS.XML"),
                                   At("r/x_labels.xml"), At("r/y_labels.xml")}));
}

TEST_F(ScanTest, MissingFolderGivesNothing) {
    TFoundFiles list(collator_);
    list.Add("/kept/a_labels.xml");
    ScanLabelFiles(At("missing"), list);
    ScanLabelFiles("", list);
    EXPECT_EQ(list.Items(), (Paths{"/kept/a_labels.xml"}));
}

// Root reads every folder: the scan then runs in a child that has given up root for "nobody".
TEST_F(ScanTest, UnreadableFolderIsSkippedAndSiblingsScanned) {
    File("r/a/x_labels.xml");
    File("r/closed/y_labels.xml");
    File("r/z/z_labels.xml");
    ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(At("r/closed").c_str(), 0), 0);
    const Paths found = ::geteuid() == 0 ? ScanAsNobody(At("r")) : Scan(At("r"));
    ::chmod(At("r/closed").c_str(), 0755);
    EXPECT_EQ(found, (Paths{At("r/a/x_labels.xml"), At("r/z/z_labels.xml")}));
}

TEST_F(ScanTest, FolderTextEndingInDelimiterGivesSingleDelimiter) {
    File("r/x_labels.xml");
    File("r/sub/y_labels.xml");
    EXPECT_EQ(Scan(At("r") + PathDelimiter()),
              (Paths{At("r/sub/y_labels.xml"), At("r/x_labels.xml")}));
}

struct LinkCase {
    const char* name;
    Paths files;  // relative to the test's folder
    // Link targets as written in the link, "=" marking a path relative to the test's folder
    // (made absolute); then the link's own place.
    std::vector<std::pair<std::string, std::string>> links;
    Paths expected;  // scanning "r"
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkScan : public ScanTest, public ::testing::WithParamInterface<LinkCase> {};

// A link to a folder is entered like a folder, so a folder reached by two routes is listed
// under both; only a link back into one of its own ancestors is skipped.
TEST_P(LinkScan, EveryRouteIsListedAndLoopsAreCut) {
    const LinkCase& c = GetParam();
    Folder("r");
    for (const auto& f : c.files) File(f);
    for (const auto& [target, link] : c.links) {
        fs::create_directories(fs::path(At(link)).parent_path());
        Link(target[0] == '=' ? At(target.substr(1)) : target, link);
    }
    Paths expected;
    for (const auto& e : c.expected) expected.push_back(At(e));
    EXPECT_EQ(Scan(At("r")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkScan,
    ::testing::Values(LinkCase{"LinkToASiblingFolder",
                               {"r/sub/a_labels.xml"},
                               {{"sub", "r/alias"}},
                               {"r/alias/a_labels.xml", "r/sub/a_labels.xml"}},
                      LinkCase{"TwoLinksToAFolderOutside",
                               {"out/x_labels.xml", "r/y_labels.xml"},
                               {{"=out", "r/one"}, {"../out", "r/two"}},
                               {"r/one/x_labels.xml", "r/two/x_labels.xml", "r/y_labels.xml"}},
                      LinkCase{
                          "LinksBackToAnAncestor",
                          {"r/x_labels.xml", "r/sub/y_labels.xml"},
                          {{"=r", "r/sub/up"}, {"..", "r/sub/parent"}, {"../sub", "r/sub/self"}},
                          {"r/sub/y_labels.xml", "r/x_labels.xml"}},
                      LinkCase{"LinksToTheReadFolderFromInside",
                               {"r/x_labels.xml", "r/a/b/y_labels.xml"},
                               {{".", "r/here"}, {"=r", "r/a/b/top"}},
                               {"r/a/b/y_labels.xml", "r/x_labels.xml"}},
                      LinkCase{"LinksBetweenTwoFolders",
                               {"r/a/x_labels.xml", "r/b/y_labels.xml"},
                               {{"../b", "r/a/toB"}, {"../a", "r/b/toA"}},
                               {"r/a/toB/y_labels.xml", "r/a/x_labels.xml", "r/b/toA/x_labels.xml",
                                "r/b/y_labels.xml"}}),
    [](const auto& info) { return std::string(info.param.name); });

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

// Makes `levels` folders named `name`, each inside the one before, below `root`, with a labelled
// file in each, opening each relative to the one before (the paths grow beyond what the system
// takes in one call). Returns the files' paths in list order: the deepest first.
Paths MakeDeepTree(const std::string& root, int levels, const std::string& name) {
    Paths files;
    std::string path = root;
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string content =
        test::LabelledFile("deep", {test::Entry("Music", "1", "2", "3", "4", "deep")});
    for (int i = 0; i < levels && folder >= 0; ++i) {
        ::mkdirat(folder, name.c_str(), 0755);
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        path += "/" + name;
        const int file = ::openat(folder, "x_labels.xml", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_EQ(::write(file, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(file);
        files.insert(files.begin(), path + "/x_labels.xml");
    }
    if (folder >= 0) ::close(folder);
    return files;
}

// Removes what is below the open folder `folder`, relative to it, however deep.
void RemoveBelow(int folder) {
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub >= 0) {
            RemoveBelow(sub);
            ::close(sub);
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    ::closedir(listing);
}

// Paths beyond 4,096 bytes: the depth of the tree does not matter, every level is listed, and
// every file listed can be loaded.
TEST_F(ScanTest, TreeWithPathsLongerThanTheSystemTakesIsListedAndLoadedWhole) {
    Folder("deep");
    const std::string root = At("deep");
    // Removed relative to its folders at the end: the temporary folder's removal could not.
    struct Remove {
        std::string root;
        ~Remove() {
            const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
            RemoveBelow(folder);
            ::close(folder);
        }
    } remove{root};
    const Paths files = MakeDeepTree(root, 41, std::string(200, 'd'));
    ASSERT_EQ(files.size(), 41u);
    ASSERT_GT(files.front().size(), 8000u);
    const Paths found = Scan(root);
    EXPECT_EQ(found.size(), files.size());
    EXPECT_TRUE(found == files) << "not the files of every level in list order";
    for (const std::string& path : files) {
        try {
            EXPECT_EQ(xml::mijn_labels::LoadMijnlabels(path)->Mijnlabel()->Count(), 1);
        } catch (const Error& e) {
            ADD_FAILURE() << e.what() << " at " << path.size() << " bytes";
        }
    }
}

// Pieces of names that make the comparison work: letters the comparison ties, accents in both
// Unicode forms, blanks and punctuation that order before or after the delimiter, ignorable and
// control characters, full-width look-alikes of a letter and of the delimiter, other scripts,
// and bytes that are not UTF-8.
const char* const kPieces[] = {"a",
                               "A",
                               "b",
                               "B",
                               "z",
                               " ",
                               "-",
                               "_",
                               ".",
                               "+",
                               "(",
                               "~",
                               "1",
                               "10",
                               "2",
                               "\xC3\xA9",
                               "e\xCC\x81",
                               "E",
                               "\xC3\x89",
                               "\xC2\xAD",
                               "\xE2\x80\x8B",
                               "\x01",
                               "\xEF\xBD\x82",
                               "\xEF\xBC\x8F",
                               "\xC3\x9F",
                               "ss",
                               "\xFF",
                               "\xC3",
                               "\xE6\x9D\xB1",
                               "\xD0\x96"};

std::string RandomName(std::mt19937& rng) {
    for (;;) {
        std::string name;
        const int pieces = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < pieces; ++i)
            name += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
        if (name != "." && name != "..") return name;
    }
}

// The scan's list against a plain reference: every labelled file below the folder, sorted by
// comparing whole paths (ties by bytes), over trees of tricky names below long shared prefixes.
TEST_F(ScanTest, OrderIsThatOfWholePathComparison) {
    const char* const suffixes[] = {"_labels.xml", "_LABELS.XML", "_Labels.xml", ".xml"};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        const std::string top = "t" + std::to_string(seed);
        const std::string deep =
            top + "/" + std::string(60, 'p') + " shared/" + std::string(50, 'q') + "-prefix";
        std::vector<std::string> folders = {top, deep};
        std::set<std::string> made(folders.begin(), folders.end());
        for (int f = 0; f < 40; ++f) {
            const std::string folder = folders[rng() % folders.size()] + "/" + RandomName(rng);
            if (made.insert(folder).second) folders.push_back(folder);
        }
        for (const auto& folder : folders) {
            Folder(folder);
            const int files = static_cast<int>(rng() % 9);
            for (int i = 0; i < files; ++i) {
                File(folder + "/" + RandomName(rng) + suffixes[rng() % 4]);
            }
        }

        Paths expected;
        for (const auto& e : fs::recursive_directory_iterator(At(top))) {
            if (e.is_regular_file() && IsLabelFileName(e.path().filename().string())) {
                expected.push_back(e.path().string());
            }
        }
        std::sort(
            expected.begin(), expected.end(),
            [&](const std::string& a, const std::string& b) { return collator_.Before(a, b); });
        ASSERT_GT(expected.size(), 50u) << "seed " << seed;
        EXPECT_EQ(Scan(At(top)), expected) << "seed " << seed;
        EXPECT_EQ(ScanWithoutThreads(At(top)), expected) << "seed " << seed;
        EXPECT_EQ(ScanPortably(At(top)), expected) << "seed " << seed;
    }
}

// Each folder is heard of before it is read, with the labelled files found so far; a stop asked
// for at a folder raises TCancelled and leaves the list as it was. The same for the scan that
// systems without the POSIX calls use.
TEST_F(ScanTest, AStopAtAFolderLeavesTheListAsItWas) {
    // One sub-folder per folder: the order of the walk does not depend on the listing's.
    File("r/a_labels.xml");
    File("r/s/b_labels.xml");
    File("r/s/c_labels.xml");
    File("r/s/t/d_labels.xml");
    using TScan = void (*)(const std::string&, TFoundFiles&, TWork*);
    const std::pair<const char*, TScan> scans[] = {{"POSIX", ScanLabelFiles},
                                                   {"portable", internal::ScanLabelFilesPortably}};
    for (const auto& [name, scan] : scans) {
        SCOPED_TRACE(name);
        std::vector<std::pair<std::string, std::size_t>> heard;  // folder, files found before it
        TWork work;
        work.onStep = [&](std::size_t index, const TWork& w) {
            heard.emplace_back(w.Snapshot().current, w.Snapshot().found);
            if (index == 2) work.Cancel();
        };
        TFoundFiles list(collator_);
        list.Add("kept");
        EXPECT_THROW(scan(At("r"), list, &work), TCancelled);
        EXPECT_EQ(list.Items(), Paths{"kept"});
        EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::size_t>>{
                             {At("r/"), 0}, {At("r/s/"), 1}, {At("r/s/t/"), 3}}));
    }
}

}  // namespace
}  // namespace gleanor
