// The four document bindings: loading and binding the root, reading entries, building documents.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "documents/XML_de_labels.h"
#include "documents/XML_labelsearch.h"
#include "documents/XML_mijn_labels.h"
#include "documents/xmlSettingsGleanor.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::ReadFile;
using test::TempDir;

// ---- binding the root

struct RootCase {
    const char* name;
    // Takes the path of a file that has already been written. A rejected root shows as an
    // exception out of this call, so the wrapper must not catch anything.
    std::function<void(const std::string&)> load;
    const char* xml;
    // True when the load has to succeed, false when it has to throw InterfaceNotSupportedError
    // with its exact text.
    bool binds;
};

// googletest finds this by argument-dependent lookup and prints the case's name in failure output,
// so it must stay in the namespace of RootCase.
void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class RootBindingTest : public ::testing::TestWithParam<RootCase> {};

// Each case writes its XML to a fresh file and loads it from there, so parsing and binding are
// exercised together. All the documents are well-formed, which leaves the root name as the only
// ground for a refusal.
TEST_P(RootBindingTest, BindsOnlyTheExactRootName) {
    const RootCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("doc.xml", c.xml);
    if (c.binds) {
        EXPECT_NO_THROW(c.load(path));
        // Ends the accepting cases here. Without the return they would load again below and reach
        // FAIL().
        return;
    }
    try {
        c.load(path);
        // Reached only when the load threw nothing. An exception of another type is not caught
        // below and fails the test by leaving its body.
        FAIL() << "bound " << c.xml;
    } catch (const InterfaceNotSupportedError& e) {
        EXPECT_STREQ(e.what(), "Interface not supported");
    }
}

// The loaded document is dropped at once, since these cases only ask whether loading throws.
const auto kLabels = [](const std::string& p) { de_labels::LoadLabels(p); };
const auto kMijn = [](const std::string& p) { mijn_labels::LoadMijnlabels(p); };
const auto kInvoer = [](const std::string& p) { settings::LoadInvoer(p); };

