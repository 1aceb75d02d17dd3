// Loading: error messages with line and source text, encodings, entities, declarations.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "documents/XmlDocument.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::TempDir;

// Returns the error's message, or the marker "<loaded>" when parsing succeeds, so a case that
// expects an error fails with a readable mismatch. Exceptions of other types pass through to the
// test framework.
std::string LoadError(const std::string& xml) {
    try {
        TXMLDocument::LoadFromString(xml);
    } catch (const XmlParseError& e) {
        return e.what();
    }
    return "<loaded>";
}

// UTF-16 little-endian bytes with a byte-order mark.
std::string Utf16LeWithBom(const std::u16string& text) {
    // The mark is the two bytes FF FE. Neither is a NUL, so building the string from a plain
    // literal keeps both.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        // The low byte goes first: U+20AC becomes AC 20. Units are written one by one, so a
        // surrogate pair needs no special handling.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// One input and the complete message expected for it: reason, CR LF, "Line: n", CR LF, and the
// text of the source line, which may be empty.
struct ParseErrorCase {
    const char* name;
    std::string xml;
    std::string message;
};

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// the type. Failures then show the case name instead of raw bytes.
void PrintTo(const ParseErrorCase& c, std::ostream* os) { *os << c.name; }

class ParseErrorTest : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ParseErrorTest, ReportsReasonLineAndSourceText) {
    EXPECT_EQ(LoadError(GetParam().xml), GetParam().message);
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseErrorTest,
    ::testing::Values(
        ParseErrorCase{"LfLineEnds", "<labels>\n<label>\n</labels>\n",
                       "Start-end tags mismatch\r\nLine: 3\r\n</labels>"},
        ParseErrorCase{"CrLfLineEnds", "<labels>\r\n<label>\r\n</labels>\r\n",
                       "Start-end tags mismatch\r\nLine: 3\r\n</labels>"},
        ParseErrorCase{"ErrorInFirstLine", "<labels><label></labels>",
                       "Start-end tags mismatch\r\nLine: 1\r\n<labels><label></labels>"},
        // 40 characters, not bytes: each "é" is two bytes and must stay whole.
        ParseErrorCase{"CutAfterFortyCharacters",
                       "<labels>\n<naam>" + Repeat("\xC3\xA9", 50) + "</x>\n</labels>",
                       "Start-end tags mismatch\r\nLine: 2\r\n<naam>" + Repeat("\xC3\xA9", 34)},
        ParseErrorCase{"BadAttribute", "<labels>\n\n  <label status=x/>\n</labels>",
                       "Error parsing element attribute\r\nLine: 3\r\n  <label status=x/>"},
        ParseErrorCase{"EmptyInput", "", "No document element found\r\nLine: 1\r\n"},
        ParseErrorCase{"OnlyComment", "<!-- nothing -->\n",
                       "No document element found\r\nLine: 2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing was read, so the line is 0 and the source text is empty, yet the message keeps both CR
// LF pairs.
TEST(XmlLoadTest, MissingFileReportsSystemReasonAndLineZero) {
    TempDir dir;
    try {
        TXMLDocument::LoadFromFile(dir.PathOf("absent.xml"));
        FAIL() << "loaded a missing file";
    } catch (const XmlParseError& e) {
        EXPECT_STREQ(e.what(), "No such file or directory\r\nLine: 0\r\n");
    }
}

TEST(XmlLoadTest, EmptyFileFailsToLoad) {
    TempDir dir;
    const std::string path = dir.Write("empty.xml", "");
    try {
        TXMLDocument::LoadFromFile(path);
        FAIL() << "loaded an empty file";
    } catch (const XmlParseError& e) {
        EXPECT_STREQ(e.what(), "No document element found\r\nLine: 1\r\n");
    }
}

TEST(XmlLoadTest, Utf16FileWithByteOrderMarkLoadsAndSavesAsUtf8) {
    TempDir dir;
    const std::string path = dir.Write(
        "utf16.xml",
        Utf16LeWithBom(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r>Zo\u00EB \u20AC</r>"));
    const DocumentPtr doc = TXMLDocument::LoadFromFile(path);
    TXMLNode root(doc, doc->Doc().document_element());
    EXPECT_EQ(root.Text(), "Zo\xC3\xAB \xE2\x82\xAC");
    // The declaration no longer names UTF-16: the saved bytes are UTF-8.
    EXPECT_EQ(doc->SaveToString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Zo\xC3\xAB \xE2\x82\xAC</r>");
}

// The closing tag starts at byte 12 of the UTF-8 text but at byte 24 of the file, so a parser
// offset and a file offset must not be mixed when lines are counted.
TEST(XmlLoadTest, Utf16ParseErrorCountsLinesOfTheText) {
    TempDir dir;
    const std::string path = dir.Write("bad16.xml", Utf16LeWithBom(u"<r>\r\n<a>\u00E9\r\n</r>"));
    try {
        TXMLDocument::LoadFromFile(path);
        FAIL() << "loaded a malformed file";
    } catch (const XmlParseError& e) {
        EXPECT_STREQ(e.what(), "Start-end tags mismatch\r\nLine: 3\r\n</r>");
    }
}

TEST(XmlLoadTest, NonAsciiPathLoads) {
    TempDir dir;
    // A hex escape runs on for as long as hex digits follow. The "p" and the "_" after the escapes
    // end them; a letter from a to f there would change the name.
    const std::string path =
        dir.Write("m\xC3\xA4p/\xE6\x97\xA5\xE6\x9C\xAC_labels.xml", "<r>ok</r>");
    const DocumentPtr doc = TXMLDocument::LoadFromFile(path);
    EXPECT_EQ(doc->SaveToString(), "<r>ok</r>");
}

// The saved ampersand is escaped, so loading the output again gives the same literal text and not
// a reference.
TEST(XmlLoadTest, InternalEntityIsNeverExpanded) {
    // The DOCTYPE is skipped; the reference stays literal text.
    const DocumentPtr doc =
        TXMLDocument::LoadFromString("<!DOCTYPE x [<!ENTITY e \"boom\">]><labels>&e;</labels>");
    TXMLNode root(doc, doc->Doc().document_element());
    EXPECT_EQ(root.Text(), "&e;");
    EXPECT_EQ(doc->SaveToString(), "<labels>&amp;e;</labels>");
}

// The blanks around "x" survive because that text is not whitespace alone. The content of <b> is,
// so it leaves no text node and the element is written in its short form.
TEST(XmlLoadTest, WhitespaceOnlyTextIsDroppedAndIndentationIgnored) {
    const DocumentPtr doc = TXMLDocument::LoadFromString(
        "<?xml version=\"1.0\"?>\n<r>\n  <a> x </a>\n  <b>\n\t</b>\n</r>\n");
    EXPECT_EQ(doc->SaveToString(), "<?xml version=\"1.0\"?><r><a> x </a><b/></r>");
}

TEST(XmlLoadTest, EmptyElementsLoadWithoutTextNode) {
    // Until its text is read, an element written as a start and an end tag has no child.
    const DocumentPtr doc = TXMLDocument::LoadFromString("<r><a></a><b/></r>");
    EXPECT_EQ(doc->SaveToString(), "<r><a/><b/></r>");
}

TEST(XmlLoadTest, DocumentWithoutDeclarationIsSavedWithoutOne) {
    const DocumentPtr doc = TXMLDocument::LoadFromString("<r a=\"1\"><b/></r>");
    EXPECT_EQ(doc->SaveToString(), "<r a=\"1\"><b/></r>");
}

// The declaration carries a version but no encoding, and there is no root element yet.
TEST(XmlLoadTest, NewDocumentHoldsOnlyTheDeclaration) {
    EXPECT_EQ(TXMLDocument::NewDocument()->SaveToString(), "<?xml version=\"1.0\"?>");
}

}  // namespace
}  // namespace gleanor::xml
