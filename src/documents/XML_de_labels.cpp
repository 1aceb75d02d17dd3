/*
 * Reads and edits a label catalogue through typed handles that hold no values of their own: a
 * getter or setter goes straight to the attribute or child element in the shared XML tree.
 * LoadLabels gives the root handle, from which the general data and the label entries are reached.
 * Reading can change the tree, since an absent attribute or child is added empty by the getter
 * that asks for it.
 */
#include "documents/XML_de_labels.h"

namespace gleanor::xml::de_labels {

IXMLLabelsType LoadLabels(const std::string& path) {
    auto [doc, root] = LoadRoot(path, "labels");
    return std::make_shared<TXMLLabelsType>(std::move(doc), root);
}

// TXMLLabelsType

std::string TXMLLabelsType::Datum() { return AttributeText("datum"); }

// An absent or empty aantal raises VariantTypeCastError; the number is stored text, and adding
// labels does not change it.
std::int32_t TXMLLabelsType::Aantal() { return AttributeInt("aantal"); }

IXMLAlgemeenType TXMLLabelsType::Algemeen() {
    const pugi::xml_node node = ChildNode("algemeen").Node();
    // The handle is replaced only when the first algemeen is another node, because it carries the
    // auteur list and that list's item cache.
    if (!algemeen_ || algemeen_->Node() != node) {
        algemeen_ = std::make_shared<TXMLAlgemeenType>(doc_, node);
    }
    return algemeen_;
}

IXMLLabelTypeList TXMLLabelsType::Label() {
    if (!label_) label_ = std::make_shared<TXMLLabelTypeList>(TXMLNode(doc_, node_));
    return label_;
}

void TXMLLabelsType::SetDatum(const std::string& value) { SetAttributeText("datum", value); }

void TXMLLabelsType::SetAantal(std::int32_t value) { SetAttributeInt("aantal", value); }

// TXMLAlgemeenType

IXMLString_List TXMLAlgemeenType::Auteur() {
    if (!auteur_) auteur_ = std::make_shared<TXMLString_List>(TXMLNode(doc_, node_));
    return auteur_;
}

std::string TXMLAlgemeenType::Beschrijving() { return ChildText("beschrijving"); }

void TXMLAlgemeenType::SetBeschrijving(const std::string& value) {
    SetChildText("beschrijving", value);
}

// TXMLString_List

TXMLNode TXMLString_List::Add(const std::string& text) {
    TXMLNode item = AddItem();
    item.SetText(text);
    return item;
}

TXMLNode TXMLString_List::Insert(int index, const std::string& text) {
    // The index counts child nodes of every kind, not just auteur: with children beschrijving,
    // auteur, auteur, Insert(1) lands before the first auteur, while Items(1) reads the second.
    TXMLNode item = InsertItem(index);
    item.SetText(text);
    return item;
}

std::string TXMLString_List::Items(int index) { return Nodes(index).Text(); }

// TXMLLabelType

std::string TXMLLabelType::Aangepast() { return AttributeText("aangepast"); }

std::string TXMLLabelType::Status() { return AttributeText("status"); }

std::string TXMLLabelType::Naam() { return ChildText("naam"); }

std::string TXMLLabelType::Beschrijving() { return ChildText("beschrijving"); }

IXMLIndienerType TXMLLabelType::Indiener() {
    // A fresh handle on each call loses nothing, as this type keeps no cache.
    return std::make_shared<TXMLIndienerType>(doc_, ChildNode("indiener").Node());
}

void TXMLLabelType::SetAangepast(const std::string& value) { SetAttributeText("aangepast", value); }

void TXMLLabelType::SetStatus(const std::string& value) { SetAttributeText("status", value); }

void TXMLLabelType::SetNaam(const std::string& value) { SetChildText("naam", value); }

void TXMLLabelType::SetBeschrijving(const std::string& value) {
    SetChildText("beschrijving", value);
}

// TXMLLabelTypeList

IXMLLabelType TXMLLabelTypeList::Add() {
    const TXMLNode item = AddItem();
    return std::make_shared<TXMLLabelType>(item.OwnerDocument(), item.Node());
}

IXMLLabelType TXMLLabelTypeList::Insert(int index) {
    const TXMLNode item = InsertItem(index);
    return std::make_shared<TXMLLabelType>(item.OwnerDocument(), item.Node());
}

IXMLLabelType TXMLLabelTypeList::Items(int index) {
    const TXMLNode item = Nodes(index);
    return std::make_shared<TXMLLabelType>(item.OwnerDocument(), item.Node());
}

// TXMLIndienerType

std::string TXMLIndienerType::Datum() { return AttributeText("datum"); }

void TXMLIndienerType::SetDatum(const std::string& value) { SetAttributeText("datum", value); }

}  // namespace gleanor::xml::de_labels
