// The command line: the same files as the window's actions, byte for byte; its exit statuses and
// messages; a clean stop on a signal; no display needed.

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "cli/Cli.h"
#include "core/LabelIndex.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "documents/InputFile.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

namespace fs = std::filesystem;

// One digit gives all four numbers: "4" makes start row and end row 4, start time 40 and end time
// 49. The text goes in unescaped, so a caller can pass character references such as &#13;&#10; and
// has to avoid bare markup.
std::string Entry(const std::string& naam, const std::string& rows, const std::string& tekst) {
    return "<mijnlabel startrij=\"" + rows + "\" eindrij=\"" + rows + "\" starttijd=\"" + rows +
           "0\" eindtijd=\"" + rows + "9\"><naam>" + naam + "</naam><tekst>" + tekst +
           "</tekst></mijnlabel>";
}

// Every file below a folder and its bytes, by relative path.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        // Folders themselves are not listed, so an empty subfolder makes no difference to a
        // comparison.
        if (item.is_regular_file()) {
            // Keys relative to the folder let two folders in different places compare equal when
            // their contents do.
            files[fs::relative(item.path(), folder).string()] = ReadFile(item.path().string());
        }
    }
    return files;
}

struct TRunResult {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // "Music", "MUSIC" and the "music" of the other file differ only in case, so a search for
        // "music" has three hits in two files. The third text holds a tab, a line break and
        // quotes, which would upset a tab-separated list if they were written as they are.
        work.Write("r/a_labels.xml",
                   "<mijnlabels>" + Entry("Music", "1", "la la") + Entry("speech", "2", "hi") +
                       Entry("MUSIC", "3", "two\tcells&#13;&#10;and \"lines\"") + "</mijnlabels>");
        // The name in capitals checks that labelled files are found whatever the case of their
        // names. "Wind" is in no catalogue, so the batch writes nothing for it.
        work.Write("r/sub/B_LABELS.XML", "<mijnlabels>" + Entry("music", "4", "b") +
                                             Entry("Wind", "5", "w") + "</mijnlabels>");
        // Lies in the folder but is no labelled file by its name, so the scan must not list it.
        work.Write("r/notes.xml", "<not/>");
        // "a b" occurs in no labelled file and holds a space: it covers a label without hits and a
        // label whose file name differs from its own.
        catalogue = work.Write("cat.xml",
                               "<labels><label><naam>music</naam></label><label><naam>speech"
                               "</naam></label><label><naam>a b</naam></label></labels>");
    }

    // Runs the command line in this process, with `adjust` setting its test hooks.
    TRunResult RunCli(const std::vector<std::string>& args,
                      const std::function<void(cli::TCliIo&)>& adjust = {}) {
        // Both streams are strings, so a test can compare every byte the command writes, and keep
        // results apart from messages.
        std::ostringstream out;
        std::ostringstream err;
        cli::TCliIo io{out, err, false, {}, {}};
        // The hooks have to be in place before the run, which does all its work within the one
        // call below.
        if (adjust) adjust(io);
        const int status = cli::RunCli(args, io);
        return {status, out.str(), err.str()};
    }

    // The window after scanning work/r and loading the catalogue.
    TformGleanor& Window() {
        TformGleanor& w = Start();
        dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
        ui.miSelectLabelsFiles->trigger();
        // The scan goes on after the menu action returns; the catalogue is opened only once it is
        // done, so callers get a window with both in place.
        WaitIdle();
        dialogs.Confirm(Kind::Open, Q(catalogue));
        ui.miOpenAvialable->trigger();
        return w;
    }

    // Path of the catalogue with "music", "speech" and "a b", written by SetUp.
    std::string catalogue;
};

