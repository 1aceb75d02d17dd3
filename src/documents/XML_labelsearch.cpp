/*
 * Builds and reads the tree of a search-results document through typed handles over one shared
 * document. NewZoek makes the root, whose children are created when first asked for, so the order
 * of the first calls to Zoeklabel and Resultaten sets their order in a new document. Hits go in
 * either through handles from Add or Insert, or in one step through AppendBestand, which writes
 * the nodes itself and then marks the document's structure as changed.
 */
#include "documents/XML_labelsearch.h"

#include <charconv>

namespace gleanor::xml::labelsearch {

IXMLZoekType NewZoek() {
    DocumentPtr doc = TXMLDocument::NewDocument();
    // A new document has only its declaration, so BindRoot finds no element and appends the root;
    // this must run before doc is moved away.
    const pugi::xml_node root = BindRoot(*doc, "zoek");
    return std::make_shared<TXMLZoekType>(std::move(doc), root);
}

// TXMLZoekType

IXMLZoeklabelType TXMLZoekType::Zoeklabel() {
    return std::make_shared<TXMLZoeklabelType>(doc_, ChildNode("zoeklabel").Node());
}

IXMLResultatenType TXMLZoekType::Resultaten() {
    const pugi::xml_node node = ChildNode("resultaten").Node();
    if (!resultaten_ || resultaten_->Node() != node) {
        resultaten_ = std::make_shared<TXMLResultatenType>(doc_, node);
    }
    return resultaten_;
}

// TXMLZoeklabelType

std::string TXMLZoeklabelType::Datum() { return AttributeText("datum"); }

// Until SetFound has run on a new document this raises VariantTypeCastError, as the empty
// attribute is no number.
std::int32_t TXMLZoeklabelType::Found() { return AttributeInt("found"); }

std::string TXMLZoeklabelType::Naam() { return ChildText("naam"); }

void TXMLZoeklabelType::SetDatum(const std::string& value) { SetAttributeText("datum", value); }

void TXMLZoeklabelType::SetFound(std::int32_t value) { SetAttributeInt("found", value); }

void TXMLZoeklabelType::SetNaam(const std::string& value) { SetChildText("naam", value); }

// TXMLResultatenType

TXMLResultatenType::TXMLResultatenType(DocumentPtr doc, pugi::xml_node node)
    : TXMLNode(doc, node), TXMLNodeCollection(TXMLNode(doc, node), "bestand") {}

IXMLBestandType TXMLResultatenType::Items(int index) {
    const TXMLNode item = Nodes(index);
    return std::make_shared<TXMLBestandType>(item.OwnerDocument(), item.Node());
}

IXMLBestandType TXMLResultatenType::Add() {
    const TXMLNode item = AddItem();
    return std::make_shared<TXMLBestandType>(item.OwnerDocument(), item.Node());
}

IXMLBestandType TXMLResultatenType::Insert(int index) {
    // Unlike in Items, which counts only bestand elements, the index counts all child nodes; one
    // equal to their number appends, a larger or negative one raises std::out_of_range.
    const TXMLNode item = InsertItem(index);
    return std::make_shared<TXMLBestandType>(item.OwnerDocument(), item.Node());
}

namespace {

// Sets an attribute to the decimal text of an integer, as SetAttributeInt writes it.
void SetDecimal(pugi::xml_attribute attribute, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters; to_chars writes no end mark,
    // so the length is passed on.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    attribute.set_value(digits, static_cast<std::size_t>(end - digits));
}

// Appends a child element holding one text node, as SetChildText does on a new child.
void AppendTextChild(pugi::xml_node parent, const char* name, std::string_view text) {
    // An empty text still gets its text node, and the view needs no NUL at its end since its size
    // is given.
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

}  // namespace

void TXMLResultatenType::AppendBestand(std::string_view filenaam, std::int32_t startrij,
                                       std::int32_t eindrij, std::int64_t starttijd,
                                       std::int64_t eindtijd, std::string_view tekst) {
    // The item is new, so its attributes and children are appended without the search for an
    // existing one that the setters make.
    pugi::xml_node item = TXMLNode::Node().append_child("bestand");
    // Attributes and child elements are kept apart, so this order gives the same tree as the
    // accessors called in theirs.
    SetDecimal(item.append_attribute("startrij"), startrij);
    SetDecimal(item.append_attribute("eindrij"), eindrij);
    SetDecimal(item.append_attribute("starttijd"), starttijd);
    SetDecimal(item.append_attribute("eindtijd"), eindtijd);
    AppendTextChild(item, "filenaam", filenaam);
    AppendTextChild(item, "tekst", tekst);
    // Lists over this document rescan, as after Add().
    TXMLNode::OwnerDocument()->StructureChanged();
}

// TXMLBestandType

std::int32_t TXMLBestandType::Starttijd() { return AttributeInt("starttijd"); }

// The setter takes 64 bits but this reads 32: after SetEindtijd(3000000000) the whole number is in
// the document, and reading it here raises VariantOverflowError.
std::int32_t TXMLBestandType::Eindtijd() { return AttributeInt("eindtijd"); }

std::int32_t TXMLBestandType::Startrij() { return AttributeInt("startrij"); }

std::int32_t TXMLBestandType::Eindrij() { return AttributeInt("eindrij"); }

std::string TXMLBestandType::Filenaam() { return ChildText("filenaam"); }

std::string TXMLBestandType::Tekst() { return ChildText("tekst"); }

// Times are written whole: a value beyond 32 bits is kept, not truncated.
void TXMLBestandType::SetStarttijd(std::int64_t value) { SetAttributeInt("starttijd", value); }

void TXMLBestandType::SetEindtijd(std::int64_t value) { SetAttributeInt("eindtijd", value); }

void TXMLBestandType::SetStartrij(std::int32_t value) { SetAttributeInt("startrij", value); }

void TXMLBestandType::SetEindrij(std::int32_t value) { SetAttributeInt("eindrij", value); }

void TXMLBestandType::SetFilenaam(const std::string& value) { SetChildText("filenaam", value); }

void TXMLBestandType::SetTekst(const std::string& value) { SetChildText("tekst", value); }

}  // namespace gleanor::xml::labelsearch
