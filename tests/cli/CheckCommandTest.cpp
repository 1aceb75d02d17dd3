// gleanor-cli check as a program: its JSON read back, its text and tab-separated forms, and its
// exit statuses against the --fail-on threshold.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/CliProcess.h"
#include "support/TestSupport.h"

namespace gleanor::test {
namespace {

// One label entry on a line of its own. With `<mijnlabels>` alone on the first line of each file,
// entry n stands on line n + 1, which the line numbers expected below rely on. The row is fixed at
// 1, so two entries can differ only in name and times.
std::string Entry(const std::string& naam, int start, int end) {
    return "<mijnlabel startrij=\"1\" eindrij=\"1\" starttijd=\"" + std::to_string(start) +
           "\" eindtijd=\"" + std::to_string(end) + "\"><naam>" + naam +
           "</naam><tekst>t</tekst></mijnlabel>\n";
}

// GoogleTest makes a new fixture for every test, so each one runs against its own freshly written
// folder.
class CheckCommandTest : public ::testing::Test {
protected:
    // a: sound; b: an unknown label close to "speech" (an error); c: an overlap (a warning).
    void SetUp() override {
        dir_.Write("r/a_labels.xml", "<mijnlabels>\n" + Entry("music", 0, 10) + "</mijnlabels>");
        dir_.Write("r/b_labels.xml", "<mijnlabels>\n" + Entry("Speach", 0, 10) + "</mijnlabels>");
        // Both entries have row 1 and the same label; 0 to 10 and 5 to 20 share the stretch from 5
        // to 10.
        dir_.Write("r/c_labels.xml", "<mijnlabels>\n" + Entry("speech", 0, 10) +
                                         Entry("speech", 5, 20) + "</mijnlabels>");
        dir_.Write("cat.xml",
                   "<labels><label><naam>music</naam></label><label><naam>speech</naam></label>"
                   "</labels>");
    }

    // Runs `check` on the folder `r`, with the test's own arguments added after the fixed ones.
    // The output file and the hold point stay empty, so standard output comes back through the
    // pipe and no signal is sent.
    TProgramRun Run(std::vector<std::string> args) const {
        TProgramStart start;
        start.args = {"check", "-q", "-r", dir_.PathOf("r")};
        start.args.insert(start.args.end(), args.begin(), args.end());
        // A path inside the temporary folder, so that the settings of whoever runs the tests do
        // not change the outcome.
        start.config = dir_.PathOf("config");
        return RunProgram(start);
    }

    // Passed by the tests themselves rather than by Run, since some cases need a run without a
    // catalogue.
    std::string Catalogue() const { return dir_.PathOf("cat.xml"); }

