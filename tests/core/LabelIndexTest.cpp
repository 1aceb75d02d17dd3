// The label index: a search that takes unchanged files from it gives, byte for byte, what a
// search reading every file anew gives, however the files change, whatever becomes of the index
// file, and with other programs using it at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/Discovery.h"
#include "core/FoundFiles.h"
#include "core/LabelIndex.h"
#include "core/LabelSearch.h"
#include "core/LabelledFiles.h"
#include "documents/Errors.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::Entry;
using test::GridRows;
using test::LabelledFile;
using test::NextClockTick;
using test::ReadFile;
using test::TempDir;

// Everything a search leaves that a user can see.
struct TSeen {
    std::int32_t files = 0, hits = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> log;
    std::string error;  // kind, message, file and place of the error that stopped it
    std::vector<std::string> skipped;
    bool operator==(const TSeen& o) const {
        return files == o.files && hits == o.hits && rows == o.rows && log == o.log &&
               error == o.error && skipped == o.skipped;
    }
};

std::ostream& operator<<(std::ostream& out, const TSeen& seen) {
    out << seen.files << " files, " << seen.hits << " hits, error [" << seen.error << "]\n";
    for (const auto& row : seen.rows) {
        for (const auto& cell : row) out << cell << " | ";
        out << "\n";
    }
    for (const auto& skipped : seen.skipped) out << "skipped " << skipped << "\n";
    return out;
}

TSeen Search(const std::string& label, const std::shared_ptr<const TFoundFiles>& files,
             const TIndexPlace* index, bool skip) {
    TSeen seen;
    TResultsGrid results(100);
    TLines log;
    xml::mijn_labels::IXMLMijnlabelsType document;
    std::vector<TSkippedFile> skipped;
    try {
        const TSearchCounts counts = SearchLabel(label, files, results, &log, document, nullptr,
                                                 skip ? &skipped : nullptr, nullptr, index);
        seen.files = counts.files;
        seen.hits = counts.hits;
    } catch (const Error& error) {
        seen.error = std::string(error.kind()) + "|" + error.what() + "|" + error.file() + "|" +
                     error.where();
    }
    seen.rows = GridRows(results);
    for (std::size_t i = 0; i < log.Count(); ++i) seen.log.push_back(log[i]);
    for (const TSkippedFile& file : skipped) seen.skipped.push_back(file.path + "|" + file.reason);
    return seen;
}

const std::vector<std::string> kNames = {"Music",  "music",       "MUSIC",        "Speech", "Noise",
                                         "Stilte", "Caf\xC3\xA9", "Cafe\xCC\x81", ""};

// A random labelled file: mostly plain entries, now and then one whose values need the
// accessors or raise their errors, or a file that does not load at all.
std::string RandomFile(std::mt19937& random, int tag) {
    const auto pick = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    switch (pick(12)) {
        case 0:
            return "<mijnlabels><mijnlabel><naam>broken";  // not well-formed
        case 1:
            return "<?xml version=\"1.0\"?><other/>";  // another kind of document
        default:
            break;
    }
    std::vector<std::string> entries;
    const int count = pick(8);
    for (int e = 0; e < count; ++e) {
        const std::string naam = kNames[std::size_t(pick(int(kNames.size())))];
        const std::string text = "t" + std::to_string(tag) + "_" + std::to_string(e);
        switch (pick(14)) {
            case 0:  // a row that is no number
                entries.push_back(Entry(naam, "x" + std::to_string(e), "2", "1", "2", text));
                break;
            case 1:  // a row too large
                entries.push_back(Entry(naam, "1", "99999999999", "1", "2", text));
                break;
            case 2:  // a name that is not a single text node: every search stops there
                entries.push_back(
                    "<mijnlabel startrij=\"1\"><naam>Mu<!--c-->sic</naam></mijnlabel>");
                break;
            case 3:  // values missing: the accessors give them empty
                entries.push_back("<mijnlabel><naam>" + naam + "</naam></mijnlabel>");
                break;
            case 4:  // a text in pieces
                entries.push_back(Entry(naam, "+7", "0x1F", " 3", "4", text) +
                                  "<mijnlabel startrij=\"2\" eindrij=\"3\"><naam>" + naam +
                                  "</naam><tekst>a<![CDATA[b]]></tekst></mijnlabel>");
                break;
            default:
                entries.push_back(Entry(naam, std::to_string(pick(100)), std::to_string(pick(100)),
                                        std::to_string(pick(5000)), std::to_string(pick(5000)),
                                        text));
                break;
        }
    }
    return LabelledFile("f" + std::to_string(tag), entries);
}

class LabelIndexTest : public ::testing::Test {
protected:
    LabelIndexTest() : collator_("en_US") {
        place_.indexFile = cache_.PathOf("folder.index");
        place_.readFolder = dir_.Path();
        place_.use = &use_;
    }

