// The streamed results document against the one the binding's tree saves, and its failures.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "documents/XML_labelsearch.h"
#include "documents/ZoekStreamWriter.h"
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

std::string EveryByte() {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
}

std::vector<Case> Cases() {
    constexpr std::int32_t kMin32 = -2147483647 - 1;
    constexpr std::int32_t kMax32 = 2147483647;
    constexpr std::int64_t kMin64 = -9223372036854775807LL - 1;
    constexpr std::int64_t kMax64 = 9223372036854775807LL;
    std::vector<Case> cases;
    cases.push_back({"no hits, empty word", "05-03-2025", 0, "", {}});
    cases.push_back({"no hits, escaped word", "05-03-2025", 0, "a & <b> \"c\" 'd'", {}});

    // Every byte but NUL, alone and all together, in every text of the document.
    Case bytes{"every byte", EveryByte(), 255, EveryByte(), {}};
    for (int c = 1; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        bytes.hits.push_back({one, c, -c, c * 1000LL, -c * 1000LL, "x" + one + "y"});
    }
    bytes.hits.push_back({EveryByte(), 0, 0, 0, 0, EveryByte()});
    cases.push_back(bytes);

    cases.push_back({"markup and line ends",
                     "d\"a&t<u>m'",
                     7,
                     "w & <w>",
                     {{"/a&b_labels.xml", 1, 2, 3, 4, "a < b & c > d"},
                      {"/q\"uote'_labels.xml", 5, 6, 7, 8, "\"double\" and 'single' ]]> ]]&gt;"},
                      {"/t\tab_labels.xml", 9, 10, 11, 12, "tab\there\r\nCR LF\rCR\nLF\n\r"},
                      {"", 0, 0, 0, 0, ""},
                      {"/&amp;_labels.xml", 0, 0, 0, 0, "&amp; &#38; &lt;"}}});

    cases.push_back(
        {"invalid and valid UTF-8",
         "05-03-2025",
         3,
         "\xC3\xA9\xFF",
         {{"/d\xC3\xA9j\xC3\xA0_labels.xml", 1, 1, 1, 1,
           "\xE2\x82\xAC \xF0\x9F\x8E\xB5 \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xFE\xFF"},
          {"/\x80\xBF_labels.xml", 2, 2, 2, 2, "\xF4\x90\x80\x80\xF8\x88\x80\x80\x80"},
          {"/x_labels.xml", 3, 3, 3, 3, "\xC3\xA9"}}});

    cases.push_back(
        {"texts cut at NUL",
         std::string("05\0-03", 6),
         1,
         std::string("wo\0rd", 5),
         {{std::string("/a\0b", 4), 1, 2, 3, 4, std::string("bell\x07 nul\0 esc\x1B", 16)},
          {"/b", 1, 2, 3, 4, std::string("\0rest", 5)}}});

    // Each byte that may need escaping, and a few that need not, at every place of a text
    // longer than two words, in element text and in the attribute.
    Case places{"a special byte at every place", "", 0, "w", {}};
    for (const char special : std::string("&<>\"\t\r\n\x01\x1F\x7F\x80 \xFF", 13)) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string text = "abcdefghijklmnopqrs";
            text.insert(at, 1, special);
            places.datum += text;
            places.hits.push_back({text, 1, 1, 1, 1, text});
        }
    }
    places.hits.push_back({"", 1, 1, 1, 1, std::string("0123456789\0abc", 14)});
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
        longText += "regel " + std::to_string(i) + " & <" + std::string(1, char(1 + i % 31)) + ">";
    }
    for (int i = 0; i < 40000; ++i) {
        many.hits.push_back(
            {"/corpus/" + std::to_string(i % 97) + "_labels.xml", i, i + 2, 1000000LL * i,
             1000000LL * i + 999,
             i % 10000 == 0 ? longText : "Een zin <" + std::to_string(i) + "> & meer"});
    }
    cases.push_back(many);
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
