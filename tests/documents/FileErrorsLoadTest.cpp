// Every load error names its file and keeps its exact message; a file is read once, up to the
// size it had when it was opened; names that are not UTF-8 load.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "documents/InputFile.h"
#include "documents/XML_de_labels.h"
#include "documents/XML_mijn_labels.h"
#include "documents/xmlSettingsGleanor.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::TempDir;

struct Loader {
    const char* name;
    const char* root;  // the root element this loader binds
    // Loads the file at the given path and drops the result; the tests look only at the exception.
    std::function<void(const std::string&)> load;
};

void PrintTo(const Loader& l, std::ostream* os) { *os << l.name; }

// Both the file's content and the message may name the loader's root.
struct FailingFile {
    const char* name;
    std::function<std::string(const std::string& root)> content;  // null: no file at all
    // Gives the complete text expected from what(), including its CR LF breaks, because the test
    // compares for equality.
    std::function<std::string(const std::string& root)> message;
};

void PrintTo(const FailingFile& f, std::ostream* os) { *os << f.name; }

// Runs every loader against every failing file, 3 by 4, so a new entry on either side is tested
// with all of the other side.
class LoadErrorTest : public ::testing::TestWithParam<std::tuple<Loader, FailingFile>> {};

TEST_P(LoadErrorTest, KeepsItsMessageAndNamesTheFile) {
    const auto& [loader, failing] = GetParam();
    TempDir dir;
    // A null content function means that the path is only composed and nothing is written there,
    // so opening it fails.
    const std::string path = failing.content
                                 ? dir.Write("file_labels.xml", failing.content(loader.root))
                                 : dir.PathOf("absent_labels.xml");
    try {
        loader.load(path);
        FAIL() << "loaded";
    } catch (const Error& e) {
        // Caught through the base class, as the failures differ in type: parse errors for missing
        // and malformed files, a binding error for a wrong root. Both must carry the same path as
        // was passed to the loader.
        EXPECT_EQ(std::string(e.what()), failing.message(loader.root));
        EXPECT_EQ(e.file(), path);
    }
}