TEST_F(CliTest, WritesWhatTheWindowWritesByteForByte) {
    // "Save results" after a search, in the window and from the command line.
    TformGleanor& w = Window();
    // Stands for a click on the first catalogue row, which makes "music" the search word for the
    // button below.
    emit ui.sgZoekResultaten->clicked(ui.sgZoekResultaten->model()->index(0, 3));
    ui.btZoekLabels->click();
    WaitIdle();
    const std::string byWindow = work.MakeDir("window-save");
    // The same file name as in the command below, because Files compares names as well as bytes.
    dialogs.Confirm(Kind::Save, Q(byWindow + "/chosen.xml"));
    ui.miSave->trigger();
    WaitIdle();
    const std::string byCli = work.MakeDir("cli-save");
    EXPECT_EQ(RunCli({"search", "--read", work.PathOf("r"), "--label", "music", "--save",
                      byCli + "/chosen.xml"})
                  .status,
              cli::kOk);
    EXPECT_EQ(Files(byCli), Files(byWindow));
    // Two empty folders would compare equal too; the count shows that both really hold the saved
    // pair.
    EXPECT_EQ(Files(byCli).size(), 2u);

    // The hits on standard output are the grid's cells, in the text file's form.
    const TRunResult listed = RunCli({"search", "--read", work.PathOf("r"), "--label", "music"});
    std::string grid =
        "#\tFilename\tLabel\tStart row\tEnd row\tStart time\tEnd time\tResulting text\n";
    const TResultsGrid& results = w.Session().Results();
    // Two hits from a_labels.xml and one from sub/B_LABELS.XML.
    ASSERT_EQ(results.RowCount(), 3u);
    for (std::size_t r = 0; r < results.RowCount(); ++r) {
        for (std::size_t c = 0; c < results.ColCount(); ++c) {
            // The grid holds the text as read; TextFileCell gives it the form of the text file.
            // Without it the third entry's tab and line break would not match what the command
            // prints.
            grid += (c ? "\t" : "") + TextFileCell(results.CellText(c, r));
        }
        grid += "\n";
    }
    EXPECT_EQ(listed.status, cli::kOk);
    EXPECT_EQ(listed.out, grid);

    // "Do All labels" and the batch command write the same folder.
    const std::string windowOut = work.MakeDir("window-out");
    dialogs.Confirm(Kind::Folder, Q(windowOut));
    ui.btOpenSchrijfDir->click();
    // With this box ticked the same search button writes the results of every catalogue label to
    // the folder just chosen, instead of filling the grid for one.
    ui.cbDoAll->setChecked(true);
    ui.btZoekLabels->click();
    WaitIdle();
    const std::string cliOut = work.MakeDir("cli-out");
    const TRunResult batch =
        RunCli({"batch", "--read", work.PathOf("r"), "--catalogue", catalogue, "--write", cliOut});
    EXPECT_EQ(batch.status, cli::kOk) << batch.err;
    EXPECT_EQ(Files(cliOut), Files(windowOut));
    // Three catalogue labels with two files each; "a b" gets its pair although it has no hits.
    EXPECT_EQ(Files(cliOut).size(), 6u);
    std::string written;
    for (const char* label : {"music", "speech", "a_b"}) {
        // The batch prints what it wrote in the order of the catalogue, for each label the .csv
        // before the .xml, and with the space in "a b" turned into an underscore.
        written +=
            cliOut + "/Results_" + label + ".csv\n" + cliOut + "/Results_" + label + ".xml\n";
    }
    EXPECT_EQ(batch.out, written);

    // The scan lists what "Labeled files" shows.
    const TRunResult scan = RunCli({"scan", work.PathOf("r")});
    std::string found;
    // The order counts as well: the scan must print the files in the sequence the window holds
    // them.
    for (const std::string& path : w.Session().Found()->Items()) found += path + "\n";
    EXPECT_EQ(scan.out, found);
}

struct FailureCase {
    const char* name;
    // "{R}" is work/r, "{C}" a catalogue, "{W}" a write folder, "{S}" a broken settings file,
    // "{U}" a settings file whose `use` is no Boolean, "{T}" a folder with a clock time, "{P}" a
    // settings file whose folders and catalogue are missing or the root
    std::vector<std::string> args;
    // In the table, 2 stands for a command line that is wrong in itself and 1 for a sound one
    // whose work failed.
    int status;
    std::string err;  // what standard error begins with, expanded as the arguments are
};