// Accepted are the exact names, also when a comment precedes the root. Refused are a different
// case, another binding's root, and a prefixed name such as x:mijnlabels, even though its local
// part matches. The case names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootBindingTest,
    ::testing::Values(RootCase{"Labels", kLabels, "<labels/>", true},
                      RootCase{"LabelsCapital", kLabels, "<Labels/>", false},
                      RootCase{"LabelsOther", kLabels, "<mijnlabels/>", false},
                      RootCase{"Mijnlabels", kMijn, "<!--x--><mijnlabels/>", true},
                      RootCase{"MijnlabelsUpper", kMijn, "<MIJNLABELS/>", false},
                      RootCase{"MijnlabelsPrefixed", kMijn, "<x:mijnlabels xmlns:x=\"u\"/>", false},
                      RootCase{"Invoer", kInvoer, "<invoer/>", true},
                      RootCase{"InvoerOther", kInvoer, "<labels/>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BindingsTest, LoadErrorPassesThroughTheLoader) {
    TempDir dir;
    const std::string path = dir.Write("bad_labels.xml", "<mijnlabels>\n<mijnlabel>\n");
    try {
        mijn_labels::LoadMijnlabels(path);
        FAIL() << "loaded a truncated file";
    } catch (const XmlParseError& e) {
        // Unclosed at the end of the input: the last line is named.
        EXPECT_STREQ(e.what(), "Start-end tags mismatch\r\nLine: 2\r\n<mijnlabel>");
    }
}

// ---- catalogue

TEST(BindingsTest, CatalogueEntriesReadAsTheGridNeedsThem) {
    TempDir dir;
    // Three entries of falling completeness: one with every value, one whose indiener holds only
    // blanks and line breaks, and one with nothing at all.
    const std::string path = dir.Write(
        "catalogue.xml",
        "<?xml version=\"1.0\"?>\r\n<labels datum=\"d\" aantal=\"2\">\r\n"
        "  <algemeen><auteur>Ann</auteur><beschrijving>b</beschrijving></algemeen>\r\n"
        "  <label status=\"ok\" aangepast=\"x\">\r\n    <naam><![CDATA[Groet & zo]]></naam>\r\n"
        "    <beschrijving>Een groet</beschrijving>\r\n"
        "    <indiener datum=\"01-02-2020\">Piet</indiener>\r\n  </label>\r\n"
        "  <label>\r\n    <indiener>\r\n  \r\n  </indiener>\r\n  </label>\r\n"
        "  <label/>\r\n</labels>\r\n");
    const auto root = de_labels::LoadLabels(path);
    // Aantal gives the attribute as written and is not checked against the entries: it says 2 here
    // while the list below counts 3.
    EXPECT_EQ(root->Aantal(), 2);
    EXPECT_EQ(root->Algemeen()->Auteur()->Items(0), "Ann");
    const auto list = root->Label();
    // An assertion that stops the test, because the code below indexes items 0 to 2.
    ASSERT_EQ(list->Count(), 3);

    const auto first = list->Items(0);
    // The name stands in a CDATA section, so its bare ampersand is legal in the file and has to
    // come back unchanged.
    EXPECT_EQ(first->Naam(), "Groet & zo");
    EXPECT_EQ(first->Beschrijving(), "Een groet");
    EXPECT_EQ(first->Status(), "ok");
    EXPECT_EQ(first->Indiener()->Datum(), "01-02-2020");
    // NodeValue returns an optional, so that no text (nullopt) can be told from text. Naam and
    // Beschrijving give an empty string when their element is absent.
    EXPECT_EQ(first->Indiener()->NodeValue(), std::optional<std::string>("Piet"));

    // Blanks only: no text. Missing everything: empty values and a null proposer.
    EXPECT_EQ(list->Items(1)->Indiener()->NodeValue(), std::nullopt);
    const auto empty = list->Items(2);
    EXPECT_EQ(empty->Naam(), "");
    EXPECT_EQ(empty->Beschrijving(), "");
    EXPECT_EQ(empty->Status(), "");
    EXPECT_EQ(empty->Indiener()->Datum(), "");
    EXPECT_EQ(empty->Indiener()->NodeValue(), std::nullopt);
    // Reading a missing value can add its element to the tree in memory, as the settings test
    // below shows for Schrijfdir. This checks the file on disk, where the empty entry must still
    // stand as it was written.
    EXPECT_EQ(ReadFile(path).find("<label/>") != std::string::npos, true)
        << "the file itself must not change";
}

TEST(BindingsTest, CatalogueNameWithChildElementRaisesTheTextError) {
    TempDir dir;
    // The element holds the text "a" followed by an element, so it has no single text node to
    // return.
    const std::string path =
        dir.Write("catalogue.xml", "<labels><label><naam>a<b/></naam></label></labels>");
    // The root handle is a temporary that ends with this statement, so the entry has to keep its
    // document alive by itself. Loading stands outside the try block because only the read of the
    // name is expected to throw.
    const auto entry = de_labels::LoadLabels(path)->Label()->Items(0);
    try {
        entry->Naam();
        FAIL() << "read mixed content";
    } catch (const XmlNodeError& e) {
        EXPECT_STREQ(e.what(), "Element \"naam\" does not contain a single text node");
    }
}

// ---- labelled file

TEST(BindingsTest, LabelledFileEntriesReadTheirValues) {
    TempDir dir;
    // Only elements named exactly mijnlabel count as entries. <Mijnlabel/> and the comment between
    // the two are passed over, so the list holds 2 although aantal says 3.
    const std::string path = dir.Write(
        "m\xC3\xA9_labels.xml",
        "<mijnlabels aantal=\"3\">\n <algemeen><bewerker>Jo</bewerker></algemeen>\n"
        " <mijnlabel starttijd=\"00:01:02\" eindtijd=\"75\" startrij=\"12\" eindrij=\"-3\">\n"
        "  <naam>groet</naam><tekst>Hallo &amp; welkom</tekst>\n </mijnlabel>\n"
        " <Mijnlabel/><!-- mijnlabel -->\n <mijnlabel startrij=\"x\"/>\n</mijnlabels>\n");
    const auto root = mijn_labels::LoadMijnlabels(path);
    EXPECT_EQ(root->Algemeen()->Bewerker(), "Jo");
    const auto list = root->Mijnlabel();
    ASSERT_EQ(list->Count(), 2);
    const auto hit = list->Items(0);
    EXPECT_EQ(hit->Naam(), "groet");
    // The two row attributes are converted to integers, sign included, whereas the times below
    // come back as the text in the file: "00:01:02" and "75" are both left as they are.
    EXPECT_EQ(hit->Startrij(), 12);
    EXPECT_EQ(hit->Eindrij(), -3);
    EXPECT_EQ(hit->Starttijd(), "00:01:02");
    EXPECT_EQ(hit->Eindtijd(), "75");
    EXPECT_EQ(hit->Tekst(), "Hallo & welkom");

    const auto odd = list->Items(1);
    EXPECT_EQ(odd->Naam(), "");
    EXPECT_EQ(odd->Starttijd(), "");
    // A value that is not a number passes the load and throws only when it is read, so a caller
    // must expect the error at the accessor.
    EXPECT_THROW(odd->Startrij(), VariantTypeCastError);
}

// ---- results document

// Builds a results document the way the export does.
struct Hit {
    std::string file;
    std::int32_t startrij, eindrij;
    // 64 bits wide, unlike the rows: the tests store 5000000000 here, which does not fit in 32
    // bits.
    std::int64_t starttijd, eindtijd;
    std::string tekst;
};

// Goes through the item handles, one setter per value. Child elements appear in the output in the
// order in which they are first set, so reordering these calls changes the expected strings below.
std::string BuildResults(const std::string& word, const std::vector<Hit>& hits) {
    const auto zoek = labelsearch::NewZoek();
    const auto label = zoek->Zoeklabel();
    label->SetDatum("05-03-2024");
    // A fixed number, independent of how many hits are passed; the tests with two hits and with
    // none both expect found="18".
    label->SetFound(18);
    label->SetNaam(word);
    for (const Hit& hit : hits) {
        // Resultaten is asked for only inside the loop. The element comes into being on first use,
        // so a search without hits leaves it out of the document.
        const auto bestand = zoek->Resultaten()->Add();
        // Filenaam and Tekst become child elements, the four numbers between them become
        // attributes of bestand.
        bestand->SetFilenaam(hit.file);
        bestand->SetStartrij(hit.startrij);
        bestand->SetEindrij(hit.eindrij);
        bestand->SetStarttijd(hit.starttijd);
        bestand->SetEindtijd(hit.eindtijd);
        bestand->SetTekst(hit.tekst);
    }
    return zoek->OwnerDocument()->SaveToString();
}

TEST(BindingsTest, ResultsDocumentWithTwoHits) {
    // The second hit carries the awkward values: a negative row, a time beyond 32 bits, a time of
    // -1, a path with a blank and a two-byte letter, and an empty text that must be written as a
    // start and end tag.
    const std::string saved =
        BuildResults("groet", {{"/data/a_labels.xml", 1, 2, 100, 250, "Hallo <daar>"},
                               {"/data/b \xC3\xA9_labels.xml", -4, 7, 5000000000LL, -1, ""}});
    EXPECT_EQ(saved,
              "<?xml version=\"1.0\"?><zoek><zoeklabel datum=\"05-03-2024\" found=\"18\">"
              "<naam>groet</naam></zoeklabel><resultaten>"
              "<bestand startrij=\"1\" eindrij=\"2\" starttijd=\"100\" eindtijd=\"250\">"
              "<filenaam>/data/a_labels.xml</filenaam><tekst>Hallo &lt;daar&gt;</tekst></bestand>"
              "<bestand startrij=\"-4\" eindrij=\"7\" starttijd=\"5000000000\" eindtijd=\"-1\">"
              "<filenaam>/data/b \xC3\xA9_labels.xml</filenaam><tekst></tekst></bestand>"
              "</resultaten></zoek>");
}

TEST(BindingsTest, ResultsDocumentWithoutHitsHasNoResultaten) {
    // Setting an empty word still creates its element, whereas the list that was never touched is
    // absent altogether.
    EXPECT_EQ(BuildResults("", {}),
              "<?xml version=\"1.0\"?><zoek><zoeklabel datum=\"05-03-2024\" found=\"18\">"
              "<naam></naam></zoeklabel></zoek>");
}

TEST(BindingsTest, ResultatenIsItsOwnListOfBestand) {
    const auto zoek = labelsearch::NewZoek();
    zoek->Resultaten()->Add()->SetTekst("b");
    // Insert(0) places the new item before the one already added, so the later call ends up first.
    // Every call of Resultaten has to reach the same element for the count to be 2.
    zoek->Resultaten()->Insert(0)->SetTekst("a");
    ASSERT_EQ(zoek->Resultaten()->Count(), 2);
    EXPECT_EQ(zoek->Resultaten()->Items(0)->Tekst(), "a");
    EXPECT_EQ(zoek->Resultaten()->Items(1)->Tekst(), "b");
    EXPECT_EQ(zoek->Resultaten()->NodeName(), "resultaten");
}

// The same hits appended in one call each, without item handles.
std::string AppendResults(const std::string& word, const std::vector<Hit>& hits) {
    // The heading is built with the same calls and values as in BuildResults, so a difference
    // between the two outputs can only come from the way the hits are written.
    const auto zoek = labelsearch::NewZoek();
    const auto label = zoek->Zoeklabel();
    label->SetDatum("05-03-2024");
    label->SetFound(18);
    label->SetNaam(word);
    for (const Hit& hit : hits) {
        zoek->Resultaten()->AppendBestand(hit.file, hit.startrij, hit.eindrij, hit.starttijd,
                                          hit.eindtijd, hit.tekst);
    }
    return zoek->OwnerDocument()->SaveToString();
}

// Compares the two ways of writing with each other; the exact form itself is pinned by
// ResultsDocumentWithTwoHits. The lowest integers are written as a subtraction because the
// positive literal would overflow its type, and the control-character text is given a length so
// that it does not end at its NUL.
TEST(BindingsTest, AppendBestandWritesTheBytesOfTheAccessors) {
    // Texts that the writer escapes or must pass through unchanged, and the integer extremes.
    const std::vector<std::vector<Hit>> cases = {
        {{"/data/a&b_labels.xml", 0, 0, 0, 0, "a < b & c > d"}},
        {{"/q\"uote'_labels.xml", 1, 2, 3, 4, "\"double\" and 'single'"},
         {"", -2147483647 - 1, 2147483647, -9223372036854775807LL - 1, 9223372036854775807LL, ""}},
        {{"/data/tab\t_labels.xml", 5, 6, 7, 8, "tab\there\r\nline\rend\n"}},
        {{"/data/ctl_labels.xml", 9, 10, 11, 12, std::string("bell\x07 nul\0 esc\x1B", 16)}},
        {{"/data/d\xC3\xA9j\xC3\xA0_labels.xml", 3, 4, 5000000000LL, -1,
          "\xE2\x82\xAC \xF0\x9F\x8E\xB5 ]]> &amp;"}},
        {},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // The word needs escaping as well, so the heading is covered along with the hits.
        EXPECT_EQ(AppendResults("w & <w>", cases[i]), BuildResults("w & <w>", cases[i]));
    }
}

TEST(BindingsTest, AppendedBestandIsAnItemOfTheList) {
    const auto zoek = labelsearch::NewZoek();
    const auto resultaten = zoek->Resultaten();
    resultaten->Add()->SetTekst("first");
    ASSERT_EQ(resultaten->Count(), 1);  // fills the list's cache before the append
    resultaten->AppendBestand("/f_labels.xml", 3, 4, 5000000000LL, 6, "second");
    ASSERT_EQ(resultaten->Count(), 2);
    // The item was appended without a handle, yet the list must find it at index 1, after the one
    // added earlier. A cache left at one item would miss it.
    const auto item = resultaten->Items(1);
    EXPECT_EQ(item->Filenaam(), "/f_labels.xml");
    EXPECT_EQ(item->Startrij(), 3);
    EXPECT_EQ(item->Eindrij(), 4);
    // Read as attribute text, so all ten digits are compared as they were written.
    EXPECT_EQ(item->GetAttribute("starttijd"), "5000000000");
    EXPECT_EQ(item->Eindtijd(), 6);
    EXPECT_EQ(item->Tekst(), "second");
}

// ---- settings document

TEST(BindingsTest, NewSettingsDocumentAsFirstStartWritesIt) {
    TempDir dir;
    const std::string path = dir.PathOf("gleanorsetting.xml");
    {
        // The block ends the first document before the file is loaded again, so the values read
        // below can come only from the disk.
        const auto invoer = settings::NewInvoer();
        invoer->SetTitel("Gleanor");
        invoer->SetAuteur("Quillmoor");
        invoer->SetBeschrijving("d");
        invoer->SetLeesdir("/home/u/");
        // The boolean is stored as the word "false", which GetAttribute later returns as text.
        invoer->Files()->SetAttribute("use", false);
        // An empty value is still set, so that the element exists in the file and reading it later
        // adds nothing.
        invoer->Files()->SetFn_results("");
        invoer->Files()->SetFn_availablelabels("");
        invoer->OwnerDocument()->SaveToFile(path);
    }
    EXPECT_EQ(ReadFile(path),
              "<?xml version=\"1.0\"?><invoer><titel>Gleanor</titel><auteur>Quillmoor</auteur>"
              "<beschrijving>d</beschrijving><leesdir>/home/u/</leesdir><files use=\"false\">"
              "<fn_results></fn_results><fn_availablelabels></fn_availablelabels></files>"
              "</invoer>");

    // Reading every value back, as start-up does, adds only the missing write directory, last.
    const auto loaded = settings::LoadInvoer(path);
    EXPECT_EQ(loaded->Titel(), "Gleanor");
    EXPECT_EQ(loaded->Auteur(), "Quillmoor");
    EXPECT_EQ(loaded->Beschrijving(), "d");
    EXPECT_EQ(loaded->Leesdir(), "/home/u/");
    // This element is not in the file. The read returns an empty string and also appends the
    // element to the tree, which the last check relies on.
    EXPECT_EQ(loaded->Schrijfdir(), "");
    EXPECT_EQ(loaded->Files()->GetAttribute("use"), std::optional<std::string>("false"));
    EXPECT_EQ(loaded->Files()->Fn_results(), "");
    EXPECT_EQ(loaded->Files()->Fn_availablelabels(), "");
    const std::string written = ReadFile(path);
    // Cuts the 9 characters of </invoer> off the file's text and puts the new element in front of
    // the closing tag. Any other element added by the reads above would break the equality.
    EXPECT_EQ(loaded->OwnerDocument()->SaveToString(),
              written.substr(0, written.size() - std::string("</invoer>").size()) +
                  "<schrijfdir></schrijfdir></invoer>");
}

}  // namespace
}  // namespace gleanor::xml
