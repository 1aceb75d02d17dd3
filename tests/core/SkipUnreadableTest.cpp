// Skipping the labelled files that cannot be read: the single search and the batch leave exactly
// what they leave for a list without those files, and report each file with its reason.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/BatchSearch.h"
#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/LabelledFiles.h"
#include "core/ResultsExport.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::LabelledFile;
using test::ReadFile;

// Every file below a folder and its bytes, by name.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder)) {
        files[item.path().filename().string()] = ReadFile(item.path().string());
    }
    return files;
}

struct BadFile {
    const char* name;
    // Makes the bad file at `path` (it sits second in the list).
    void (*make)(const std::string& path);
    const char* reason;
    // Whether only the search for "music" cannot read it (a value of one of its entries); the
    // others can, and keep its hits.
    bool musicOnly;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

void Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

const BadFile kBadFiles[] = {
    {"NotWellFormed", [](const std::string& p) { Write(p, "<mijnlabels><mijnlabel>"); },
     "Start-end tags mismatch; Line: 1; <mijnlabels><mijnlabel>", false},
    {"NamedPipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
     "Not a regular file (a named pipe)", false},
    {"Vanished", [](const std::string&) {}, "No such file or directory", false},
    {"Unreadable",
     [](const std::string& p) {
         Write(p, LabelledFile("x", {Entry("music", "1", "1", "1", "1", "secret")}));
         ::chmod(p.c_str(), 0);
     },
     "Permission denied", false},
    {"ValueMusicCannotRead",
     [](const std::string& p) {
         Write(p, LabelledFile("v", {Entry("speech", "5", "6", "7", "8", "kept"),
                                     Entry("music", "5", "6", "7", "8", "dropped"),
                                     "<mijnlabel startrij=\"x\" eindrij=\"1\" starttijd=\"1\" "
                                     "eindtijd=\"1\"><naam>music</naam></mijnlabel>"}));
     },
     "Could not convert variant of type (OleStr) into type (Integer)", true},
};

class SkipUnreadableTest : public ::testing::TestWithParam<BadFile> {
protected:
    void SetUp() override {
        // Open to everybody, so that a child that gave up the super-user's rights reads it.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        good = {dir.Write("r/a_labels.xml",
                          LabelledFile("a", {Entry("music", "1", "2", "10", "20", "first"),
                                             Entry("Speech", "3", "4", "30", "40", "hi")})),
                dir.Write("r/c_labels.xml",
                          LabelledFile("c", {Entry("MUSIC", "5", "6", "50", "60", "second")})),
                dir.Write("r/d_labels.xml",
                          LabelledFile("d", {Entry("speech", "7", "8", "70", "80", "third"),
                                             Entry("music", "9", "9", "90", "99", "fourth")}))};
        bad = dir.PathOf("r/b_labels.xml");
        GetParam().make(bad);
    }

    // The list of `paths` over the collator.
    std::shared_ptr<const TFoundFiles> List(const std::vector<std::string>& paths) {
        auto list = std::make_shared<TFoundFiles>(collator);
        list->AddAll(paths);
        return list;
    }

    // Runs the searches and the batch with the bad file skipped, and again over a list without
    // it; returns what differs, or "" when nothing does. Makes no test assertion itself, so that
    // it can run in a child process.
    std::string Compare() {
        std::ostringstream differs;
        std::vector<std::string> all = good;
        all.push_back(bad);
        const auto withBad = List(all);
        const auto withoutBad = List(good);
        const std::vector<std::string> labels = {"music", "speech", "nobody"};
        // The report a search with the bad file skipped gives for `label`.
        const auto expectedSkips = [&](const std::string& label) {
            std::vector<std::string> skips;
            if (!GetParam().musicOnly || label == "music") {
                skips.push_back(bad + ": " + GetParam().reason);
            }
            return skips;
        };

        for (const std::string& label : labels) {
            const std::string out = dir.MakeDir("single/" + label);
            const auto save = [&](const std::string& name, const TResultsGrid& results) {
                std::string fnExcel;
                TLines log;
                SaveResults(out + "/" + name + ".xml", label, results, test::kResultsDatum, fnExcel,
                            log);
            };
            TResultsGrid skipping;
            TLines log;
            xml::mijn_labels::IXMLMijnlabelsType loaded;
            std::vector<TSkippedFile> skipped;
            const TSearchCounts counts =
                SearchLabel(label, withBad, skipping, &log, loaded, nullptr, &skipped);
            save("skipping", skipping);
            TResultsGrid plain;
            // A file that only one label cannot read keeps its hits for the others.
            const bool listedAsBad = !expectedSkips(label).empty();
            const TSearchCounts plainCounts =
                SearchLabel(label, listedAsBad ? withoutBad : withBad, plain, nullptr, loaded);
            save("plain", plain);
            const auto files = Files(out);
            if (files.at("skipping.xml") != files.at("plain.xml") ||
                files.at("skipping.csv") != files.at("plain.csv")) {
                differs << label << ": the results files differ\n";
            }
            if (counts.files != plainCounts.files || counts.hits != plainCounts.hits) {
                differs << label << ": the counts differ\n";
            }
            std::vector<std::string> reported;
            for (const TSkippedFile& file : skipped)
                reported.push_back(file.path + ": " + file.reason);
            if (reported != expectedSkips(label)) {
                differs << label << ": skipped " << ::testing::PrintToString(reported) << "\n";
            }
            // The log says so where it happened: right after the file's own line.
            const std::size_t at = static_cast<std::size_t>(
                std::find(withBad->Items().begin(), withBad->Items().end(), bad) -
                withBad->Items().begin());
            if (listedAsBad && (log.Count() != all.size() + 1 || log[at] != bad ||
                                log[at + 1] != "Skipped: " + expectedSkips(label)[0])) {
                differs << label << ": log " << ::testing::PrintToString(log.Items()) << "\n";
            }
        }

        // The batch: every label's pair as the batch over the list without the file gives it,
        // but for a file that only one label cannot read, which the others keep.
        TBatchInput input;
        input.datum = test::kResultsDatum;
        const auto batch = [&](const std::vector<std::string>& batchLabels,
                               const std::shared_ptr<const TFoundFiles>& files, bool skip,
                               const std::string& name) {
            input.labels = batchLabels;
            input.files = files;
            input.skipUnreadable = skip;
            input.schrijfDir = dir.MakeDir("batch/" + name);
            TSearchState state;
            SearchAllLabels(input, state);
            return state;
        };
        const TSearchState skipping = batch(labels, withBad, true, "skipping");
        const std::string written = dir.PathOf("batch/skipping");
        std::map<std::string, std::string> expected;
        std::vector<std::string> log = {"Skipped: " + bad + ": " + GetParam().reason +
                                        (GetParam().musicOnly ? " (for label music)" : "")};
        std::int64_t hits = 0;
        for (const std::string& label : labels) {
            const bool keeps = GetParam().musicOnly && label != "music";
            hits +=
                CountRows(
                    batch({label}, keeps ? withBad : withoutBad, false, "plain-" + label).results)
                    .hits;
            for (const auto& file : Files(dir.PathOf("batch/plain-" + label))) {
                expected.insert(file);
            }
            log.push_back(written + "/Results_" + label + ".csv");
            log.push_back(written + "/Results_" + label + ".xml");
        }
        log.push_back("Saved 3 label pairs (" + std::to_string(hits) + " hits) into " + written);
        if (Files(written) != expected) differs << "batch: the results files differ\n";
        std::vector<std::string> reported;
        for (const TSkippedFile& file : skipping.skipped) {
            reported.push_back("Skipped: " + file.path + ": " + file.reason);
        }
        if (reported != std::vector<std::string>{log.front()}) {
            differs << "batch: skipped " << ::testing::PrintToString(reported) << "\n";
        }
        // The skipped file first, when the files are read, then the pairs as they are written.
        if (skipping.log.Items() != log) {
            differs << "batch: log " << ::testing::PrintToString(skipping.log.Items()) << "\n";
        }
        return differs.str();
    }

    LabelCollator collator{"en_US"};
    test::TempDir dir;
    std::vector<std::string> good;
    std::string bad;
};

