// Saving the results grid: golden document and text file, every cell read back, and what stays
// when a step fails.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ErrorBoxText.h"
#include "core/LabelledFiles.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "support/ResultsReaders.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::DataPath;
using test::ReadFile;
using test::ResultsGrid;
using test::TempDir;

const std::string& kDatum = test::kResultsDatum;
// The cells of a row are "#", path, label, start row, end row, start time, end time and text, at
// indices 0 to 7. The tests below address them by these numbers.
const std::vector<std::vector<std::string>>& kRows = test::kResultsRows;

// Copies the log into a vector, so that one comparison covers the lines, their number and their
// order.
std::vector<std::string> Lines(const TLines& log) { return log.Items(); }

TEST(SaveResultsTest, WritesTheDocumentAndTheTextFileOfTheGrid) {
    struct Case {
        const char* folder;
        std::vector<std::vector<std::string>> rows;
    };
    // The second case has no rows: a search without hits still gets a document and a text file
    // with their headings.
    const Case cases[] = {{"export_rows", kRows}, {"export_empty", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        const std::string fnSave = dir.PathOf("Results_Music.xml");
        // A value that no save produces, so the check further down proves that the call replaced
        // it.
        std::string fnExcel = "before";
        TLines log;
        log.Add("earlier line");

        SaveResults(fnSave, "Music", ResultsGrid(c.rows), kDatum, fnExcel, log);

        const std::string golden = DataPath(std::string(c.folder) + "/");
        EXPECT_EQ(ReadFile(fnSave), ReadFile(golden + "expected.xml"));
        EXPECT_EQ(ReadFile(dir.PathOf("Results_Music.csv")), ReadFile(golden + "expected.csv"));
        EXPECT_EQ(fnExcel, dir.PathOf("Results_Music.csv"));
        // The save adds one line, the path of the text file, after what the log already held.
        EXPECT_EQ(Lines(log), (std::vector<std::string>{"earlier line", fnExcel}));
    }
}

TEST(SaveResultsTest, ATextFileOfSeveralMegabytesHoldsEveryRowInOrder) {
    // The golden rows repeated: the file is written in blocks, and must read as one text.
    constexpr int kRepeats = 20000;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < kRepeats; ++i) rows.insert(rows.end(), kRows.begin(), kRows.end());
    const std::string golden = ReadFile(DataPath("export_rows/expected.csv"));
    // Steps over the title, the empty line and the column names, adding 2 each time to pass the
    // line break. What follows headerEnd is the rows alone.
    std::size_t headerEnd = 0;
    for (int line = 0; line < 3; ++line) headerEnd = golden.find("\r\n", headerEnd) + 2;
    std::string expected = golden.substr(0, headerEnd);
    // The heading is taken once and the rows 20000 times. Joining them like this relies on the
    // golden text closing its last row with a line break.
    for (int i = 0; i < kRepeats; ++i) expected += golden.substr(headerEnd);
    // Guards the test itself: should the golden rows shrink, the text could become too small to be
    // written in several blocks.
    ASSERT_GT(expected.size(), 2u * 1024 * 1024);

    TempDir dir;
    std::string fnExcel;
    TLines log;
    SaveResults(dir.PathOf("Results_Music.xml"), "Music", ResultsGrid(rows), kDatum, fnExcel, log);
    // Compared inside EXPECT_TRUE so that a difference does not print megabytes of text.
    EXPECT_TRUE(ReadFile(fnExcel) == expected);
}

// The second save has no rows and so is the shorter one. A file overwritten in place without being
// cut would still show the tail of the first.
TEST(SaveResultsTest, SavingAgainReplacesBothFilesWhole) {
    TempDir dir;
    const std::string fnSave = dir.PathOf("Results_Music.xml");
    std::string fnExcel;
    TLines log;
    SaveResults(fnSave, "Music", ResultsGrid(kRows), kDatum, fnExcel, log);
    SaveResults(fnSave, "Music", ResultsGrid({}), kDatum, fnExcel, log);

    EXPECT_EQ(ReadFile(fnSave), ReadFile(DataPath("export_empty/expected.xml")));
    EXPECT_EQ(ReadFile(fnExcel), ReadFile(DataPath("export_empty/expected.csv")));
    EXPECT_EQ(Lines(log), (std::vector<std::string>{fnExcel, fnExcel}));
}

