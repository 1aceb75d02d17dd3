// Element nodes: text rules, integer attributes, generic attributes and reads that add nodes.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "documents/XmlDocument.h"

namespace gleanor::xml {
namespace {

// The root of a document parsed from `xml`.
TXMLNode RootOf(const std::string& xml) {
    // The document is a local, so the returned node is given the shared pointer; tests get back to
    // the document through the node.
    const DocumentPtr doc = TXMLDocument::LoadFromString(xml);
    return TXMLNode(doc, doc->Doc().document_element());
}

// ---- text rules

struct TextCase {
    const char* name;
    const char* xml;
    const char* text;   // expected text; nullptr when reading must fail
    const char* saved;  // the document after the read
};

// Prints the case name in failure messages in place of the structure's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextRuleTest : public ::testing::TestWithParam<TextCase> {};

// The saved form is compared on both paths, because a read may change the document: an empty
// element gains a text node, while a failed read must leave the content untouched.
TEST_P(TextRuleTest, ReadsTheSingleTextNodeOrFails) {
    const TextCase& c = GetParam();
    TXMLNode root = RootOf(c.xml);
    if (c.text != nullptr) {
        EXPECT_EQ(root.Text(), c.text);
    } else {
        try {
            root.Text();
            FAIL() << "read text from mixed content";
        } catch (const XmlNodeError& e) {
            EXPECT_STREQ(e.what(), "Element \"naam\" does not contain a single text node");
        }
    }
    EXPECT_EQ(root.OwnerDocument()->SaveToString(), c.saved);
}

// Reading succeeds for an element with one text or CDATA child, or with no child at all. The last
// four cases fail because something else is present: a child element, a comment beside the text,
// or a second text-like node. A CDATA section is still saved as CDATA after its text was read.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextRuleTest,
    ::testing::Values(
        TextCase{"Plain", "<naam>abc</naam>", "abc", "<naam>abc</naam>"},
        TextCase{"Escapes", "<naam>a&lt;b&amp;c</naam>", "a<b&c", "<naam>a&lt;b&amp;c</naam>"},
        TextCase{"Cdata", "<naam><![CDATA[a<b]]></naam>", "a<b", "<naam><![CDATA[a<b]]></naam>"},
        // An empty element gains an empty text node, written as a start and an end tag.
        TextCase{"EmptyElement", "<naam/>", "", "<naam></naam>"},
        TextCase{"BlanksDropped", "<naam>  \r\n\t </naam>", "", "<naam></naam>"},
        TextCase{"InnerBlanksKept", "<naam> a b </naam>", " a b ", "<naam> a b </naam>"},
        TextCase{"ChildElement", "<naam><b>x</b></naam>", nullptr, "<naam><b>x</b></naam>"},
        TextCase{"Mixed", "<naam>a<b/>c</naam>", nullptr, "<naam>a<b/>c</naam>"},
        TextCase{"CommentAndText", "<naam><!--c-->x</naam>", nullptr, "<naam><!--c-->x</naam>"},
        TextCase{"TextAndCdata", "<naam>x<![CDATA[y]]></naam>", nullptr,
                 "<naam>x<![CDATA[y]]></naam>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlNodeTest, SetTextReplacesOrAddsTheTextNode) {
    TXMLNode filled = RootOf("<naam>old</naam>");
    // The argument is plain text, not markup: the special characters are stored as they are and
    // escaped when the document is saved.
    filled.SetText("new & <more>");
    EXPECT_EQ(filled.OwnerDocument()->SaveToString(), "<naam>new &amp; &lt;more&gt;</naam>");

    TXMLNode empty = RootOf("<naam/>");
    empty.SetText("x");
    EXPECT_EQ(empty.Text(), "x");

    // Writing follows the same single-text-node rule as reading, and the refusal must come before
    // the child element is touched.
    TXMLNode mixed = RootOf("<naam><b/></naam>");
    try {
        mixed.SetText("x");
        FAIL() << "replaced mixed content";
    } catch (const XmlNodeError& e) {
        EXPECT_STREQ(e.what(), "Element \"naam\" does not contain a single text node");
    }
    EXPECT_EQ(mixed.OwnerDocument()->SaveToString(), "<naam><b/></naam>");
}

// The parser drops the blanks, leaving an empty element. Text() reports such an element as an
// empty string, whereas NodeValue() reports no value.
TEST(XmlNodeTest, NodeValueIsNullWhenTextIsEmpty) {
    EXPECT_EQ(RootOf("<i>  </i>").NodeValue(), std::nullopt);
    EXPECT_EQ(RootOf("<i>Ann</i>").NodeValue(), std::optional<std::string>("Ann"));
}

// ---- integer attributes

enum class Outcome { Value, Null, NotANumber, Overflow };

// The value counts just for Outcome::Value; the other cases pass 0 as a filler.
struct IntCase {
    const char* name;
    const char* attribute;  // the whole attribute text, or "" for none
    Outcome outcome;
    std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class AttributeIntTest : public ::testing::TestWithParam<IntCase> {};

// A successful read returns early, so the code after the handlers deals with errors alone. The
// exception type separates overflow from the two conversion failures, and the message then
// separates a null value from text that is not a number.
TEST_P(AttributeIntTest, ConvertsOrRaisesTheVariantError) {
    const IntCase& c = GetParam();
    // An empty attribute text gives "<m />", which is still well formed, so the missing attribute
    // is reached through the same path.
    TXMLNode root = RootOf(std::string("<m ") + c.attribute + "/>");
    std::string message;
    try {
        const std::int32_t value = root.AttributeInt("n");
        ASSERT_EQ(c.outcome, Outcome::Value) << "read " << value;
        EXPECT_EQ(value, c.value);
        return;
    } catch (const VariantTypeCastError& e) {
        message = e.what();
        // This check lets Outcome::Value through; the switch below reports that case as an
        // unexpected error.
        EXPECT_NE(c.outcome, Outcome::Overflow);
    } catch (const VariantOverflowError& e) {
        message = e.what();
        EXPECT_EQ(c.outcome, Outcome::Overflow);
    }
    switch (c.outcome) {
        case Outcome::Null:
            EXPECT_EQ(message, "Could not convert variant of type (Null) into type (Integer)");
            break;
        case Outcome::NotANumber:
            EXPECT_EQ(message, "Could not convert variant of type (OleStr) into type (Integer)");
            break;
        case Outcome::Overflow:
            EXPECT_EQ(message,
                      "Overflow while converting variant of type (OleStr) into type (Integer)");
            break;
        case Outcome::Value:
            ADD_FAILURE() << "unexpected error: " << message;
    }
}

// Empty and missing attributes count as null, but two blanks are text that is not a number. The
// limits are tested on both sides, 2147483647 against 2147483648. Twenty nines exceed even 64 bits
// and must still be an overflow, while the same digits followed by "x" are not a number, so the
// whole text has to be checked before an overflow is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeIntTest,
    ::testing::Values(
        IntCase{"Twelve", "n=\"12\"", Outcome::Value, 12},
        IntCase{"Negative", "n=\"-3\"", Outcome::Value, -3},
        IntCase{"PlusSign", "n=\"+8\"", Outcome::Value, 8},
        IntCase{"Blanks", "n=\" 7 \"", Outcome::Value, 7},
        IntCase{"Max", "n=\"2147483647\"", Outcome::Value, 2147483647},
        IntCase{"Min", "n=\"-2147483648\"", Outcome::Value, INT32_MIN},
        IntCase{"Empty", "n=\"\"", Outcome::Null, 0}, IntCase{"Missing", "", Outcome::Null, 0},
        IntCase{"OnlyBlanks", "n=\"  \"", Outcome::NotANumber, 0},
        IntCase{"Letters", "n=\"abc\"", Outcome::NotANumber, 0},
        IntCase{"TrailingLetters", "n=\"12abc\"", Outcome::NotANumber, 0},
        IntCase{"Fraction", "n=\"1.5\"", Outcome::NotANumber, 0},
        IntCase{"Hex", "n=\"0x10\"", Outcome::NotANumber, 0},
        IntCase{"SignOnly", "n=\"-\"", Outcome::NotANumber, 0},
        IntCase{"HugeWithLetter", "n=\"99999999999999999999x\"", Outcome::NotANumber, 0},
        IntCase{"AboveMax", "n=\"2147483648\"", Outcome::Overflow, 0},
        IntCase{"BelowMin", "n=\"-2147483649\"", Outcome::Overflow, 0},
        IntCase{"BeyondSixtyFourBits", "n=\"99999999999999999999\"", Outcome::Overflow, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlNodeTest, SetAttributeIntWritesDecimal) {
    TXMLNode root = RootOf("<m/>");
    root.SetAttributeInt("a", -42);
    root.SetAttributeInt("b", 0);
    // The setter takes values wider than 32 bits. AttributeInt could not return this one, as it is
    // above 2147483647.
    root.SetAttributeInt("c", 5000000000LL);
    EXPECT_EQ(root.OwnerDocument()->SaveToString(), "<m a=\"-42\" b=\"0\" c=\"5000000000\"/>");
}

// ---- reads that add nodes

TEST(XmlNodeTest, ReadingMissingChildAndAttributeAddsThemEmpty) {
    // Missing nodes are appended in the order of the reads: "naam" and then "Tekst" after the
    // existing child, and "a" after "b". Changing the order of the reads changes the expected
    // text.
    TXMLNode root = RootOf("<m b=\"1\"><tekst>t</tekst></m>");
    EXPECT_EQ(root.ChildText("naam"), "");
    EXPECT_EQ(root.AttributeText("a"), "");
    EXPECT_EQ(root.ChildText("tekst"), "t");
    // The first element of that exact name is used; a look-alike is not.
    EXPECT_EQ(root.ChildText("Tekst"), "");
    EXPECT_EQ(root.OwnerDocument()->SaveToString(),
              "<m b=\"1\" a=\"\"><tekst>t</tekst><naam></naam><Tekst></Tekst></m>");
    // A second read finds what the first one added.
    root.ChildText("naam");
    EXPECT_EQ(root.OwnerDocument()->SaveToString(),
              "<m b=\"1\" a=\"\"><tekst>t</tekst><naam></naam><Tekst></Tekst></m>");
}

TEST(XmlNodeTest, GenericAttributeAccess) {
    TXMLNode root = RootOf("<files x=\"1\"/>");
    // Unlike AttributeText, this read reports a missing attribute as no value and leaves the
    // document unchanged.
    EXPECT_EQ(root.GetAttribute("use"), std::nullopt);
    EXPECT_EQ(root.OwnerDocument()->SaveToString(), "<files x=\"1\"/>");

    root.SetAttribute("use", false);
    root.SetAttribute("on", true);
    // A string literal converts to bool more readily than to std::string, so without an overload
    // for character pointers this would be stored as "true".
    root.SetAttribute("text", "literal");
    root.SetAttribute("opt", std::optional<std::string>("v"));
    EXPECT_EQ(root.GetAttribute("use"), std::optional<std::string>("false"));
    EXPECT_EQ(root.OwnerDocument()->SaveToString(),
              "<files x=\"1\" use=\"false\" on=\"true\" text=\"literal\" opt=\"v\"/>");

    // An empty optional and a null pointer both remove the attribute instead of storing an empty
    // value.
    root.SetAttribute("x", std::nullopt);
    root.SetAttribute("on", static_cast<const char*>(nullptr));
    // Setting an existing attribute changes its value in place, so "use" keeps its position before
    // "text".
    root.SetAttribute("use", true);
    EXPECT_EQ(root.OwnerDocument()->SaveToString(),
              "<files use=\"true\" text=\"literal\" opt=\"v\"/>");
}

}  // namespace
}  // namespace gleanor::xml
