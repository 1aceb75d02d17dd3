/*
 * Gives the settings document typed accessors: each getter and setter below hands a fixed element
 * or attribute name to a helper of the node base class, so values pass as plain strings and are
 * not checked here. NewInvoer and LoadInvoer obtain a document with its root and move the document
 * pointer into the returned object; Files passes that pointer on with the child node.
 */
#include "documents/xmlSettingsGleanor.h"

#include <cstring>

namespace gleanor::xml::settings {

IXMLInvoerType NewInvoer() {
    DocumentPtr doc = TXMLDocument::NewDocument();
    // Bound while `doc` still points at the document: the next line moves the pointer away.
    const pugi::xml_node root = BindRoot(*doc, "invoer");
    return std::make_shared<TXMLInvoerType>(std::move(doc), root);
}

IXMLInvoerType LoadInvoer(const std::string& path) {
    auto [doc, root] = LoadRoot(path, "invoer");
    return std::make_shared<TXMLInvoerType>(std::move(doc), root);
}

// TXMLInvoerType

std::string TXMLInvoerType::Titel() { return ChildText("titel"); }

std::string TXMLInvoerType::Auteur() { return ChildText("auteur"); }

std::string TXMLInvoerType::Beschrijving() { return ChildText("beschrijving"); }

std::string TXMLInvoerType::Leesdir() { return ChildText("leesdir"); }

std::string TXMLInvoerType::Schrijfdir() { return ChildText("schrijfdir"); }

IXMLFilesType TXMLInvoerType::Files() {
    return std::make_shared<TXMLFilesType>(doc_, ChildNode("files").Node());
}

// Looks among the direct children for an element of exactly this name, case included, before
// asking ChildText for its text. An element that is there but empty, such as `<labelindex/>`,
// therefore still gives a value, and only a missing one gives nullopt.
std::optional<std::string> TXMLInvoerType::OptionalChildText(const char* name) {
    for (pugi::xml_node child = Node().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0) {
            return ChildText(name);
        }
    }
    return std::nullopt;
}

std::optional<std::string> TXMLInvoerType::Onleesbaar() { return OptionalChildText("onleesbaar"); }

std::optional<std::string> TXMLInvoerType::Labelindex() { return OptionalChildText("labelindex"); }

void TXMLInvoerType::SetTitel(const std::string& value) { SetChildText("titel", value); }

void TXMLInvoerType::SetAuteur(const std::string& value) { SetChildText("auteur", value); }

void TXMLInvoerType::SetBeschrijving(const std::string& value) {
    SetChildText("beschrijving", value);
}

void TXMLInvoerType::SetLeesdir(const std::string& value) { SetChildText("leesdir", value); }

void TXMLInvoerType::SetSchrijfdir(const std::string& value) { SetChildText("schrijfdir", value); }

void TXMLInvoerType::SetOnleesbaar(const std::string& value) { SetChildText("onleesbaar", value); }

void TXMLInvoerType::SetLabelindex(const std::string& value) { SetChildText("labelindex", value); }

// TXMLFilesType

std::string TXMLFilesType::Use() { return AttributeText("use"); }

std::string TXMLFilesType::Fn_results() { return ChildText("fn_results"); }

std::string TXMLFilesType::Fn_availablelabels() { return ChildText("fn_availablelabels"); }

void TXMLFilesType::SetUse(const std::string& value) { SetAttributeText("use", value); }

void TXMLFilesType::SetFn_results(const std::string& value) { SetChildText("fn_results", value); }

void TXMLFilesType::SetFn_availablelabels(const std::string& value) {
    SetChildText("fn_availablelabels", value);
}

}  // namespace gleanor::xml::settings
