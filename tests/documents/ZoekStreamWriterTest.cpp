// The streamed results document: the bytes the binding's tree saves where both can carry a text,
// always well-formed XML otherwise, and its failures.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "documents/XML_labelsearch.h"
#include "documents/ZoekStreamWriter.h"
#include "support/ResultsReaders.h"
#include "support/TestSupport.h"

namespace gleanor::xml::labelsearch {
namespace {

using test::ReadFile;
using test::TempDir;

struct Hit {
    std::string filenaam;
    std::int32_t startrij;
    std::int32_t eindrij;
    std::int64_t starttijd;
    std::int64_t eindtijd;
    std::string tekst;
};

struct Case {
    const char* name;
    std::string datum;
    std::int32_t found;
    std::string naam;
    std::vector<Hit> hits;
};

// The document as the tree builds it, one accessor call at a time.
std::string TreeBytes(const Case& c) {
    const auto zoek = NewZoek();
    const auto label = zoek->Zoeklabel();
    label->SetDatum(c.datum);
    label->SetFound(c.found);
    label->SetNaam(c.naam);
    for (const Hit& hit : c.hits) {
        const auto item = zoek->Resultaten()->Add();
        item->SetFilenaam(hit.filenaam);
        item->SetStartrij(hit.startrij);
        item->SetEindrij(hit.eindrij);
        item->SetStarttijd(hit.starttijd);
        item->SetEindtijd(hit.eindtijd);
        item->SetTekst(hit.tekst);
    }
    return zoek->OwnerDocument()->SaveToString();
}

std::string StreamedBytes(const Case& c) {
    TempDir dir;
    const std::string path = dir.PathOf("Results.xml");
    TZoekStreamWriter writer(path, c.datum, c.found, c.naam);
    for (const Hit& hit : c.hits) {
        writer.AddBestand(hit.filenaam, hit.startrij, hit.eindrij, hit.starttijd, hit.eindtijd,
                          hit.tekst);
    }
    writer.Commit();
    return ReadFile(path);
}

std::vector<Case> Cases() {
    constexpr std::int32_t kMin32 = -2147483647 - 1;
    constexpr std::int32_t kMax32 = 2147483647;
    constexpr std::int64_t kMin64 = -9223372036854775807LL - 1;
    constexpr std::int64_t kMax64 = 9223372036854775807LL;
    std::vector<Case> cases;
    cases.push_back({"no hits, empty word", "05-03-2025", 0, "", {}});
    cases.push_back({"no hits, escaped word", "05-03-2025", 0, "a & <b> \"c\" 'd'", {}});

    cases.push_back({"markup and line ends",
                     "d\"a&t<u>m'",
                     7,
                     "w & <w>",
                     {{"/a&b_labels.xml", 1, 2, 3, 4, "a < b & c > d"},
                      {"/q\"uote'_labels.xml", 5, 6, 7, 8, "\"double\" and 'single' ]]> ]]&gt;"},
                      {"/t\tab_labels.xml", 9, 10, 11, 12, "tab\there\r\nCR LF\rCR\nLF\n\r"},
                      {"", 0, 0, 0, 0, ""},
                      {"/&amp;_labels.xml", 0, 0, 0, 0, "&amp; &#38; &lt;"}}});

    cases.push_back({"valid UTF-8",
                     "05-03-2025",
                     3,
                     "\xC3\xA9t\xC3\xA9",
                     {{"/d\xC3\xA9j\xC3\xA0_labels.xml", 1, 1, 1, 1,
                       "\xE2\x82\xAC \xF0\x9F\x8E\xB5 \xEF\xBF\xBD \xEF\xBF\xBC \xF4\x8F\xBF\xBF"},
                      {"/x_labels.xml", 3, 3, 3, 3, "\xC2\x80\xC2\x9F \x7F"}}});

    // Each byte that may need escaping, and a few that need not, at every place of a text
    // longer than two words, in element text and in the attribute.
    Case places{"a special byte at every place", "", 0, "w", {}};
    for (const char special : std::string("&<>\"\t\r\n\x7F ")) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string text = "abcdefghijklmnopqrs";
            text.insert(at, 1, special);
            places.datum += text;
            places.hits.push_back({text, 1, 1, 1, 1, text});
        }
    }
    cases.push_back(places);

