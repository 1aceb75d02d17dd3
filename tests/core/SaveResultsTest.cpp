// Saving the results grid: golden document and text file, and what stays when a step fails.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LabelledFiles.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::DataPath;
using test::ReadFile;
using test::ResultsGrid;
using test::TempDir;

const std::string kDatum = "05-03-2025";

// Three hits of "Music": negative rows and times, a time with a leading blank, hexadecimal and
// 64-bit times, a tab inside the text, characters XML escapes, and a non-ASCII path.
const std::vector<std::vector<std::string>> kRows = {
    {"1", "/data/a_labels.xml", "Music", "3", "7", "1500", "2500", "Hello world"},
    {"1", "/data/a_labels.xml", "music", "-3", "-1", "-1500", " 20", "tab\tinside"},
    {"4", "/data/d\xC3\xA9j\xC3\xA0_labels.xml", "MUSIC", "0", "12", "$FF", "5000000000",
     "a < b & \"c\" > d"},
};

std::vector<std::string> Lines(const TLines& log) { return log.Items(); }

TEST(SaveResultsTest, WritesTheDocumentAndTheTextFileOfTheGrid) {
    struct Case {
        const char* folder;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {{"export_rows", kRows}, {"export_empty", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        const std::string fnSave = dir.PathOf("Results_Music.xml");
        std::string fnExcel = "before";
        TLines log;
        log.Add("earlier line");

        SaveResults(fnSave, "Music", ResultsGrid(c.rows), kDatum, fnExcel, log);

        const std::string golden = DataPath(std::string(c.folder) + "/");
        EXPECT_EQ(ReadFile(fnSave), ReadFile(golden + "expected.xml"));
        EXPECT_EQ(ReadFile(dir.PathOf("Results_Music.csv")), ReadFile(golden + "expected.csv"));
        EXPECT_EQ(fnExcel, dir.PathOf("Results_Music.csv"));
        EXPECT_EQ(Lines(log), (std::vector<std::string>{"earlier line", fnExcel}));
    }
}

TEST(SaveResultsTest, ATextFileOfSeveralMegabytesHoldsEveryRowInOrder) {
    // The golden rows repeated: the file is written in blocks, and must read as one text.
    constexpr int kRepeats = 20000;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < kRepeats; ++i) rows.insert(rows.end(), kRows.begin(), kRows.end());
    const std::string golden = ReadFile(DataPath("export_rows/expected.csv"));
    std::size_t headerEnd = 0;
    for (int line = 0; line < 3; ++line) headerEnd = golden.find("\r\n", headerEnd) + 2;
    std::string expected = golden.substr(0, headerEnd);
    for (int i = 0; i < kRepeats; ++i) expected += golden.substr(headerEnd);
    ASSERT_GT(expected.size(), 2u * 1024 * 1024);

    TempDir dir;
    std::string fnExcel;
    TLines log;
    SaveResults(dir.PathOf("Results_Music.xml"), "Music", ResultsGrid(rows), kDatum, fnExcel, log);
    EXPECT_TRUE(ReadFile(fnExcel) == expected);
}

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
    const Case cases[] = {
        {5, "00:00:01", "'00:00:01' is not a valid integer value for Int64 type"},
        {6, "", "'' is not a valid integer value for Int64 type"},
        {5, "1500 ", "'1500 ' is not a valid integer value for Int64 type"},
        {6, "12.5", "'12.5' is not a valid integer value for Int64 type"},
        {3, "", "'' is not a valid integer value for Integer type"},
        {4, "2147483648", "'2147483648' is not a valid integer value for Integer type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.col) + ": '" + c.text + "'");
        TempDir dir;
        // Files of an earlier save stay as they were.
        const std::string fnSave = dir.Write("Results_Music.xml", "old document");
        const std::string csv = dir.Write("Results_Music.csv", "old text");
        auto rows = kRows;
        rows[1][c.col] = c.text;
        std::string fnExcel = "before";
        TLines log;

        try {
            SaveResults(fnSave, "Music", ResultsGrid(rows), kDatum, fnExcel, log);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(ReadFile(fnSave), "old document");
        EXPECT_EQ(ReadFile(csv), "old text");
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
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("missing")));
    EXPECT_EQ(fnExcel, "before");
    EXPECT_EQ(log.Count(), 0u);
}

TEST(SaveResultsTest, ATextFileThatCannotBeCreatedKeepsTheDocument) {
    TempDir dir;
    const std::string fnSave = dir.PathOf("Results_Music.xml");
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
    EXPECT_EQ(ReadFile(fnSave), ReadFile(DataPath("export_rows/expected.xml")));
    EXPECT_TRUE(std::filesystem::is_directory(csv));
    EXPECT_EQ(fnExcel, csv);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(SaveResultsTest, ARelativePathIsNamedInFullWhenTheTextFileFails) {
    TempDir dir;
    dir.MakeDir("out/r.csv");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::string fnExcel;
    TLines log;
    std::string message;
    try {
        SaveResults("out/r.xml", "Music", ResultsGrid({}), kDatum, fnExcel, log);
    } catch (const FileCreateError& e) {
        message = e.what();
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(message, "Cannot create file \"" + std::filesystem::canonical(dir.Path()).string() +
                           "/out/r.csv\". " + std::strerror(EISDIR));
}

TEST(SaveResultsTest, APathWhoseTextFileWouldReplaceItIsRefusedBeforeWriting) {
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
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
        EXPECT_EQ(fnExcel, "before");
        EXPECT_EQ(log.Count(), 0u);
    }
}

}  // namespace
}  // namespace gleanor