    std::shared_ptr<TFoundFiles> Scan() {
        auto files = std::make_shared<TFoundFiles>(collator_);
        ScanLabelFiles(dir_.Path(), *files);
        return files;
    }

    // Every label's search, stopping and skipping, from the index equals a fresh read.
    void ExpectIndexAgrees(const std::string& round) {
        const auto files = Scan();
        for (const bool skip : {false, true}) {
            for (const std::string& label : {std::string("music"), std::string("Speech"),
                                             std::string("Caf\xC3\xA9"), std::string("")}) {
                const TSeen fresh = Search(label, files, nullptr, skip);
                const TSeen indexed = Search(label, files, &place_, skip);
                ASSERT_EQ(indexed, fresh) << round << ", label \"" << label << "\", skip " << skip;
                fromIndex_ += use_.fromIndex;
            }
        }
    }

    LabelCollator collator_;
    TempDir dir_;
    TempDir cache_;
    TIndexUse use_;
    TIndexPlace place_;
    std::size_t fromIndex_ = 0;
};

TEST_F(LabelIndexTest, RoundsOfRandomChangesGiveWhatAFreshReadGives) {
    std::mt19937 random(24);
    const auto pick = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    int tag = 0;
    std::vector<std::string> names;
    for (int f = 0; f < 24; ++f) {
        names.push_back("d" + std::to_string(f % 3) + "/f" + std::to_string(f) + "_labels.xml");
        dir_.Write(names.back(), RandomFile(random, ++tag));
    }
    // A link among the labelled files, pointing at one of two files that are not listed.
    dir_.Write("targets/one.xml", RandomFile(random, ++tag));
    dir_.Write("targets/two.xml", RandomFile(random, ++tag));
    const std::string link = dir_.PathOf("link_labels.xml");
    ASSERT_EQ(::symlink(dir_.PathOf("targets/one.xml").c_str(), link.c_str()), 0);

    ExpectIndexAgrees("start");
    for (int round = 0; round < 20; ++round) {
        NextClockTick();
        for (int change = 0; change < 3; ++change) {
            const std::string path = dir_.PathOf(names[std::size_t(pick(int(names.size())))]);
            struct stat before;
            const bool there = ::stat(path.c_str(), &before) == 0;
            switch (pick(7)) {
                case 0: {  // edited in place: the same size and modification time
                    if (!there || before.st_size == 0) break;
                    std::string bytes = ReadFile(path);
                    for (char& c : bytes) {
                        if (c == 'M' || c == 'm')
                            c ^= 0x20;  // Music <-> music, MUSIC <-> mUSIC
                        else if (c == 'S')
                            c = 'N';  // Speech -> Npeech
                    }
                    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)
                        .write(bytes.data(), std::streamsize(bytes.size()));
                    const struct timespec times[2] = {before.st_atim, before.st_mtim};
                    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
                    break;
                }
                case 1:  // truncated
                    if (there) ASSERT_EQ(::truncate(path.c_str(), before.st_size / 2), 0);
                    break;
                case 2: {  // replaced by a rename
                    const std::string made = dir_.Write("new.tmp", RandomFile(random, ++tag));
                    ASSERT_EQ(::rename(made.c_str(), path.c_str()), 0);
                    break;
                }
                case 3:  // deleted
                    ::unlink(path.c_str());
                    break;
                case 4:  // added, or written anew
                    dir_.Write(names[std::size_t(pick(int(names.size())))],
                               RandomFile(random, ++tag));
                    break;
                case 5:  // its mode changed
                    if (there) ::chmod(path.c_str(), before.st_mode ^ S_IXUSR);
                    break;
                default: {  // the link pointed at the other target
                    const std::string target =
                        dir_.PathOf(pick(2) ? "targets/one.xml" : "targets/two.xml");
                    const std::string made = dir_.PathOf("link.tmp");
                    ASSERT_EQ(::symlink(target.c_str(), made.c_str()), 0);
                    ASSERT_EQ(::rename(made.c_str(), link.c_str()), 0);
                    if (pick(3) == 0)
                        dir_.Write(pick(2) ? "targets/one.xml" : "targets/two.xml",
                                   RandomFile(random, ++tag));
                    break;
                }
            }
        }
        ExpectIndexAgrees("round " + std::to_string(round));
    }
    // The index was used, not merely rebuilt every time.
    EXPECT_GT(fromIndex_, 1000u);
}