TEST(SaveResultsTest, ACellThatIsNoNumeralWritesNeitherFile) {
    struct Case {
        std::size_t col;
        std::string text;
        std::string message;
    };
    // Columns 3 and 4 are converted as Integer, 5 and 6 as Int64. That is why 2147483648, one
    // above the 32-bit maximum, is an error in column 4. The last case has a text too long to be
    // quoted whole.
    const Case cases[] = {
        {5, "00:00:01", "'00:00:01' is not a valid integer value for Int64 type"},
        {6, "", "'' is not a valid integer value for Int64 type"},
        {5, "1500 ", "'1500 ' is not a valid integer value for Int64 type"},
        {6, "12.5", "'12.5' is not a valid integer value for Int64 type"},
        {3, "", "'' is not a valid integer value for Integer type"},
        {4, "2147483648", "'2147483648' is not a valid integer value for Integer type"},
        {6, std::string(10u * 1024 * 1024, '9'),
         "'" + std::string(200, '9') +
             "\xE2\x80\xA6 (10485760 characters)' is not a valid integer value for Int64 type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.col) + ": '" + c.text.substr(0, 20) + "'");
        TempDir dir;
        // Files of an earlier save stay as they were.
        const std::string fnSave = dir.Write("Results_Music.xml", "old document");
        const std::string csv = dir.Write("Results_Music.csv", "old text");
        auto rows = kRows;
        // The bad cell is in the third row, after two rows that convert. A save that wrote while
        // converting would already have touched the old files by then.
        rows[2][c.col] = c.text;
        std::string fnExcel = "before";
        TLines log;

        try {
            SaveResults(fnSave, "Music", ResultsGrid(rows), kDatum, fnExcel, log);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            // The row is named by its labelled file and start row, as the grid shows them.
            EXPECT_EQ(e.file(), rows[2][1]);
            // When column 3 is the emptied cell, the start row shown is empty too, and the place
            // reads "Start row: " with nothing behind it.
            EXPECT_EQ(e.where(), "Start row: " + rows[2][3].substr(0, 20));
        }
        EXPECT_EQ(ReadFile(fnSave), "old document");
        EXPECT_EQ(ReadFile(csv), "old text");
        // The conversion fails before the path of the text file is handed back, so the caller's
        // string and the log keep their contents.
        EXPECT_EQ(fnExcel, "before");
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST(SaveResultsTest, AMissingFolderFailsTheDocumentAndWritesNoTextFile) {
    TempDir dir;
    const std::string fnSave = dir.PathOf("missing/Results_Music.xml");
    std::string fnExcel = "before";
    TLines log;

    try {
        SaveResults(fnSave, "Music", ResultsGrid(kRows), kDatum, fnExcel, log);
        ADD_FAILURE() << "no error";
    } catch (const XmlSaveError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot save \"" + fnSave + "\": " + std::strerror(ENOENT));
    }
    // The save does not create a folder that is absent; the error carries the system's reason
    // instead.
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("missing")));
    // The document fails first, so the caller is not given a path for a text file. Compare the
    // test where the text file itself fails: there the path is set.
    EXPECT_EQ(fnExcel, "before");
    EXPECT_EQ(log.Count(), 0u);
}

