// Saving: every text back as it was, the whole document or nothing, with the system's reason on
// failure.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "documents/XmlDocument.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::ReadFile;
using test::TempDir;

// Saves documents, to a file or to a string, and compares the bytes with a literal, with each
// other, or with what pugixml writes itself. Documents come from parsed text, from the binding's
// setters, or from pugixml nodes added directly, and some are loaded again to show that their
// values survive. Failing saves go through one helper that turns the exception into text, after
// which the tests look at what is left on disk. Each test builds its own documents and folders, so
// the tests can run in any order.
bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromUtf8(path)); }

// The names in a folder, hidden ones included.
std::set<std::string> Names(const std::string& folder) {
    // A directory is listed in no fixed order; a set makes the result comparable with a literal.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Only XmlSaveError becomes text here; an exception of another type passes through and fails the
// test.
std::string SaveError(const DocumentPtr& doc, const std::string& path) {
    try {
        doc->SaveToFile(path);
    } catch (const XmlSaveError& e) {
        return e.what();
    }
    // Equals none of the expected messages, so a save that wrongly succeeds shows up as a
    // mismatch.
    return "<saved>";
}

DocumentPtr Sample() {
    return TXMLDocument::LoadFromString("<?xml version=\"1.0\"?><r>\xC3\xA9</r>");
}

TEST(XmlSaveTest, WritesUtf8WithoutMarkAndReplacesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.Write("r\xC3\xA9sultaat.xml", "old content that is longer");
    Sample()->SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\"?><r>\xC3\xA9</r>");
    // Loading the file and saving it again must give the same bytes, so a save adds nothing that a
    // second one would change.
    EXPECT_EQ(TXMLDocument::LoadFromFile(path)->SaveToString(), ReadFile(path));
}

TEST(XmlSaveTest, ADocumentOfSeveralMegabytesIsWrittenWhole) {
    // Many small writes that cross block boundaries, and one text longer than a block.
    const DocumentPtr doc = TXMLDocument::NewDocument();
    pugi::xml_node root = doc->Doc().append_child("r");
    for (int i = 0; i < 60000; ++i) {
        root.append_child("e")
            .append_child(pugi::node_pcdata)
            .set_value(("item " + std::to_string(i) + " & <more>").c_str());
    }
    // The odd 17 bytes keep the length from being a multiple of a power-of-two block, so the text
    // ends partway through one.
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    root.append_child("big").append_child(pugi::node_pcdata).set_value(big.c_str());
    // An element after the long text shows that output continues in the right place.
    root.append_child("tail");
    TempDir dir;
    const std::string path = dir.PathOf("big.xml");
    doc->SaveToFile(path);
    const std::string expected = doc->SaveToString();
    // Guards the test's own premise. The 60000 items take about 2.15 million bytes and the long
    // text 3.15 million, just above the limit of 5242880, so making either noticeably smaller
    // fails here.
    ASSERT_GT(expected.size(), 5u * 1024 * 1024);
    // Compared as a boolean so that a mismatch does not print megabytes.
    EXPECT_TRUE(ReadFile(path) == expected);
}

TEST(XmlSaveTest, MissingFolderFailsAndCreatesNothing) {
    TempDir dir;
    const std::string path = dir.PathOf("absent/out.xml");
    EXPECT_EQ(SaveError(Sample(), path), "Cannot save \"" + path + "\": No such file or directory");
    // The save must not create the absent parent folder either.
    EXPECT_FALSE(Exists(dir.PathOf("absent")));
}

TEST(XmlSaveTest, ParentThatIsAFileFails) {
    TempDir dir;
    const std::string file = dir.Write("plain.txt", "keep");
    const std::string message = SaveError(Sample(), file + "/out.xml");
    EXPECT_EQ(message, "Cannot save \"" + file + "/out.xml\": Not a directory");
    EXPECT_EQ(ReadFile(file), "keep");
}

