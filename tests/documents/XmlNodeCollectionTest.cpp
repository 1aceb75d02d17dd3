// Lists of repeated children: which children are items, and the list operations.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "documents/XML_de_labels.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor::xml {
namespace {

// A catalogue root bound from text.
de_labels::IXMLLabelsType Catalogue(const std::string& xml) {
    const DocumentPtr doc = TXMLDocument::LoadFromString(xml);
    // The document is a local here. Callers keep just the root and reach the document again
    // through its OwnerDocument().
    return std::make_shared<de_labels::TXMLLabelsType>(doc, BindRoot(*doc, "labels"));
}

std::vector<std::string> Names(const de_labels::IXMLLabelTypeList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Items(i)->Naam());
    return names;
}

std::string Saved(const de_labels::IXMLLabelsType& root) {
    return root->OwnerDocument()->SaveToString();
}

// The items are a, b and c. The rest are near misses: a name in other case, a comment with the
// item's name as its text, a label one level deeper, and a longer name. X and Y must therefore not
// turn up among the items.
const char* const kMixedChildren =
    "<labels><label><naam>a</naam></label><Label><naam>X</naam></Label><!--label-->"
    "<algemeen><label><naam>Y</naam></label></algemeen><label><naam>b</naam></label>"
    "<labels/><label><naam>c</naam></label></labels>";