// Long paths are named in a few hundred characters: where they start, "…", the file's name and
// the length. A label name of a megabyte makes a path no system accepts; a deep folder makes a
// long one that a folder at the text file's place refuses.
TEST(SaveResultsTest, LongPathsAreCutInTheMessages) {
    TempDir dir;
    std::string deep = dir.Path();
    // Fifteen levels of 201 characters add 3015 to the path. Each single name stays short enough
    // for a file system to accept.
    for (int level = 0; level < 15; ++level) deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    // A folder with the name of the text file makes its creation fail, whatever rights the test
    // runs with.
    std::filesystem::create_directory(deep + "/Results_Music.csv");
    struct Case {
        const char* name;
        std::string fnSave;
        std::string start;
        std::string end;
    };
    // In the first case only the leading digits of the length are expected, because the temporary
    // folder adds a varying number of characters to the 1048588 of the name. In the second the
    // length is exact: "/Results_Music.csv" adds 18 to the folder.
    const Case cases[] = {
        {"the document", dir.PathOf("Results_" + std::string(1u << 20, 'n') + ".xml"),
         "Cannot save \"" + dir.Path(), "nnn.xml (1048"},
        {"the text file", deep + "/Results_Music.xml", "Cannot create file \"" + dir.Path(),
         "ddd/Results_Music.csv (" + std::to_string(deep.size() + 18) + " characters)\". "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string fnExcel;
        TLines log;
        try {
            SaveResults(c.fnSave, "Music", ResultsGrid(kRows), kDatum, fnExcel, log);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_LT(message.size(), 300u) << message.substr(0, 300);
            // rfind with position 0 tests whether the message starts with the text. Only 60
            // characters are compared, as the message may cut a long temporary folder.
            EXPECT_EQ(message.rfind(c.start.substr(0, 60), 0), 0u) << message.substr(0, 300);
            EXPECT_NE(message.find("\xE2\x80\xA6"), std::string::npos);
            EXPECT_NE(message.find(c.end), std::string::npos) << message.substr(0, 300);
        }
    }
}

// The document could be written here, yet the old one must survive: a save whose text file cannot
// be created replaces neither.
TEST(SaveResultsTest, ATextFileThatCannotBeCreatedLeavesBothOldFiles) {
    TempDir dir;
    const std::string fnSave = dir.Write("Results_Music.xml", "old document");
    const std::string csv = dir.MakeDir("Results_Music.csv");
    std::string fnExcel = "before";
    TLines log;

    try {
        SaveResults(fnSave, "Music", ResultsGrid(kRows), kDatum, fnExcel, log);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + csv + "\". " + std::strerror(EISDIR));
    }
    EXPECT_EQ(ReadFile(fnSave), "old document");
    EXPECT_TRUE(std::filesystem::is_directory(csv));
    // The path is handed back before the file is created, so it is set despite the failure. The
    // log stays empty because a line is added only for a save that succeeded.
    EXPECT_EQ(fnExcel, csv);
    EXPECT_EQ(log.Count(), 0u);
}

// Cells of every awkward kind, one row each, with numbers that convert.
std::vector<std::vector<std::string>> AwkwardRows() {
    // Chosen to strain both formats: separators, line breaks and quotes for the text file, markup
    // and control characters for the document, and invalid UTF-8 for both.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "tab\there",
        "CR LF\r\nLF\nCR\r",
        "\r",
        "\"",
        "\"quoted\"",
        "say \"hi\"\tthen\r\nleave",
        "a & <b> ]]> 'c'",
        std::string("nul\0inside", 11),
        "\x01\x02\x1B\x7F",
        "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD",
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5",
        "bad \xFF \xC3 \xE2\x82 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF end\xE2",
        " leading and trailing blanks ",
        "\xEF\xBB\xBF"
        "byte-order mark first",
    };
    std::vector<std::vector<std::string>> rows;
    int i = 0;
    for (const std::string& text : texts) {
        // Each text serves once inside a longer path and once as the whole path, so the 16 texts
        // give 32 rows, among them one with an empty path.
        for (const std::string& path : {"/data/" + text + "_labels.xml", text}) {
            ++i;
            // The end time is written as " +1", " +2" and so on, a form that converts but is not
            // how the number is printed. The document must then hold the plain number.
            rows.push_back({std::to_string(i), path, text, std::to_string(i), std::to_string(-i),
                            std::to_string(1000LL * i), " +" + std::to_string(i), text});
        }
    }
    return rows;
}

// Rows in runs of one labelled file, as a search gives them: paths of one length next to each
// other, two invalid ones that show alike, and a path coming back after another.
void AppendRuns(std::vector<std::vector<std::string>>& rows) {
    // All these paths have the same length, so a new file cannot be told from the last one by
    // length. The bytes FF and FE are both invalid and look the same when shown, though the paths
    // differ. The literals are split because the digit after the escape would otherwise be read as
    // part of it.
    const std::string paths[] = {
        "/d/\xFF"
        "1_labels.xml",
        "/d/\xFF"
        "1_labels.xml",
        "/d/\xFE"
        "1_labels.xml",
        "/d/\xFF"
        "2_labels.xml",
        "/d/\xFF"
        "2_labels.xml",
        "/d/x1_labels.xml",
        "/d/x2_labels.xml",
        "/d/\xFF"
        "1_labels.xml"};
    for (const std::string& path : paths) {
        // The number continues from the rows already present, so the end time of row i stays i +
        // 1, which the check of the document counts on.
        const std::string n = std::to_string(rows.size() + 1);
        rows.push_back({n, path, "w", n, n, n, n, "t" + n});
    }
}

