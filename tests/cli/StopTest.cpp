// SIGINT and SIGTERM sent to the program while a test holds it at a point of its work: every
// command ends with 130 or 143, writes nothing to standard output after the stop but the batch's
// pairs in place and the search's lines of the files before it, and leaves only whole files.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/CliProcess.h"
#include "support/TestSupport.h"

namespace gleanor::test {
namespace {

std::string Entry(const std::string& naam, const std::string& row) {
    return "<mijnlabel startrij=\"" + row + "\" eindrij=\"" + row + "\" starttijd=\"" + row +
           "0\" eindtijd=\"" + row + "9\"><naam>" + naam + "</naam><tekst>t" + row +
           "</tekst></mijnlabel>";
}

struct StopCase {
    const char* name;
    std::vector<std::string> args;  // "{R}" the labelled files, "{C}" the catalogue, "{W}" out
    std::string hold;
    int signal;
    int status;
    std::string out;  // standard output, "{W}" as in the arguments
    // The files of the write folder: "old" for the one there before, "whole" for one written.
    std::map<std::string, std::string> files;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, EndsWithTheSignalsStatusAndOnlyWholeFiles) {
    const StopCase& c = GetParam();
    TempDir dir;
    dir.Write("r/a_labels.xml", "<mijnlabels>" + Entry("music", "1") + "</mijnlabels>");
    dir.Write("r/b_labels.xml", "<mijnlabels>" + Entry("speech", "2") + "</mijnlabels>");
    dir.Write("r/sub/c_labels.xml", "<mijnlabels>" + Entry("MUSIC", "3") + "</mijnlabels>");
    dir.Write("cat.xml",
              "<labels><label><naam>music</naam></label><label><naam>speech</naam></label>"
              "<label><naam>wind</naam></label></labels>");
    const std::string out = dir.MakeDir("out");
    dir.Write("out/m.xml", "old");
    const auto expand = [&](std::string text) {
        for (const auto& [from, to] : std::map<std::string, std::string>{
                 {"{R}", dir.PathOf("r")}, {"{C}", dir.PathOf("cat.xml")}, {"{W}", out}}) {
            for (std::size_t at; (at = text.find(from)) != std::string::npos;) {
                text.replace(at, from.size(), to);
            }
        }
        return text;
    };
    TProgramStart start;
    for (const std::string& arg : c.args) start.args.push_back(expand(arg));
    start.config = dir.PathOf("config");
    start.hold = c.hold;
    start.signal = c.signal;

    const TProgramRun run = RunProgram(start);

    EXPECT_EQ(run.err.rfind("gleanor-cli: held at " + c.hold + "\n", 0), 0u) << run.err;
    EXPECT_TRUE(run.exited) << "killed by signal " << run.status;
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, expand(c.out));
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(out)) {
        const std::string name = item.path().filename().string();
        const std::string bytes = ReadFile(item.path().string());
        const bool whole = name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0
                               ? bytes.find("</zoek>") != std::string::npos
                               : bytes.find("\r\n") != std::string::npos;
        files[name] = bytes == "old" ? "old" : whole ? "whole" : "part: " + bytes;
    }
    EXPECT_EQ(files, c.files);
}

const std::vector<std::string> kSearch = {"search", "-r", "{R}", "-l", "music"};
const std::vector<std::string> kSave = {"search", "-r", "{R}", "-l", "music", "-s", "{W}/m.xml"};
const std::vector<std::string> kBatch = {"batch", "-r", "{R}", "-c", "{C}", "-w", "{W}"};

INSTANTIATE_TEST_SUITE_P(
    Points, StopTest,
    ::testing::Values(
        StopCase{
            "ScanBetweenFolders", {"scan", "{R}"}, "scan 1", SIGINT, 130, "", {{"m.xml", "old"}}},
        StopCase{
            "ScanBeforeItsList", {"scan", "{R}"}, "output", SIGTERM, 143, "", {{"m.xml", "old"}}},
        // The search writes its lines as it reads the files: those of the files before the
        // stop stay written.
        StopCase{"SearchBetweenFiles",
                 kSearch,
                 "search 1",
                 SIGTERM,
                 143,
                 "#\tFilename\tLabel\tStart row\tEnd row\tStart time\tEnd time\tResulting text\n"
                 "1\t{R}/a_labels.xml\tmusic\t1\t1\t10\t19\tt1\n",
                 {{"m.xml", "old"}}},
        StopCase{"SearchBeforeItsHits", kSearch, "output", SIGINT, 130, "", {{"m.xml", "old"}}},
        // A stop before the save keeps the old file; a save under way is finished whole.
        StopCase{"SaveNotBegun", kSave, "save", SIGINT, 130, "", {{"m.xml", "old"}}},
        StopCase{"SaveUnderWay",
                 kSave,
                 "saved",
                 SIGTERM,
                 143,
                 "",
                 {{"m.xml", "whole"}, {"m.csv", "whole"}}},
        StopCase{"BatchReadingFiles", kBatch, "batch 1", SIGINT, 130, "", {{"m.xml", "old"}}},
        StopCase{"CheckBetweenFiles",
                 {"check", "-r", "{R}", "-c", "{C}", "-f", "json"},
                 "check 1",
                 SIGTERM,
                 143,
                 "",
                 {{"m.xml", "old"}}},
        StopCase{
            "BatchBeforeItsSecondLabel",
            kBatch,
            "label 2",
            SIGTERM,
            143,
            "{W}/Results_music.csv\n{W}/Results_music.xml\n",
            {{"m.xml", "old"}, {"Results_music.csv", "whole"}, {"Results_music.xml", "whole"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gleanor::test