TEST_P(SkipUnreadableTest, TheOtherFilesGiveWhatAListWithoutTheBadFileGives) {
    if (std::string(GetParam().name) == "Unreadable" && ::geteuid() == 0) {
        // The super-user reads any file: the searches run as "nobody", who cannot read it.
        for (const char* folder : {"single", "batch"}) {
            ASSERT_EQ(::chmod(dir.MakeDir(folder).c_str(), 0777), 0);
        }
        const std::string report = test::InChild([&]() -> std::string {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                return "could not become nobody";
            }
            ::umask(0);
            return Compare();
        });
        EXPECT_EQ(report, "");
        return;
    }
    EXPECT_EQ(Compare(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, SkipUnreadableTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the choice, the first file that cannot be read stops every search there, as before.
TEST(SkipUnreadableDefaultTest, WithoutTheChoiceTheSearchStopsAtTheFile) {
    test::TempDir dir;
    LabelCollator collator{"en_US"};
    auto list = std::make_shared<TFoundFiles>(collator);
    list->AddAll(
        {dir.Write("a_labels.xml", LabelledFile("a", {Entry("m", "1", "1", "1", "1", "")})),
         dir.Write("b_labels.xml", "<mijnlabels><mijnlabel>")});
    TResultsGrid results;
    xml::mijn_labels::IXMLMijnlabelsType loaded;
    EXPECT_THROW(SearchLabel("m", list, results, nullptr, loaded), XmlParseError);
    EXPECT_EQ(results.RowCount(), 1u);
}

TEST(SkippedReportTest, CountsEachFileOnceAndListsAtMostSome) {
    const std::vector<TSkippedFile> skipped = {{"/r/a_labels.xml", "Permission denied"},
                                               {"/r/b\xE9_labels.xml", "x (for label music)"},
                                               {"/r/b\xE9_labels.xml", "y (for label speech)"}};
    EXPECT_EQ(SkippedReport(skipped),
              "2 labelled files could not be read and were skipped:\n"
              "/r/a_labels.xml: Permission denied\n"
              "/r/b\xEF\xBF\xBD_labels.xml: x (for label music)\n"
              "/r/b\xEF\xBF\xBD_labels.xml: y (for label speech)");
    EXPECT_EQ(SkippedReport(skipped, 1),
              "2 labelled files could not be read and were skipped:\n"
              "/r/a_labels.xml: Permission denied\n"
              "\xE2\x80\xA6 and 2 more in the log");
}

}  // namespace
}  // namespace gleanor