TEST(SaveResultsTest, BothFilesGiveBackTheGrid) {
    auto rows = AwkwardRows();
    AppendRuns(rows);
    // The search word goes into both files as well, so the second one carries a tab, line breaks,
    // a quote, a control character and an invalid byte.
    for (const std::string word : {std::string("Music"), std::string("tab\tCR\rLF\n\"\x01\xFF")}) {
        SCOPED_TRACE(::testing::PrintToString(word));
        TempDir dir;
        const std::string fnSave = dir.PathOf("Results.xml");
        std::string fnExcel;
        TLines log;
        SaveResults(fnSave, word, ResultsGrid(rows), kDatum, fnExcel, log);

        // The document: well-formed, each text as written but for what XML cannot carry.
        const test::ReadResults document = test::ReadResultsDocument(ReadFile(fnSave));
        EXPECT_EQ(document.datum, kDatum);
        EXPECT_EQ(document.found, std::to_string(rows.size()));
        EXPECT_EQ(document.naam, test::WellFormedText(word));
        ASSERT_EQ(document.hits.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const test::ReadHit& hit = document.hits[i];
            EXPECT_EQ(hit.startrij, rows[i][3]);
            EXPECT_EQ(hit.eindrij, rows[i][4]);
            EXPECT_EQ(hit.starttijd, rows[i][5]);
            // Awkward rows hold " +1" and the like here, so the expected value is the converted
            // number and not the cell's text.
            EXPECT_EQ(hit.eindtijd, std::to_string(i + 1));
            // The order matters: the path is first turned into what the window shows, and only
            // then reduced to what XML can carry.
            EXPECT_EQ(hit.filenaam, test::WellFormedText(DisplayText(rows[i][1])));
            EXPECT_EQ(hit.tekst, test::WellFormedText(rows[i][7]));
        }

        // The text file: every cell as it stands, the path as the window shows it.
        std::vector<std::vector<std::string>> expected = {
            {"Resultaat van zoeken in de gelabelde files op: " + word},
            {""},
            {"Start row", "End row", "Text", "Filename"}};
        for (const auto& row : rows) {
            // Four of the eight cells are written, the text before the path. The row numbers are
            // compared as the grid's own text.
            expected.push_back({row[3], row[4], row[7], DisplayText(row[1])});
        }
        EXPECT_EQ(test::ReadTextFile(ReadFile(fnExcel)), expected);
    }
}
TEST(SaveResultsTest, ARelativePathIsNamedInFullWhenTheTextFileFails) {
    TempDir dir;
    dir.MakeDir("out/r.csv");
    // The current folder belongs to the whole process, so it is remembered here and put back
    // before the check, or later tests would run in a deleted folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::string fnExcel;
    TLines log;
    // Stays empty if nothing is thrown, and the comparison at the end then fails without a
    // separate check.
    std::string message;
    try {
        SaveResults("out/r.xml", "Music", ResultsGrid({}), kDatum, fnExcel, log);
    } catch (const FileCreateError& e) {
        message = e.what();
    }
    std::filesystem::current_path(previous);
    // The folder is resolved first because the temporary path may go through a symbolic link,
    // while the system reports the current folder without links.
    EXPECT_EQ(message, "Cannot create file \"" + std::filesystem::canonical(dir.Path()).string() +
                           "/out/r.csv\". " + std::strerror(EISDIR));
}

TEST(SaveResultsTest, APathWhoseTextFileWouldReplaceItIsRefusedBeforeWriting) {
    // Replacing the last three characters with "csv" gives back each of these names unchanged,
    // with or without a dot, so both files would share one path.
    for (const std::string name : {"out.csv", "outcsv", "csv"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string fnSave = dir.PathOf(name);
        std::string fnExcel = "before";
        TLines log;
        try {
            SaveResults(fnSave, "Music", ResultsGrid(kRows), kDatum, fnExcel, log);
            ADD_FAILURE() << "no error";
        } catch (const UnsafePathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot save results to \"" + fnSave +
                          "\": the text file would replace the results document. Choose a name "
                          "that does not end in \"csv\".");
        }
        // An empty folder shows that the refusal comes before either file is created, not after a
        // clean-up that might have replaced something.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
        EXPECT_EQ(fnExcel, "before");
        EXPECT_EQ(log.Count(), 0u);
    }
}

}  // namespace
}  // namespace gleanor
