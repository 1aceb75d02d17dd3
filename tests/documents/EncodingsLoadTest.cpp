// Files in every encoding the parser knows load from their file, whether it parses the bytes
// where they were read or converts them first; a document's text stays intact while later
// loads reuse memory.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "documents/XML_mijn_labels.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::TempDir;

// The code units of `text` (code points below U+10000) in `width` bytes each.
std::string Units(const std::u32string& text, int width, bool bigEndian) {
    std::string bytes;
    for (const char32_t c : text) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    }
    return bytes;
}

const std::u32string kText =
    U"<?xml version=\"1.0\"?><mijnlabels><mijnlabel><naam>Zo\u00EB \u20AC</naam></mijnlabel>"
    U"</mijnlabels>";

struct EncodingCase {
    const char* name;
    std::string bytes;
    std::string naam;  // as UTF-8
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, LoadsAndKeepsItsText) {
    TempDir dir;
    const std::string path = dir.Write("enc_labels.xml", GetParam().bytes);
    const auto labels = mijn_labels::LoadMijnlabels(path);
    // Other documents come and go, taking blocks from the pool; the first must keep its bytes.
    const std::string other =
        dir.Write("other_labels.xml", "<mijnlabels><mijnlabel><naam>" +
                                          std::string(GetParam().bytes.size(), 'x') +
                                          "</naam></mijnlabel></mijnlabels>");
    for (int i = 0; i < 4; ++i) mijn_labels::LoadMijnlabels(other);
    ASSERT_EQ(labels->Mijnlabel()->Count(), 1);
    EXPECT_EQ(labels->Mijnlabel()->Items(0)->Naam(), GetParam().naam);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodingTest,
    ::testing::Values(
        EncodingCase{"Utf8",
                     "<mijnlabels><mijnlabel><naam>Zo\xC3\xAB</naam></mijnlabel></mijnlabels>",
                     "Zo\xC3\xAB"},
        EncodingCase{"Utf8WithByteOrderMark",
                     "\xEF\xBB\xBF<mijnlabels><mijnlabel><naam>Zo\xC3\xAB</naam></mijnlabel>"
                     "</mijnlabels>",
                     "Zo\xC3\xAB"},
        // Declared Latin-1 but all ASCII: parsed where it was read.
        EncodingCase{"Latin1AsciiOnly",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mijnlabels><mijnlabel>"
                     "<naam>Zoe</naam></mijnlabel></mijnlabels>",
                     "Zoe"},
        // With a letter beyond ASCII: converted first.
        EncodingCase{"Latin1",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mijnlabels><mijnlabel>"
                     "<naam>Zo\xEB</naam></mijnlabel></mijnlabels>",
                     "Zo\xC3\xAB"},
        EncodingCase{"Utf16LittleEndian", "\xFF\xFE" + Units(kText, 2, false),
                     "Zo\xC3\xAB \xE2\x82\xAC"},
        EncodingCase{"Utf16BigEndian", "\xFE\xFF" + Units(kText, 2, true),
                     "Zo\xC3\xAB \xE2\x82\xAC"},
        EncodingCase{"Utf32LittleEndian", std::string("\xFF\xFE\0\0", 4) + Units(kText, 4, false),
                     "Zo\xC3\xAB \xE2\x82\xAC"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gleanor::xml