// Test names join the two parts, as in Catalogue_Missing.
INSTANTIATE_TEST_SUITE_P(EveryLoader, LoadErrorTest,
                         ::testing::Combine(
                             ::testing::Values(Loader{"LabelledFile", "mijnlabels",
                                                      [](const std::string& path) {
                                                          mijn_labels::LoadMijnlabels(path);
                                                      }},
                                               Loader{"Catalogue", "labels",
                                                      [](const std::string& path) {
                                                          de_labels::LoadLabels(path);
                                                      }},
                                               Loader{"Settings", "invoer",
                                                      [](const std::string& path) {
                                                          settings::LoadInvoer(path);
                                                      }}),
                             ::testing::Values(FailingFile{"Missing", nullptr,
                                                           [](const std::string&) {
                                                               // Nothing was read, so the line number is 0 and the
                                                               // quoted line after it is empty.
                                                               return std::string(
                                                                   "No such file or "
                                                                   "directory\r\nLine: 0\r\n");
                                                           }},
                                               FailingFile{"Malformed",
                                                           [](const std::string& root) {
                                                               return "<" + root + ">\n  <a>\n</" +
                                                                      root + ">\n";
                                                           },
                                                           [](const std::string& root) {
                                                               return "Start-end tags "
                                                                      "mismatch\r\nLine: 3\r\n</" +
                                                                      root + ">";
                                                           }},
                                               FailingFile{
                                                   "WrongRoot",
                                                   [](const std::string&) {
                                                       // Well-formed, so the parse succeeds and the error
                                                       // comes from binding. The file name must therefore
                                                       // be attached to that error too.
                                                       return std::string(
                                                           "<?xml version=\"1.0\"?><Other/>");
                                                   },
                                                   [](const std::string&) {
                                                       return std::string(
                                                           "Interface not supported");
                                                   }},
                                               // Differs from the root only in case.
                                               FailingFile{"RootInOtherCase",
                                                           [](const std::string& root) {
                                                               std::string upper = root;
                                                               // Raises the first letter by ASCII arithmetic: 'm' -
                                                               // 'a' + 'A' is 'M', giving Mijnlabels. This holds
                                                               // only for roots that begin with a lower-case ASCII
                                                               // letter, as all three do.
                                                               upper[0] = static_cast<char>(
                                                                   upper[0] - 'a' + 'A');
                                                               return "<" + upper + "/>";
                                                           },
                                                           [](const std::string&) {
                                                               return std::string(
                                                                   "Interface not supported");
                                                           }})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The parser's error has the same form without a file, but file() must then be empty rather than
// hold some placeholder.
TEST(LoadErrorTest, TextInMemoryNamesNoFile) {
    try {
        TXMLDocument::LoadFromString("<r>");
        FAIL() << "loaded";
    } catch (const XmlParseError& e) {
        EXPECT_STREQ(e.what(), "Start-end tags mismatch\r\nLine: 1\r\n<r>");
        EXPECT_EQ(e.file(), "");
    }
}

TEST(LoadNameTest, NameThatIsNotUtf8Loads) {
    TempDir dir;
    // The byte E9 opens a three-byte sequence in UTF-8 and the underscore cannot continue it, so
    // the name is not valid UTF-8. It has to reach the system byte for byte, without conversion.
    const std::string path =
        dir.Write("caf\xE9_labels.xml",
                  "<mijnlabels><mijnlabel><naam>Muziek</naam></mijnlabel></mijnlabels>");
    const auto labels = mijn_labels::LoadMijnlabels(path);
    ASSERT_EQ(labels->Mijnlabel()->Count(), 1);
    EXPECT_EQ(labels->Mijnlabel()->Items(0)->Naam(), "Muziek");
}

TEST(LoadNameTest, NameWithANulByteNamesNoFile) {
    TempDir dir;
    // A valid document under the shorter name. If the path were cut at its NUL byte, this file
    // would load and bind without an error.
    dir.Write("a", "<mijnlabels/>");
    const std::string path = dir.PathOf("a") + std::string(1, '\0') + "b";
    try {
        mijn_labels::LoadMijnlabels(path);
        FAIL() << "loaded the file named by the part before the NUL byte";
    } catch (const XmlParseError& e) {
        EXPECT_STREQ(e.what(), "No such file or directory\r\nLine: 0\r\n");
        // The error keeps the whole name, including the NUL byte and the letter after it, and the
        // comparison covers its full length.
        EXPECT_EQ(e.file(), path);
    }
}

void Append(const std::string& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed by the end of the statement and the
    // bytes are in the file when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

TEST(InputFileTest, ReadStopsAtTheSizeTheFileHadWhenOpened) {
    TempDir dir;
    const std::string path = dir.Write("grow_labels.xml", "<mijnlabels/>");
    // The size is fixed here, at 13 bytes; the append on the next line comes after it.
    TInputFile file(path);
    Append(path, "<mijnlabel>");  // would make the text malformed if it were read
    EXPECT_EQ(file.Size(), 13u);
    // The 64 spare bytes exceed the 11 that were appended, so a read that went too far would land
    // inside the buffer and show up in the checks instead of overrunning it.
    std::vector<char> buffer(file.Size() + 64, '\0');
    const std::size_t got = file.Read(buffer.data());
    EXPECT_EQ(std::string(buffer.data(), got), "<mijnlabels/>");
    EXPECT_EQ(buffer[got], '\0') << "wrote past what was read";
}

TEST(InputFileTest, FileThatShrankGivesWhatIsLeft) {
    TempDir dir;
    const std::string path = dir.Write("shrink_labels.xml", "<mijnlabels/>");
    TInputFile file(path);
    // Cuts the file after it was opened, so fewer bytes are left than Size() promised. Read then
    // has to return the 5 it got, and callers must use that count rather than the size.
    ASSERT_EQ(truncate(path.c_str(), 5), 0);
    std::vector<char> buffer(file.Size(), '\0');
    EXPECT_EQ(std::string(buffer.data(), file.Read(buffer.data())), "<mijn");
}

TEST(InputFileTest, ReadAtGivesTheBytesFromAnOffsetUpToTheSize) {
    TempDir dir;
    const std::string path = dir.Write("again_labels.xml", "<mijnlabels/>");
    TInputFile file(path);
    char buffer[64] = {};
    EXPECT_EQ(std::string(buffer, file.ReadAt(0, buffer, 5)), "<mijn");
    // Asks for 100 bytes from offset 5, but only 13 - 5 = 8 remain, so the count is cut to those.
    EXPECT_EQ(std::string(buffer, file.ReadAt(5, buffer, 100)), "labels/>");
    // An offset equal to the size is allowed and gives 0 bytes.
    EXPECT_EQ(file.ReadAt(13, buffer, 10), 0u);
}

// The parse changes the bytes it works on; the message must still quote the text as written,
// including lines whose breaks the parse turned into blanks (attributes) or dropped (CR LF).
TEST(LoadErrorTest, MessageQuotesTheFileAsWrittenAfterAnInPlaceParse) {
    TempDir dir;
    const std::string path = dir.Write(
        "changed_labels.xml",
        "<mijnlabels a=\"x\r\ny\">\r\n<naam>a &amp; b\r\nc</naam>\r\n<tekst>\r\n</mijnlabels>");
    try {
        mijn_labels::LoadMijnlabels(path);
        FAIL() << "loaded";
    } catch (const XmlParseError& e) {
        EXPECT_STREQ(e.what(), "Start-end tags mismatch\r\nLine: 6\r\n</mijnlabels>");
    }
}

}  // namespace
}  // namespace gleanor::xml