TEST_F(LabelIndexTest, UnchangedFilesComeFromTheIndexAndOnlyChangedOnesAreRead) {
    for (int f = 0; f < 10; ++f) {
        dir_.Write("f" + std::to_string(f) + "_labels.xml",
                   LabelledFile("x", {Entry("Music", "1", "2", "3", "4", "t")}));
    }
    const auto files = Scan();
    // Files changed within the clock's present tick could change again unseen, and are not kept
    // in the index: these have settled.
    NextClockTick();
    Search("Music", files, &place_, false);
    EXPECT_TRUE(use_.rebuilt);
    EXPECT_EQ(use_.readAnew, 10u);
    Search("Music", files, &place_, false);
    EXPECT_EQ(use_.fromIndex, 10u);
    EXPECT_FALSE(use_.saved);  // nothing changed, nothing written
    dir_.Write("f3_labels.xml", LabelledFile("x", {Entry("Music", "5", "6", "7", "8", "u")}));
    const TSeen seen = Search("Music", files, &place_, false);
    EXPECT_EQ(use_.readAnew, 1u);
    EXPECT_EQ(use_.fromIndex, 9u);
    EXPECT_EQ(seen.rows[3][3], "5");
}

// A damaged index, or one of another version, is taken as missing and written anew.
TEST_F(LabelIndexTest, ADamagedIndexGivesTheRightResultsAndIsRebuilt) {
    std::mt19937 random(7);
    for (int f = 0; f < 12; ++f) {
        dir_.Write("f" + std::to_string(f) + "_labels.xml", RandomFile(random, f));
    }
    const auto files = Scan();
    const TSeen fresh = Search("music", files, nullptr, true);
    Search("music", files, &place_, true);
    NextClockTick();
    const std::string good = ReadFile(place_.indexFile);
    ASSERT_GT(good.size(), 64u);
    struct TDamage {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    std::string newer = good;
    newer[8] += 1;  // the format version
    std::string flippedHeader = good;
    flippedHeader[32] ^= 0x01;  // the file count
    const std::vector<TDamage> damages = {{"truncated", good.substr(0, good.size() / 2)},
                                          {"header only", good.substr(0, 56)},
                                          {"empty", ""},
                                          {"a flipped bit", flipped},
                                          {"a flipped bit in the header", flippedHeader},
                                          {"a newer version", newer},
                                          {"not an index", std::string(4096, 'x')}};
    for (const TDamage& damage : damages) {
        std::ofstream(place_.indexFile, std::ios::binary | std::ios::trunc) << damage.bytes;
        EXPECT_EQ(Search("music", files, &place_, true), fresh) << damage.what;
        EXPECT_TRUE(use_.rebuilt) << damage.what;
        EXPECT_TRUE(use_.saved) << damage.what;
        EXPECT_EQ(Search("music", files, &place_, true), fresh) << damage.what;
        EXPECT_FALSE(use_.rebuilt) << damage.what;
        EXPECT_EQ(use_.fromIndex, files->Count()) << damage.what;
    }
}

// Two programs search with one index while a third changes the files: the index is never seen
// damaged, and once the changes stop, it gives what a fresh read gives.
TEST_F(LabelIndexTest, TwoSearchingProgramsAndOneChangingTheFiles) {
    std::mt19937 random(11);
    for (int f = 0; f < 20; ++f) {
        dir_.Write("f" + std::to_string(f) + "_labels.xml", RandomFile(random, f));
    }
    Search("music", Scan(), &place_, true);
    std::vector<pid_t> children;
    for (int child = 0; child < 3; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            if (child == 2) {
                std::mt19937 changes(99);
                for (int n = 0; n < 300; ++n) {
                    const int f = int(changes() % 20);
                    dir_.Write("f" + std::to_string(f) + "_labels.xml",
                               RandomFile(changes, 100 + n));
                }
            } else {
                for (int n = 0; n < 40 && status == 0; ++n) {
                    TIndexUse use;
                    TIndexPlace place = place_;
                    place.use = &use;
                    Search(n % 2 ? "music" : "Speech", Scan(), &place, true);
                    if (use.rebuilt) status = 1;  // another program's index seen damaged
                }
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    NextClockTick();
    ExpectIndexAgrees("after the changes");
}

TEST_F(LabelIndexTest, TheIndexIsSmallerThanTheFilesItRecords) {
    std::mt19937 random(3);
    std::uintmax_t files = 0;
    for (int f = 0; f < 50; ++f) {
        std::vector<std::string> entries;
        for (int e = 0; e < 40; ++e) {
            entries.push_back(Entry(kNames[random() % 5], std::to_string(random() % 900),
                                    std::to_string(random() % 900), std::to_string(random() % 9000),
                                    std::to_string(random() % 9000), "een zin van wat woorden"));
        }
        files += std::filesystem::file_size(
            dir_.Write("f" + std::to_string(f) + "_labels.xml", LabelledFile("x", entries)));
    }
    Search("music", Scan(), &place_, false);
    EXPECT_LT(double(std::filesystem::file_size(place_.indexFile)), 0.6 * double(files));
}

}  // namespace
}  // namespace gleanor
