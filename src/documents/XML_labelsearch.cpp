#include "documents/XML_labelsearch.h"

namespace gleanor::xml::labelsearch {

IXMLZoekType NewZoek() {
    DocumentPtr doc = TXMLDocument::NewDocument();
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
    const TXMLNode item = InsertItem(index);
    return std::make_shared<TXMLBestandType>(item.OwnerDocument(), item.Node());
}

// TXMLBestandType

std::int32_t TXMLBestandType::Starttijd() { return AttributeInt("starttijd"); }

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