// GoogleTest calls this to show the parameter; without it a failing case would be printed as raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CliFailureTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, ExitsWithTheStatusAndSaysWhyAndWhere) {
    // Added to work/r, this makes any full read of that folder fail. Cases that must get past the
    // labelled files therefore read {R}/sub, and those with {R} that expect another message show
    // that their fault is found before the files are read.
    work.Write("r/c_labels.xml", "<mijnlabels><mijnlabel></mijnlabels>");
    work.Write("bad-cat.xml", "<labels><label><naam>x/y</naam></label></labels>");
    work.Write("bad-settings.xml", "<invoer><titel>x</invoer>");
    work.Write("use-settings.xml", "<invoer><files use=\"yes\"/></invoer>");
    // The first entry is sound and the second has clock times. Both match the search, so the
    // failure comes only when the times must be written as whole numbers, and the message names
    // start row 4.
    work.Write("clock/t_labels.xml", "<mijnlabels>" + Entry("music", "1", "a") +
                                         "<mijnlabel startrij=\"4\" eindrij=\"5\" "
                                         "starttijd=\"00:00:04\" eindtijd=\"00:00:09\"><naam>"
                                         "music</naam></mijnlabel></mijnlabels>");
    // No write folder is given here, which the program takes as the file system's root; that is
    // the fault two of the names in the table speak of. The read folder and the catalogue are
    // named but do not exist.
    work.Write("p-settings.xml", "<invoer><leesdir>" + work.PathOf("r/gone") +
                                     "</leesdir><files use=\"false\"><fn_availablelabels>" +
                                     work.PathOf("r/none.xml") +
                                     "</fn_availablelabels></files></invoer>");
    const std::string out = work.MakeDir("out");
    const auto expand = [&](std::string text) {
        for (const auto& [from, to] :
             std::map<std::string, std::string>{{"R", work.PathOf("r")},
                                                {"C", work.PathOf("bad-cat.xml")},
                                                {"W", out},
                                                {"S", work.PathOf("bad-settings.xml")},
                                                {"U", work.PathOf("use-settings.xml")},
                                                {"T", work.PathOf("clock")},
                                                {"P", work.PathOf("p-settings.xml")}}) {
            // The 2 counts the braces: "{R}" is three characters for a key of one. Each search
            // begins at the start of the text again, so the loop ends only because no path put in
            // contains its own placeholder.
            for (std::size_t at; (at = text.find("{" + from + "}")) != std::string::npos;) {
                text.replace(at, from.size() + 2, to);
            }
        }
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) args.push_back(expand(arg));

    const TRunResult result = RunCli(args);
    EXPECT_EQ(result.status, GetParam().status);
    // The expected text goes through the same replacement as the arguments, since the paths in the
    // messages differ from run to run.
    const std::string err = expand(GetParam().err);
    // Only the beginning is compared, so that a case such as NoCommand need not repeat the whole
    // usage text; the full output is shown on failure.
    EXPECT_EQ(result.err.substr(0, err.size()), err) << result.err;
    // A failed command leaves no file behind, also when it fails late: TimeThatCannotBeExported
    // has its hits before it finds the time it cannot write.
    EXPECT_TRUE(Files(out).empty());
}