    cases.push_back({"integer extremes",
                     "",
                     kMin32,
                     "w",
                     {{"/a", kMin32, kMax32, kMin64, kMax64, "t"},
                      {"/b", kMax32, kMin32, kMax64, kMin64, "t"},
                      {"/c", 0, -1, 5000000000LL, -5000000000LL, "t"},
                      {"/d", -1, 0, 4294967296LL, 2147483648LL, "t"}}});
    cases.push_back({"found at its largest", "x", kMax32, "w", {}});

    // Texts and rows enough to cross the block size several times, and one text larger than a
    // block on its own.
    Case many{"many rows and long texts", "05-03-2025", 40000, "Label 00", {}};
    std::string longText;
    for (int i = 0; longText.size() < 3u * 1024 * 1024; ++i) {
        longText += "regel " + std::to_string(i) + " & <" + "\r\n\t\"'"[i % 5] + ">";
    }
    for (int i = 0; i < 40000; ++i) {
        many.hits.push_back(
            {"/corpus/" + std::to_string(i % 97) + "_labels.xml", i, i + 2, 1000000LL * i,
             1000000LL * i + 999,
             i % 10000 == 0 ? longText : "Een zin <" + std::to_string(i) + "> & meer"});
    }
    cases.push_back(many);

    // The hits of one file follow each other: runs of one path, paths of one length, a path
    // coming back, and paths too long for their escaped form to be kept.
    const std::string longPath = "/" + std::string(70000, 'a') + "&_labels.xml";
    std::string otherLongPath = longPath;
    otherLongPath[1] = 'b';
    Case runs{"runs of one path", "05-03-2025", 9, "w", {}};
    for (const std::string& path :
         {std::string("/a&1_labels.xml"), std::string("/a&1_labels.xml"),
          std::string("/a<2_labels.xml"), std::string("/a&1_labels.xml"), longPath, longPath,
          otherLongPath, std::string("/a&1_labels.xml"), std::string("/a&1_labels.xml")}) {
        runs.hits.push_back({path, 1, 2, 3, 4, "t"});
    }
    cases.push_back(runs);
    return cases;
}

TEST(ZoekStreamWriterTest, WritesTheBytesTheTreeSaves) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string tree = TreeBytes(c);
        const std::string streamed = StreamedBytes(c);
        ASSERT_FALSE(tree.empty());
        // Compared as booleans first: a mismatch of megabytes is not worth printing whole.
        if (tree.size() > 100000) {
            EXPECT_TRUE(streamed == tree) << "sizes " << streamed.size() << " / " << tree.size();
        } else {
            EXPECT_EQ(streamed, tree);
        }
    }
}