TEST(XmlSaveTest, TargetThatIsAFolderFailsAndKeepsIt) {
    TempDir dir;
    const std::string folder = dir.MakeDir("target.xml");
    // With a file inside, the test also notices a save that clears the folder before failing.
    dir.Write("target.xml/inside.txt", "keep");
    EXPECT_EQ(SaveError(Sample(), folder), "Cannot save \"" + folder + "\": Is a directory");
    EXPECT_EQ(ReadFile(dir.PathOf("target.xml/inside.txt")), "keep");
}

struct RoundTripCase {
    const char* name;
    std::string text;
};

// Puts each text in an attribute and in a child element of the same document, since XML readers
// normalise the two differently: a literal CR LF becomes LF in both, and a literal tab or LF
// becomes a blank in an attribute value.
TEST(XmlSaveTest, EveryTextReadsBackExactly) {
    // What a reader would change when written as it stands: CR anywhere, tab and LF in values.
    const RoundTripCase cases[] = {
        {"tab", "\t"},
        {"LF", "\n"},
        {"CR", "\r"},
        {"CR LF", "\r\n"},
        {"LF CR", "\n\r"},
        {"all three among text", "a\tb\nc\rd\r\ne\r"},
        {"blanks around", "  x  "},
        {"blanks and line breaks only", " \t\r\n "},
        {"one blank", " "},
        {"markup", "a & <b> \"c\" 'd' ]]>"},
        {"other control characters", "\x01 \x1F"},
        {"non-ASCII", "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr doc = TXMLDocument::NewDocument();
        TXMLNode root(doc, BindRoot(*doc, "invoer"));
        root.SetAttributeText("a", c.text);
        root.SetChildText("titel", c.text);
        root.SetChildText("leeg", "");
        // Set after the difficult value, so it reads back correctly only if that value was closed
        // properly.
        root.SetAttributeText("b", "after");
        TempDir dir;
        const std::string path = dir.PathOf("gleanorsetting.xml");
        doc->SaveToFile(path);
        EXPECT_EQ(ReadFile(path), doc->SaveToString());

        const DocumentPtr loaded = TXMLDocument::LoadFromFile(path);
        TXMLNode back(loaded, BindRoot(*loaded, "invoer"));
        EXPECT_EQ(back.GetAttribute("a"), c.text);
        EXPECT_EQ(back.ChildText("titel"), c.text);
        EXPECT_EQ(back.ChildText("leeg"), "");
        EXPECT_EQ(back.GetAttribute("b"), "after");
    }
}

// Pins the exact bytes, which a round trip alone cannot. An attribute gets references for tab, LF
// and CR; element text only for CR, unless it is all white space.
TEST(XmlSaveTest, TabLineFeedAndCarriageReturnAreWrittenAsReferences) {
    const DocumentPtr doc = TXMLDocument::NewDocument();
    TXMLNode root(doc, BindRoot(*doc, "r"));
    root.SetAttributeText("a", "1\t2\n3\r4");
    root.SetText("1\t2\n3\r4\r\n");
    // Here even the blank becomes &#32;, because pugixml by default drops text that consists of
    // literal white space only.
    root.SetChildText("blank", " \t\n\r");
    EXPECT_EQ(doc->SaveToString(),
              "<?xml version=\"1.0\"?><r a=\"1&#9;2&#10;3&#13;4\">1\t2\n3&#13;4&#13;\n"
              "<blank>&#32;&#9;&#10;&#13;</blank></r>");
}

// pugixml's own writer, raw, which the serialiser follows wherever no character needs a reference.
std::string PugiBytes(const DocumentPtr& doc) {
    // pugixml may deliver its output in several pieces, so each call appends.
    struct Collect : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } collect;
    // Without format_no_declaration pugixml would add a declaration to a document that has none;
    // one that is a node of the document is still written.
    doc->Doc().save(collect, "", pugi::format_raw | pugi::format_no_declaration,
                    pugi::encoding_utf8);
    return collect.out;
}

