/*
 * Opens a labelled file and gives typed access to its segments, whose values are held only in the
 * XML tree. LoadMijnlabels yields the root handle; Mijnlabel gives the list, and Add, Insert or
 * Items a handle for one segment, which shares ownership of the document and so stays usable after
 * the root handle is gone. Getters add what is absent, so even reading can alter the tree.
 */
#include "documents/XML_mijn_labels.h"

namespace gleanor::xml::mijn_labels {

IXMLMijnlabelsType LoadMijnlabels(const std::string& path, const TStopRequest& stop) {
    // The stop is passed down to both the reading and the parsing; a root with another name raises
    // InterfaceNotSupportedError.
    auto [doc, root] = LoadRoot(path, "mijnlabels", stop);
    return std::make_shared<TXMLMijnlabelsType>(std::move(doc), root);
}

// TXMLMijnlabelsType

std::int32_t TXMLMijnlabelsType::Aantal() { return AttributeInt("aantal"); }

std::string TXMLMijnlabelsType::Datum() { return AttributeText("datum"); }

IXMLAlgemeenType TXMLMijnlabelsType::Algemeen() {
    return std::make_shared<TXMLAlgemeenType>(doc_, ChildNode("algemeen").Node());
}

IXMLMijnlabelTypeList TXMLMijnlabelsType::Mijnlabel() {
    // The list looks for its items again once one has been added, so keeping it does not leave it
    // stale.
    if (!mijnlabel_) mijnlabel_ = std::make_shared<TXMLMijnlabelTypeList>(TXMLNode(doc_, node_));
    return mijnlabel_;
}

void TXMLMijnlabelsType::SetAantal(std::int32_t value) { SetAttributeInt("aantal", value); }

void TXMLMijnlabelsType::SetDatum(const std::string& value) { SetAttributeText("datum", value); }

// TXMLAlgemeenType

std::string TXMLAlgemeenType::Bewerker() { return ChildText("bewerker"); }

void TXMLAlgemeenType::SetBewerker(const std::string& value) { SetChildText("bewerker", value); }

// TXMLMijnlabelType

std::string TXMLMijnlabelType::Starttijd() { return AttributeText("starttijd"); }

// Times are text here, unlike the rows: whatever is stored is returned as it stands, and an absent
// one gives an empty string, not an error.
std::string TXMLMijnlabelType::Eindtijd() { return AttributeText("eindtijd"); }

std::int32_t TXMLMijnlabelType::Startrij() { return AttributeInt("startrij"); }

std::int32_t TXMLMijnlabelType::Eindrij() { return AttributeInt("eindrij"); }

std::string TXMLMijnlabelType::Naam() { return ChildText("naam"); }

std::string TXMLMijnlabelType::Beschrijving() { return ChildText("beschrijving"); }

std::string TXMLMijnlabelType::Tekst() { return ChildText("tekst"); }

// A child element here, while the root's datum is an attribute.
std::string TXMLMijnlabelType::Datum() { return ChildText("datum"); }

void TXMLMijnlabelType::SetStarttijd(const std::string& value) {
    SetAttributeText("starttijd", value);
}

void TXMLMijnlabelType::SetEindtijd(const std::string& value) {
    SetAttributeText("eindtijd", value);
}

void TXMLMijnlabelType::SetStartrij(std::int32_t value) { SetAttributeInt("startrij", value); }

void TXMLMijnlabelType::SetEindrij(std::int32_t value) { SetAttributeInt("eindrij", value); }

void TXMLMijnlabelType::SetNaam(const std::string& value) { SetChildText("naam", value); }

void TXMLMijnlabelType::SetBeschrijving(const std::string& value) {
    SetChildText("beschrijving", value);
}

void TXMLMijnlabelType::SetTekst(const std::string& value) { SetChildText("tekst", value); }

void TXMLMijnlabelType::SetDatum(const std::string& value) { SetChildText("datum", value); }

// TXMLMijnlabelTypeList

IXMLMijnlabelType TXMLMijnlabelTypeList::Add() {
    const TXMLNode item = AddItem();
    return std::make_shared<TXMLMijnlabelType>(item.OwnerDocument(), item.Node());
}

IXMLMijnlabelType TXMLMijnlabelTypeList::Insert(int index) {
    const TXMLNode item = InsertItem(index);
    return std::make_shared<TXMLMijnlabelType>(item.OwnerDocument(), item.Node());
}

IXMLMijnlabelType TXMLMijnlabelTypeList::Items(int index) {
    // Repeated lookups use the cached items; an Add or Insert makes the next lookup scan the
    // root's children again.
    const TXMLNode item = Nodes(index);
    return std::make_shared<TXMLMijnlabelType>(item.OwnerDocument(), item.Node());
}

}  // namespace gleanor::xml::mijn_labels