const std::string kFffd = "\xEF\xBF\xBD";

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ZoekStreamWriterTest, EveryTextReadsBackAsWrittenOrWithReplacementCharacters) {
    struct TextCase {
        std::string written;
        std::string read;
    };
    std::vector<TextCase> cases = {
        {"tab\there LF\nhere CR\rhere CRLF\r\nend", "tab\there LF\nhere CR\rhere CRLF\r\nend"},
        {"\r", "\r"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a & <b> \"c\" 'd' ]]>", "a & <b> \"c\" 'd' ]]>"},
        // Characters XML 1.0 cannot carry.
        {"\x01\x08\x0B\x0C\x0E\x1F", Repeat(kFffd, 6)},
        {std::string("a\0b", 3), "a" + kFffd + "b"},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", kFffd + "|" + kFffd},
        // Characters it can, though they are unusual.
        {"\x7F \xC2\x80 \xC2\x9F \xEF\xBF\xBD \xEF\xB7\x90 \xF0\x9F\xBF\xBE \xF4\x8F\xBF\xBF",
         "\x7F \xC2\x80 \xC2\x9F \xEF\xBF\xBD \xEF\xB7\x90 \xF0\x9F\xBF\xBE \xF4\x8F\xBF\xBF"},
        // Invalid UTF-8: one replacement per maximal invalid subpart.
        {"\xE2\x82x", kFffd + "x"},
        {"\xF0\x9F\x8E", kFffd},
        {"\xC3", kFffd},
        {"\xF1\x80\x80\xE1\x80\xC0", Repeat(kFffd, 3)},
        {"\xED\xA0\x80", Repeat(kFffd, 3)},      // a surrogate
        {"\xC0\xAF", Repeat(kFffd, 2)},          // overlong
        {"\xE0\x80\x80", Repeat(kFffd, 3)},      // overlong
        {"\xF4\x90\x80\x80", Repeat(kFffd, 4)},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", Repeat(kFffd, 5)},
        {"\x80\xBF", Repeat(kFffd, 2)},
        {"\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9" + kFffd + "\xC3\xA9"},
        // Across the pieces the writer escapes a long text in.
        {std::string(65535, 'a') + "\xE2\x82\xAC", std::string(65535, 'a') + "\xE2\x82\xAC"},
        {std::string(65535, 'a') + "\xE2\x82x", std::string(65535, 'a') + kFffd + "x"},
        {std::string(65534, 'a') + "\xF0\x9F\x8E\xB5",
         std::string(65534, 'a') + "\xF0\x9F\x8E\xB5"},
    };
    // Every byte on its own.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool kept = b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b < 0x80);
        cases.push_back({std::string(1, c), kept ? std::string(1, c) : kFffd});
    }
    // A byte to replace at every place of a text longer than two words.
    for (const std::string bad : {"\x01", "\xFF", "\xE2\x82", "\xEF\xBF\xBE"}) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string written = "abcdefghijklmnopqrs";
            std::string read = written;
            written.insert(at, bad);
            read.insert(at, kFffd);
            cases.push_back({written, read});
        }
    }

    // Each case is one hit's file name and text; all of them, joined, the date and the word.
    std::string writtenAll, readAll;
    TempDir dir;
    const std::string path = dir.PathOf("Results.xml");
    for (const TextCase& c : cases) {
        writtenAll += c.written + "|";
        readAll += c.read + "|";
    }
    TZoekStreamWriter writer(path, writtenAll, 1, writtenAll);
    for (const TextCase& c : cases) writer.AddBestand(c.written, 1, 2, 3, 4, c.written);
    writer.Commit();

    const test::ReadResults back = test::ReadResultsDocument(ReadFile(path));
    EXPECT_TRUE(back.datum == readAll);
    EXPECT_TRUE(back.naam == readAll);
    ASSERT_EQ(back.hits.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(cases[i].written.substr(0, 40)));
        EXPECT_EQ(back.hits[i].filenaam, cases[i].read);
        EXPECT_EQ(back.hits[i].tekst, cases[i].read);
    }
}

TEST(ZoekStreamWriterTest, AFolderThatIsMissingFailsAsTheTreeSaveDoes) {
    TempDir dir;
    const std::string path = dir.PathOf("missing/Results.xml");
    const std::string expected = "Cannot save \"" + path + "\": " + std::strerror(ENOENT);
    try {
        TZoekStreamWriter writer(path, "05-03-2025", 0, "w");
        ADD_FAILURE() << "no error";
    } catch (const XmlSaveError& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    try {
        NewZoek()->OwnerDocument()->SaveToFile(path);
        ADD_FAILURE() << "no error";
    } catch (const XmlSaveError& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

TEST(ZoekStreamWriterTest, TheOldFileStaysUntilCommit) {
    TempDir dir;
    const std::string path = dir.Write("Results.xml", "old document");
    {
        TZoekStreamWriter writer(path, "05-03-2025", 1, "w");
        writer.AddBestand("/a", 1, 2, 3, 4, std::string(3u * 1024 * 1024, 'x'));
        EXPECT_EQ(ReadFile(path), "old document");
    }
    EXPECT_EQ(ReadFile(path), "old document");
    {
        TZoekStreamWriter writer(path, "05-03-2025", 0, "w");
        writer.Commit();
    }
    EXPECT_EQ(ReadFile(path),
              "<?xml version=\"1.0\"?><zoek><zoeklabel datum=\"05-03-2025\" found=\"0\">"
              "<naam>w</naam></zoeklabel></zoek>");
}

}  // namespace
}  // namespace gleanor::xml::labelsearch