// Each case becomes a test of its own, named by the last argument, so names must be unique and
// hold letters and digits only. Paths that come from a settings file are reported as the program
// uses them: "{R}/gone" in the file appears as "{R}/gone/", with the delimiter appended.
INSTANTIATE_TEST_SUITE_P(
    Table, CliFailureTest,
    ::testing::Values(
        FailureCase{"NoCommand", {}, 2, "gleanor-cli: no command given\nusage: gleanor-cli"},
        FailureCase{"UnknownCommand", {"find"}, 2, "gleanor-cli: unknown command \"find\"\n"},
        FailureCase{"UnknownOption",
                    {"scan", "{R}", "--write", "x"},
                    2,
                    "gleanor-cli: unknown option \"--write\" for scan\n"},
        FailureCase{"SearchWithoutLabel",
                    {"search", "--read", "{R}"},
                    2,
                    "gleanor-cli: search needs --label NAME, --glob PATTERN or --regex PATTERN\n"},
        FailureCase{"OptionWithoutValue",
                    {"batch", "--write"},
                    2,
                    "gleanor-cli: option --write needs a value\n"},
        FailureCase{"MissingFolder",
                    {"scan", "{R}/missing"},
                    1,
                    "gleanor-cli: No such folder.\n{R}/missing\n"},
        FailureCase{"BrokenLabelledFile",
                    {"search", "--read", "{R}", "--label", "music"},
                    1,
                    "gleanor-cli: Start-end tags mismatch\r\nLine: 1\r\n"
                    "<mijnlabels><mijnlabel></mijnlabels>.\n{R}/c_labels.xml\n"},
        FailureCase{"TimeThatCannotBeExported",
                    {"search", "--read", "{T}", "--label", "music", "--save", "{W}/m.xml"},
                    1,
                    "gleanor-cli: '00:00:04' is not a valid integer value for Int64 type.\n"
                    "{T}/t_labels.xml\nStart row: 4\n"},
        FailureCase{"LabelThatCannotBeSaved",
                    {"batch", "--read", "{R}/sub", "--catalogue", "{C}", "--write", "{W}"},
                    1,
                    "gleanor-cli: Cannot save the results of label \"x/y\": a label name "
                    "holding \"/\" or \"\\\" would place its files outside the write directory.\n"},
        // A settings file named must be there and be read; the message names it.
        FailureCase{"SettingsFileMissing",
                    {"search", "--read", "{R}", "--label", "music", "--settings", "{R}/none.xml"},
                    1,
                    "gleanor-cli: No such settings file.\n{R}/none.xml\n"},
        FailureCase{"SettingsFileIsAFolder",
                    {"batch", "--read", "{R}", "--settings", "{R}"},
                    1,
                    "gleanor-cli: The settings file named is a folder.\n{R}\n"},
        FailureCase{"SettingsFileNotWellFormed",
                    {"search", "--label", "music", "--settings", "{S}"},
                    1,
                    "gleanor-cli: Start-end tags mismatch\r\nLine: 1\r\n"
                    "<invoer><titel>x</invoer>.\n{S}\n"},
        FailureCase{"SettingsFileUnreadableValue",
                    {"search", "--label", "music", "--settings", "{U}"},
                    1,
                    "gleanor-cli: Could not convert variant of type (OleStr) into type (Boolean)"
                    "\n{U}\n"},
        // Messages for the command line: what to give, and where a folder not given came from.
        FailureCase{"ReadDirectoryOfTheSettingsMissing",
                    {"search", "--label", "music", "--settings", "{P}"},
                    1,
                    "gleanor-cli: No such folder: the read directory of {P}; give --read DIR.\n"
                    "{R}/gone/\n"},
        FailureCase{"CatalogueOfTheSettingsMissing",
                    {"batch", "--read", "{R}", "--write", "{W}", "--settings", "{P}"},
                    1,
                    "gleanor-cli: No such file: the label catalogue of {P}; give --catalogue "
                    "FILE.\n{R}/none.xml\n"},
        FailureCase{"WriteDirectoryOfTheSettingsIsTheRoot",
                    {"batch", "--read", "{R}/sub", "--catalogue", "{C}", "--settings", "{P}"},
                    1,
                    "gleanor-cli: Give --write DIR: the write directory of {P} is the file "
                    "system's root, where the results of all labels are not written.\n"},
        FailureCase{"WriteIntoTheRoot",
                    {"batch", "--read", "{R}/sub", "--catalogue", "{C}", "--write", "/"},
                    1,
                    "gleanor-cli: Give another --write DIR: the results of all labels are not "
                    "written into the file system's root.\n"},
        FailureCase{"WriteDirectoryMissing",
                    {"batch", "--read", "{R}/sub", "--catalogue", "{C}", "--write", "{W}/none"},
                    1,
                    "gleanor-cli: No such folder.\n{W}/none\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal stops the work as Cancel does: only whole pairs of the labels before, no temporary
// file, and the status that tells which signal.
TEST_F(CliTest, ASignalStopsTheBatchCleanly) {
    // `at` is the number the hook is called with when the signal is raised: a label if beforeLabel
    // is set, else a labelled file. `files` is how many files must be left, two for each finished
    // label.
    struct Case {
        int signal;
        bool beforeLabel;
        std::size_t at;
        int status;
        std::size_t files;
    };
    // Labels are counted from 1. A stop while the files are read leaves nothing, as no label has
    // been written yet; one before label 2 leaves the pair of label 1, so 2 files; one before
    // label 3 leaves two pairs, so 4.
    for (const Case c :
         {Case{SIGINT, false, 1, cli::kInterrupted, 0}, Case{SIGTERM, true, 2, cli::kTerminated, 2},
          Case{SIGINT, true, 3, cli::kInterrupted, 4}}) {
        SCOPED_TRACE(c.at);
        const std::string out =
            work.MakeDir("signal-" + std::to_string(c.signal) + "-" + std::to_string(c.at));
        const TRunResult result =
            RunCli({"batch", "--read", work.PathOf("r"), "--catalogue", catalogue, "--write", out},
                   [&](cli::TCliIo& io) {
                       if (c.beforeLabel) {
                           io.labelHook = [&](std::size_t label) {
                               // std::raise returns only after the signal has been handled, so the
                               // stop is already asked for when the hook ends. The command must
                               // have its own handler in place by then, or the signal would end
                               // the test program.
                               if (label == c.at) std::raise(c.signal);
                           };
                       } else {
                           io.stepHook = [&](std::size_t file, const TWork&) {
                               if (file == c.at) std::raise(c.signal);
                           };
                       }
                   });
        EXPECT_EQ(result.status, c.status);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Files(out)) names.push_back(name);
        // The count covers every file in the folder, so a temporary file left behind would fail it
        // too.
        EXPECT_EQ(names.size(), c.files) << ::testing::PrintToString(names);
        for (const auto& [name, bytes] : Files(out)) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
                // The root's closing tag comes last, so finding it shows that the file was written
                // to its end.
                EXPECT_NE(bytes.find("</zoek>"), std::string::npos) << name;
            }
        }
        std::size_t listed = 0;
        for (const char ch : result.out) listed += ch == '\n';
        // One line for each file: the list names the finished files also after a stop, and no
        // label that was not written.
        EXPECT_EQ(listed, c.files);
    }
}