TEST(XmlSaveTest, EveryKindOfNodeIsWrittenAsPugixmlWritesIt) {
    const DocumentPtr doc = TXMLDocument::LoadFromString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- before --><?pi before?>"
        "<r a=\"x &amp; &quot;y&quot; &lt; 'z' >\" b=\"\"><e/><t>a &lt; b &gt; c</t>"
        "<c><![CDATA[<raw> & ]]></c><m>text<!--c--><?p v?>tail<e2 q='1'/></m>"
        "<deep><d1><d2><d3>x</d3></d2></d1></deep></r><!--after-->");
    pugi::xml_node root = doc->Doc().document_element();
    // Contents that the writer must break up to keep the document well-formed.
    root.append_child(pugi::node_cdata).set_value("a]]>b]]>");
    root.append_child(pugi::node_cdata);
    // Breaks both rules for comments at once: no double hyphen inside, and no hyphen at the end.
    root.append_child(pugi::node_comment).set_value("a--b-");
    root.append_child(pugi::node_comment);
    pugi::xml_node pi = root.append_child(pugi::node_pi);
    pi.set_name("pi");
    // A literal ?> would end the instruction early and leave the w outside it.
    pi.set_value("v?>w");
    root.append_child(pugi::node_pi).set_name("empty");
    root.append_child(pugi::node_pcdata);
    root.append_child("tail").append_attribute("x") = "\xC3\xA9";
    EXPECT_EQ(doc->SaveToString(), PugiBytes(doc));
}

// References are not recognised inside CDATA, so a CR there could not survive reading; the section
// has to become escaped text.
TEST(XmlSaveTest, ACdataSectionHoldingACarriageReturnIsWrittenAsText) {
    const DocumentPtr doc = TXMLDocument::LoadFromString("<r><naam><![CDATA[x]]></naam></r>");
    TXMLNode naam(doc, doc->Doc().document_element().first_child());
    naam.SetText("a\r\nb <c>");
    EXPECT_EQ(doc->SaveToString(), "<r><naam>a&#13;\nb &lt;c&gt;</naam></r>");
    const DocumentPtr loaded = TXMLDocument::LoadFromString(doc->SaveToString());
    EXPECT_EQ(TXMLNode(loaded, loaded->Doc().document_element()).ChildText("naam"), "a\r\nb <c>");
}

TEST(XmlSaveTest, ADeeplyNestedDocumentIsWritten) {
    // Deep enough that a writer recursing once per level would be likely to run out of stack.
    constexpr int kDepth = 300000;
    const DocumentPtr doc = TXMLDocument::NewDocument();
    pugi::xml_node node = doc->Doc();
    // Each new element becomes the parent of the next, giving a single chain.
    for (int i = 0; i < kDepth; ++i) node = node.append_child("d");
    node.append_child(pugi::node_pcdata).set_value("x");
    std::string expected = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < kDepth; ++i) expected += "<d>";
    expected += "x";
    for (int i = 0; i < kDepth; ++i) expected += "</d>";
    EXPECT_TRUE(doc->SaveToString() == expected);
}

TEST(XmlSaveTest, ALinkAtThePathIsFollowedAndStaysALink) {
    // A settings file kept in a managed folder, reached through a link.
    TempDir dir;
    const std::string real = dir.Write("managed/real.xml", "old");
    const std::string link = dir.PathOf("gleanorsetting.xml");
    // The relative target is resolved from the link's own folder, not from the working directory.
    ASSERT_EQ(::symlink("managed/real.xml", link.c_str()), 0);
    Sample()->SaveToFile(link);
    // Renaming a new file onto the link's path would replace the link itself and leave the real
    // file old.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "<?xml version=\"1.0\"?><r>\xC3\xA9</r>");
    // Nothing was left beside either of them.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"gleanorsetting.xml", "managed"}));
    EXPECT_EQ(Names(dir.PathOf("managed")), (std::set<std::string>{"real.xml"}));
}

TEST(XmlSaveTest, TheNewFileKeepsThePermissionsOfTheOldOne) {
    TempDir dir;
    const std::string path = dir.Write("gleanorsetting.xml", "old");
    // Differs from common modes for a new file, such as 0600 or 0644, so a match means that the
    // mode was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    Sample()->SaveToFile(path);
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\"?><r>\xC3\xA9</r>");
}

}  // namespace
}  // namespace gleanor::xml
