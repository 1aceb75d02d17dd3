// Saving: the whole document or nothing, with the system's reason on failure.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>
#include <string>

#include "documents/XmlDocument.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::ReadFile;
using test::TempDir;

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromUtf8(path)); }

std::string SaveError(const DocumentPtr& doc, const std::string& path) {
    try {
        doc->SaveToFile(path);
    } catch (const XmlSaveError& e) {
        return e.what();
    }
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
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    root.append_child("big").append_child(pugi::node_pcdata).set_value(big.c_str());
    root.append_child("tail");
    TempDir dir;
    const std::string path = dir.PathOf("big.xml");
    doc->SaveToFile(path);
    const std::string expected = doc->SaveToString();
    ASSERT_GT(expected.size(), 5u * 1024 * 1024);
    EXPECT_TRUE(ReadFile(path) == expected);
}

TEST(XmlSaveTest, MissingFolderFailsAndCreatesNothing) {
    TempDir dir;
    const std::string path = dir.PathOf("absent/out.xml");
    EXPECT_EQ(SaveError(Sample(), path), "Cannot save \"" + path + "\": No such file or directory");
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
    dir.Write("target.xml/inside.txt", "keep");
    const std::string message = SaveError(Sample(), folder);
    EXPECT_EQ(message.rfind("Cannot save \"" + folder + "\": ", 0), 0u) << message;
    EXPECT_GT(message.size(), ("Cannot save \"" + folder + "\": ").size()) << "no reason given";
    EXPECT_EQ(ReadFile(dir.PathOf("target.xml/inside.txt")), "keep");
}

}  // namespace
}  // namespace gleanor::xml