// A signal while a large file is read stops the work within a step of the reading, with the
// status that tells which signal: the file is not read to its end first.
TEST_F(CliTest, ASignalStopsTheLoadOfALargeFile) {
    const std::string big = work.MakeDir("big");
    // Extends the file with zero bytes to 64 MiB (64 << 20), large enough to be read in many steps
    // without the test having to write that much.
    ASSERT_EQ(::truncate(work.Write("big/huge_labels.xml", "<mijnlabels>").c_str(), 64 << 20), 0);
    std::size_t steps = 0;
    xml::internal::onReadStep = [&](std::size_t) {
        // Raised at the second step, so the reading is under way and far from its end.
        if (++steps == 2) std::raise(SIGTERM);
    };
    const TRunResult result = RunCli({"search", "--read", big, "--label", "music"});
    // The hook is shared by the whole test program and refers to the local `steps`, so it is
    // removed before any check below can fail and leave the test.
    xml::internal::onReadStep = nullptr;
    EXPECT_EQ(result.status, cli::kTerminated);
    // No third step began after the signal.
    EXPECT_EQ(steps, 2u);
    // A stop is no error: nothing is said of the file, although its zero bytes are no valid XML
    // either.
    EXPECT_EQ(result.err, "");
}

// With --skip-unreadable a file that cannot be read is passed over, listed on standard error, and
// the exit status says so; without it, the first such file stops the work.
TEST_F(CliTest, SkipUnreadableGoesOnAndExitsWithFour) {
    const std::vector<std::string> search = {"search", "--read", work.PathOf("r"), "--label",
                                             "music"};
    // Run before the bad file is written, to have the sound output to compare with.
    const TRunResult before = RunCli(search);
    ASSERT_EQ(before.status, cli::kOk);
    work.Write("r/aa_labels.xml", "<mijnlabels><mijnlabel>");
    // The message takes one line for each file: the line breaks that the error has elsewhere are
    // turned into "; ".
    const std::string report =
        "gleanor-cli: 1 labelled files could not be read and were skipped:\n" +
        work.PathOf("r/aa_labels.xml") +
        ": Start-end tags mismatch; Line: 1; <mijnlabels><mijnlabel>\n";
    EXPECT_EQ(RunCli(search).status, cli::kFailed);

    std::vector<std::string> skipping = search;
    skipping.push_back("--skip-unreadable");
    const TRunResult listed = RunCli(skipping);
    EXPECT_EQ(listed.status, cli::kSkipped);
    EXPECT_EQ(listed.err, report);
    // The rows are those of the files before the bad one came; only their numbers moved.
    std::string renumbered = before.out;
    // The first column is the number of the file, not of the hit. aa_labels.xml comes second and
    // takes number 2 although it gives no rows, so the hit from sub/B_LABELS.XML moves from 2 to
    // 3, while those of a_labels.xml stay at 1.
    for (std::size_t at = 0; (at = renumbered.find("\n2\t", at)) != std::string::npos; ++at) {
        renumbered.replace(at, 3, "\n3\t");
    }
    EXPECT_EQ(listed.out, renumbered);

    const std::string out = work.MakeDir("skip-out");
    const TRunResult batch = RunCli({"batch", "--read", work.PathOf("r"), "--catalogue", catalogue,
                                     "--write", out, "--skip-unreadable"});
    EXPECT_EQ(batch.status, cli::kSkipped);
    EXPECT_EQ(batch.err, report);
    // The skipped file costs no label its results: all three pairs are there.
    EXPECT_EQ(Files(out).size(), 6u);
}

