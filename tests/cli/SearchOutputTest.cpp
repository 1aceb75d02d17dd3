// gleanor-cli search writes its lines as the files are read: byte for byte the lines of the
// results grid a whole search leaves, in the text file's form; after an error part-way, the
// lines of the files before it, then the message and status 1.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/Collation.h"
#include "core/ErrorBoxText.h"
#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/ResultsExport.h"
#include "support/TestSupport.h"

namespace gleanor::test {
namespace {

std::string Entry(const std::string& naam, const std::string& row, const std::string& tekst) {
    return "<mijnlabel startrij=\"" + row + "\" eindrij=\"" + row + "\" starttijd=\"" + row +
           "0\" eindtijd=\"" + row + "9\"><naam>" + naam + "</naam><tekst>" + tekst +
           "</tekst></mijnlabel>";
}

struct TFile {
    std::string path;  // below the read folder
    std::string content;
};

struct OutputCase {
    const char* name;
    std::vector<TFile> files;
    std::string label;
    bool skip = false;  // --skip-unreadable
    int status = cli::kOk;
    std::string error;  // the file whose error ends the search (below the read folder), if any
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

struct TRun {
    int status;
    std::string out;
    std::string err;
};

TRun RunCli(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    cli::TCliIo io{out, err, false, {}, {}};
    const int status = cli::RunCli(args, io);
    return {status, out.str(), err.str()};
}

// The lines of a whole search's results grid, as the command line printed them when it held
// every hit before printing: the rows of the files before `before` (all when it is past the
// list).
std::string HeldLines(const TResultsGrid& results, std::size_t before) {
    std::string text;
    for (std::size_t c = 0; c < results.ColCount(); ++c) {
        text += (c ? "\t" : "") + results.Header(c);
    }
    text += '\n';
    for (std::size_t r = 0; r < results.RowCount(); ++r) {
        if (results.File(r) >= before) continue;
        for (std::size_t c = 0; c < results.ColCount(); ++c) {
            const std::string cell = results.CellText(c, r);
            text += (c ? "\t" : "") + TextFileCell(c == 1 ? DisplayText(cell) : cell);
        }
        text += '\n';
    }
    return text;
}

class SearchOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(SearchOutputTest, WritesTheLinesOfTheWholeSearchAsTheFilesAreRead) {
    const OutputCase& c = GetParam();
    TempDir dir;
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.MakeDir("config"));
    const std::string read = dir.MakeDir("r");
    for (const TFile& file : c.files) dir.Write("r/" + file.path, file.content);

    std::vector<std::string> args = {"search", "--read", read, "--label", c.label, "--quiet"};
    if (c.skip) args.push_back("--skip-unreadable");
    const TRun run = RunCli(args);

    // What a whole search over the same list leaves, files skipped or not.
    const TRun scan = RunCli({"scan", read});
    ASSERT_EQ(scan.status, cli::kOk);
    auto files = std::make_shared<TFoundFiles>(LabelCollator::Instance());
    std::istringstream paths(scan.out);
    for (std::string path; std::getline(paths, path);) files->Add(path);
    TResultsGrid results;
    xml::mijn_labels::IXMLMijnlabelsType loaded;
    std::vector<TSkippedFile> skipped;
    std::size_t before = files->Count();
    try {
        SearchLabel(c.label, files, results, nullptr, loaded, nullptr, c.skip ? &skipped : nullptr);
        EXPECT_TRUE(c.error.empty()) << "the whole search completed";
    } catch (const Error& e) {
        ASSERT_EQ(e.file(), dir.PathOf("r/" + c.error));
        for (before = 0; (*files)[before] != e.file(); ++before) {
        }
        EXPECT_EQ(run.err.rfind("gleanor-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(e.file()), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, HeldLines(results, before));
    if (c.error.empty()) EXPECT_EQ(skipped.empty(), run.err.empty()) << run.err;

    // Again, now with the files the first run recorded in the label index.
    const TRun again = RunCli(args);
    EXPECT_EQ(again.status, run.status) << again.err;
    EXPECT_EQ(again.out, run.out);
    EXPECT_EQ(again.err, run.err);
}

// Some files hold the label in several letter cases, one a cell to quote and a path to show
// as text; one file's many hits pass the point where the output is written in pieces.
std::vector<TFile> Mixed() {
    std::string many = "<mijnlabels>";
    for (int i = 0; i < 5000; ++i) {
        many += Entry(i % 3 ? "music" : "other", std::to_string(i), "line " + std::to_string(i));
    }
    many += "</mijnlabels>";
    return {
        {"a_labels.xml", "<mijnlabels>" + Entry("Music", "1", "la la") + Entry("speech", "2", "x") +
                             Entry("MUSIC", "3", "two\tcells&#13;&#10;and \"lines\"") +
                             "</mijnlabels>"},
        {"b_labels.xml", "<mijnlabels>" + Entry("speech", "4", "no hit") + "</mijnlabels>"},
        {"c\"quoted\xff_labels.xml", "<mijnlabels>" + Entry("m\xC3\xBCsic", "5", "umlaut") +
                                         Entry("music", "6", "\xC3\xA9t\xC3\xA9") +
                                         "</mijnlabels>"},
        {"d/many_labels.xml", many},
        {"e_labels.xml", "<mijnlabels/>"},
        {"f_labels.xml", "<mijnlabels>" + Entry("music", "7", "") + "</mijnlabels>"},
    };
}

// The same with a file that cannot be read after the first hits.
std::vector<TFile> WithBrokenFile() {
    std::vector<TFile> files = Mixed();
    files.push_back({"c2_labels.xml", "<mijnlabels><mijnlabel></mijnlabels>"});
    return files;
}

// The same with a file whose hit holds a value that cannot be read, after other hits in it.
std::vector<TFile> WithBadValue() {
    std::vector<TFile> files = Mixed();
    files.push_back({"c3_labels.xml", "<mijnlabels>" + Entry("music", "8", "kept") +
                                          "<mijnlabel startrij=\"x9\" eindrij=\"9\"><naam>music"
                                          "</naam></mijnlabel></mijnlabels>"});
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    Corpora, SearchOutputTest,
    ::testing::Values(OutputCase{"Mixed", Mixed(), "music"},
                      OutputCase{"LabelCaseAsGiven", Mixed(), "MuSiC"},
                      OutputCase{"NoHits", Mixed(), "wind"}, OutputCase{"NoFiles", {}, "music"},
                      OutputCase{"BrokenFilePartWay", WithBrokenFile(), "music", false,
                                 cli::kFailed, "c2_labels.xml"},
                      OutputCase{"BadValuePartWay", WithBadValue(), "music", false, cli::kFailed,
                                 "c3_labels.xml"},
                      OutputCase{"BrokenFileSkipped", WithBrokenFile(), "music", true,
                                 cli::kSkipped},
                      OutputCase{"BadValueSkipped", WithBadValue(), "music", true, cli::kSkipped}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gleanor::test