TEST(XmlNodeCollectionTest, ItemsAreExactlyNamedChildrenInDocumentOrder) {
    const auto root = Catalogue(kMixedChildren);
    EXPECT_EQ(Names(root->Label()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Catalogue("<labels><algemeen/></labels>")->Label()->Count(), 0);
}

TEST(XmlNodeCollectionTest, ItemOutsideTheListThrows) {
    // The root is a temporary that is gone after this statement, so the list has to work without
    // the caller holding the root.
    const auto list = Catalogue(kMixedChildren)->Label();
    // With three items the valid indexes are 0 to 2; these two lie just outside either end.
    for (int index : {-1, 3}) {
        try {
            list->Nodes(index);
            FAIL() << "item " << index << " exists";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()),
                      "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

// The new item goes after <algemeen>, at the end of the parent, and not directly behind the last
// existing label.
TEST(XmlNodeCollectionTest, AddAppendsAsLastChildOfTheParent) {
    const auto root = Catalogue("<labels><label/><algemeen/></labels>");
    root->Label()->Add()->SetNaam("n");
    EXPECT_EQ(Saved(root), "<labels><label/><algemeen/><label><naam>n</naam></label></labels>");
    EXPECT_EQ(root->Label()->Count(), 2);
}

// Insert takes a position among the parent's children, whereas Items, Nodes and Delete take a
// position among the items. With one label behind two other children, index 2 puts the new label
// before it and index 3, the number of children, appends.
TEST(XmlNodeCollectionTest, InsertCountsEveryChildOfTheParent) {
    struct Case {
        int index;
        const char* saved;
    };
    // Children: <algemeen/>, a comment, <label>; the comment counts as child 1.
    const Case cases[] = {
        {0, "<labels><label><naam>n</naam></label><algemeen/><!--c--><label/></labels>"},
        {1, "<labels><algemeen/><label><naam>n</naam></label><!--c--><label/></labels>"},
        {2, "<labels><algemeen/><!--c--><label><naam>n</naam></label><label/></labels>"},
        {3, "<labels><algemeen/><!--c--><label/><label><naam>n</naam></label></labels>"},
    };
    for (const Case& c : cases) {
        const auto root = Catalogue("<labels><algemeen/><!--c--><label/></labels>");
        const auto list = root->Label();
        // Counting before the insert makes the list look at its items first, so the count
        // afterwards shows that it noticed the change.
        EXPECT_EQ(list->Count(), 1);
        list->Insert(c.index)->SetNaam("n");
        EXPECT_EQ(Saved(root), c.saved) << "index " << c.index;
        EXPECT_EQ(list->Count(), 2) << "index " << c.index;
    }
    const auto root = Catalogue("<labels><algemeen/><!--c--><label/></labels>");
    // Index 4 is one past the append position. A refused insert must leave the document as it was,
    // which the last check confirms.
    EXPECT_THROW(root->Label()->Insert(4), std::out_of_range);
    EXPECT_THROW(root->Label()->Insert(-1), std::out_of_range);
    EXPECT_EQ(Saved(root), "<labels><algemeen/><!--c--><label/></labels>");
}

TEST(XmlNodeCollectionTest, DeleteRemoveAndClearTouchOnlyItems) {
    const auto root = Catalogue(kMixedChildren);
    const auto list = root->Label();
    // Index 1 is the second item, b, although other children stand between a and b.
    list->Delete(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));

    const TXMLNode last = list->Nodes(1);
    // Remove returns the index the item had: c moved from 2 to 1 when b was deleted.
    EXPECT_EQ(list->Remove(last), 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a"}));
    // Not an item: the look-alike, and an item of another document.
    EXPECT_EQ(list->Remove(root->ChildNode("Label")), -1);
    // This node has the same name and content as the remaining item, so a match by content would
    // wrongly remove a. Identity decides.
    EXPECT_EQ(list->Remove(Catalogue(kMixedChildren)->Label()->Nodes(0)), -1);

    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(Saved(root),
              "<labels><Label><naam>X</naam></Label><!--label-->"
              "<algemeen><label><naam>Y</naam></label></algemeen><labels/></labels>");
    EXPECT_THROW(list->Delete(0), std::out_of_range);
}

TEST(XmlNodeCollectionTest, ListSeesItemsAddedOutsideIt) {
    const auto root = Catalogue("<labels><algemeen/></labels>");
    const auto authors = root->Algemeen()->Auteur();
    EXPECT_EQ(authors->Count(), 0);
    // This adds the element through the parent after the list has already counted zero, so the
    // list must not hold on to that earlier result.
    root->Algemeen()->ChildNode("auteur").SetText("Ann");
    ASSERT_EQ(authors->Count(), 1);
    EXPECT_EQ(authors->Items(0), "Ann");
    authors->Add("Bo");
    authors->Insert(0, "Cy");
    EXPECT_EQ(Saved(root),
              "<labels><algemeen><auteur>Cy</auteur><auteur>Ann</auteur><auteur>Bo</auteur>"
              "</algemeen></labels>");
    EXPECT_EQ(authors->Items(2), "Bo");
}

TEST(XmlNodeCollectionTest, FillingInMissingFieldsKeepsTheItemCache) {
    // Reading a missing field adds an element to the item, not to the list's parent: walking
    // the list must not force a rescan per item.
    std::string xml = "<mijnlabels>";
    // The attribute holds the item's position, which lets the loop below check that it got the
    // right item.
    for (int i = 0; i < 500; ++i) xml += "<mijnlabel startrij=\"" + std::to_string(i) + "\"/>";
    xml += "</mijnlabels>";
    const DocumentPtr doc = TXMLDocument::LoadFromString(xml);
    const auto root =
        std::make_shared<mijn_labels::TXMLMijnlabelsType>(doc, BindRoot(*doc, "mijnlabels"));
    ASSERT_EQ(root->Mijnlabel()->Count(), 500);
    // Read after the count, so the first scan is done. A version that changed with each filled-in
    // field would cost 500 scans of 500 children, 250,000 steps instead of one pass.
    const std::uint64_t version = doc->StructureVersion();
    for (int i = 0; i < root->Mijnlabel()->Count(); ++i) {
        const auto entry = root->Mijnlabel()->Items(i);
        EXPECT_EQ(entry->Naam(), "");
        EXPECT_EQ(entry->Startrij(), i);
    }
    EXPECT_EQ(doc->StructureVersion(), version);
    // Both calls must give the same list object; a new one per call would start without the items
    // already found.
    EXPECT_EQ(root->Mijnlabel(), root->Mijnlabel());
}

}  // namespace
}  // namespace gleanor::xml