// A search keeps the read folder's label index and gives from it what it gives without;
// --no-index neither uses nor writes it, and "index --drop" removes it.
TEST_F(CliTest, TheLabelIndexIsKeptSkippedAndDropped) {
    const std::string folder = work.PathOf("r");
    const std::string index = IndexFileOf(folder);
    // Starts the test without an index, whatever an earlier run has left.
    RunCli({"index", "--read", folder, "--drop"});
    ASSERT_FALSE(fs::exists(index));
    const std::vector<std::string> search = {"search", "--read", folder, "--label", "music"};
    std::vector<std::string> noIndex = search;
    noIndex.push_back("--no-index");
    // The answer without an index, against which the indexed searches are measured.
    const TRunResult fresh = RunCli(noIndex);
    ASSERT_EQ(fresh.status, cli::kOk);
    EXPECT_FALSE(fs::exists(index));
    // The first search with the index allowed finds none and has to make it; its output must not
    // show the difference.
    const TRunResult first = RunCli(search);
    EXPECT_EQ(first.out, fresh.out);
    EXPECT_TRUE(fs::exists(index));
    // The file changes after the index was made, so what the index holds of it is out of date. The
    // next search has to notice this and read the file again.
    work.Write("r/sub/B_LABELS.XML", "<mijnlabels>" + Entry("MUSIC", "7", "new") + "</mijnlabels>");
    EXPECT_EQ(RunCli(search).out, RunCli(noIndex).out);
    // Without this check the comparison above would also pass if both searches still gave the old
    // rows.
    EXPECT_NE(RunCli(search).out, fresh.out);
    EXPECT_EQ(RunCli({"index", "--read", folder, "--drop"}).status, cli::kOk);
    EXPECT_FALSE(fs::exists(index));
    // Dropping an index that is not there is no failure.
    EXPECT_EQ(RunCli({"index", "--read", folder, "--drop"}).status, cli::kOk);
}

// A list that cannot be written to standard output is a failure, said as such, also for the
// batch, whose files are written but whose list of them is lost.
TEST_F(CliTest, StandardOutputThatTakesNothingIsAFailure) {
    // Used only by the batch, the last of the three commands.
    const std::string out = work.MakeDir("full-out");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan", work.PathOf("r")},
          {"search", "--read", work.PathOf("r"), "--label", "music"},
          {"batch", "--read", work.PathOf("r"), "--catalogue", catalogue, "--write", out}}) {
        SCOPED_TRACE(args.front());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program started here is a process of its own; this points it at the test's
        // configuration folder instead of the user's.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(config.Path()));
        QProcess process;
        process.setProcessEnvironment(environment);
        // On Linux each write to this device fails with "No space left on device", as on a full
        // disk. RunCli's string streams cannot show that, so the real program is run.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        QStringList arguments;
        for (const std::string& arg : args) arguments << Q(arg);
        process.start(QStringLiteral(GLEANOR_CLI_PATH), arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "gleanor-cli: cannot write to standard output: No space left on device\n");
    }
    // The batch had written all its files before the list of them failed, and they stay.
    EXPECT_EQ(Files(out).size(), 6u);
}

// The program itself: no display, no window system loaded.
TEST_F(CliTest, RunsWithoutADisplay) {
    // The rest of the environment is kept, since the program may need it to start; only what could
    // lead it to a display is taken out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(config.Path()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(GLEANOR_CLI_PATH), {QStringLiteral("scan"), Q(work.PathOf("r"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    // The exit code means nothing after a crash, so the way the process ended is checked first.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Only the two labelled files, notes.xml not among them, and the folder's own file before that
    // of the subfolder.
    EXPECT_EQ(process.readAllStandardOutput().toStdString(),
              work.PathOf("r/a_labels.xml") + "\n" + work.PathOf("r/sub/B_LABELS.XML") + "\n");
    // A scan must not create a settings file where there was none.
    EXPECT_FALSE(FileExists(config.Path() + "/Gleanor/gleanorsetting.xml"));

    QProcess libraries;
    // ldd also lists the libraries that come in through others, so a window library pulled in
    // indirectly is found as well.
    libraries.start(QStringLiteral("ldd"), {QStringLiteral(GLEANOR_CLI_PATH)});
    ASSERT_TRUE(libraries.waitForFinished(30000));
    const std::string linked = libraries.readAllStandardOutput().toStdString();
    // Shows that ldd gave a usable list; on empty output the two checks below would pass without
    // proving a thing.
    EXPECT_NE(linked.find("libQt6Core"), std::string::npos) << linked;
    EXPECT_EQ(linked.find("libQt6Gui"), std::string::npos) << linked;
    EXPECT_EQ(linked.find("libQt6Widgets"), std::string::npos) << linked;
}

}  // namespace
}  // namespace gleanor::test