    TempDir dir_;
};

TEST_F(CheckCommandTest, JsonReadsBackAsTheFindings) {
    const TProgramRun run = Run({"-c", Catalogue(), "--format", "json"});
    // Checked first, because for a killed program `status` holds the signal's number and not an
    // exit status.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, cli::kFindings) << run.err;
    QJsonParseError error;
    // The whole of standard output is parsed, so any stray text before or after the JSON fails
    // here.
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject summary = json.object()["summary"].toObject();
    EXPECT_EQ(summary["text"].toString().toStdString(),
              "2 findings in 2 files: 1 error, 1 warning, 0 notes");
    // All the files looked at, the sound one included, while the "2 files" of the summary text are
    // those with findings.
    EXPECT_EQ(summary["files"].toInt(), 3);
    EXPECT_EQ(summary["checked"].toInt(), 3);
    EXPECT_TRUE(summary["completed"].toBool());
    EXPECT_TRUE(summary["catalogue"].toBool());
    const QJsonArray findings = json.object()["findings"].toArray();
    // Stops the test here on a wrong count, since the elements are then taken by index.
    ASSERT_EQ(findings.size(), 2);
    const QJsonObject unknown = findings[0].toObject();
    EXPECT_EQ(unknown["severity"].toString(), "error");
    EXPECT_EQ(unknown["kind"].toString(), "unknown label");
    EXPECT_EQ(unknown["label"].toString(), "Speach");
    EXPECT_EQ(unknown["file"].toString().toStdString(), dir_.PathOf("r/b_labels.xml"));
    EXPECT_EQ(unknown["entry"].toInt(), 1);
    EXPECT_EQ(unknown["line"].toInt(), 2);
    EXPECT_EQ(unknown["suggestion"].toString(), "speech");
    const QJsonObject overlap = findings[1].toObject();
    EXPECT_EQ(overlap["kind"].toString(), "overlap");
    EXPECT_EQ(overlap["entry"].toInt(), 2);
    // QJsonValue tells null from undefined, so this passes only if the key is present with the
    // value null; leaving the key out would fail.
    EXPECT_TRUE(overlap["suggestion"].isNull());
}

TEST_F(CheckCommandTest, TextAndTsvSayTheSame) {
    // No format is given, so this also pins text as the default. The comparison covers the
    // complete output, including the order of the findings and the closing summary.
    const TProgramRun text = Run({"-c", Catalogue()});
    EXPECT_EQ(text.out,
              dir_.PathOf("r/b_labels.xml") +
                  ":2: error: unknown label: \u201CSpeach\u201D is not in the catalogue; did you "
                  "mean \u201Cspeech\u201D?\n" +
                  dir_.PathOf("r/c_labels.xml") +
                  ":3: warning: overlap: Times overlap those of entry 1 (0 to 10) (label "
                  "\u201Cspeech\u201D)\n"
                  "2 findings in 2 files: 1 error, 1 warning, 0 notes\n");
    const TProgramRun tsv = Run({"-c", Catalogue(), "-f", "tsv"});
    EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')),
              "Severity\tKind\tLabel\tFile\tEntry\tLine\tDetail\tSuggestion");
    // The row is matched up to the tab after its line number; the wording of the detail is left to
    // the text form above.
    EXPECT_NE(
        tsv.out.find("error\tunknown label\tSpeach\t" + dir_.PathOf("r/b_labels.xml") + "\t1\t2\t"),
        std::string::npos);
}

// One run of the program: its extra arguments and what must come of it. `name` also becomes part
// of the test's name, so it has to be unique and made of letters, digits or underscores.
struct TStatusCase {
    const char* name;
    std::vector<std::string> args;  // "{C}" the catalogue
    int status;
    std::string err;  // the start of standard error
};

// GoogleTest finds this by argument type and shows the case by its name instead of as raw bytes.
void PrintTo(const TStatusCase& c, std::ostream* os) { *os << c.name; }

class CheckStatusTest : public CheckCommandTest,
                        public ::testing::WithParamInterface<TStatusCase> {};

TEST_P(CheckStatusTest, ExitsAsTheThresholdSays) {
    std::vector<std::string> args;
    // The catalogue's path is known only once the fixture has its folder, after the table of cases
    // was built, hence the placeholder.
    for (const std::string& arg : GetParam().args) args.push_back(arg == "{C}" ? Catalogue() : arg);
    const TProgramRun run = Run(args);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    // Compares only as many characters as the case gives, so an empty `err` accepts whatever was
    // written.
    EXPECT_EQ(run.err.substr(0, GetParam().err.size()), GetParam().err);
}

// The threshold cases without a catalogue have just the overlap to judge: by default a warning is
// too low and the status is kOk, while `warning` and the lower `note` both turn it into kFindings.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, CheckStatusTest,
    ::testing::Values(
        TStatusCase{"ErrorFoundByDefault", {"-c", "{C}"}, cli::kFindings, ""},
        // Without a catalogue only the overlap, a warning, is left.
        TStatusCase{"WarningBelowTheDefault", {}, cli::kOk, ""},
        TStatusCase{"WarningAtItsLevel", {"--fail-on", "warning"}, cli::kFindings, ""},
        TStatusCase{"WarningAboveNote", {"-F", "note"}, cli::kFindings, ""},
        TStatusCase{"UnknownFormat",
                    {"-f", "xml"},
                    cli::kUsage,
                    "gleanor-cli: --format takes text, tsv or json, not \"xml\"\nusage: "},
        TStatusCase{"UnknownLevel",
                    {"-F", "fatal"},
                    cli::kUsage,
                    "gleanor-cli: --fail-on takes error, warning or note, not \"fatal\""},
        TStatusCase{
            "MissingCatalogue", {"-c", "/no/such/catalogue.xml"}, cli::kFailed, "gleanor-cli: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gleanor::test
