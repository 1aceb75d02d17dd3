#pragma once
// Binding of the settings document (root `invoer`).

#include <memory>
#include <optional>
#include <string>

#include "documents/XmlDocument.h"

namespace gleanor::xml::settings {

class TXMLInvoerType;
class TXMLFilesType;

using IXMLInvoerType = std::shared_ptr<TXMLInvoerType>;
using IXMLFilesType = std::shared_ptr<TXMLFilesType>;

// A new settings document (version "1.0") whose root `invoer` is created and bound.
IXMLInvoerType NewInvoer();
// Loads the settings file at `path` and binds its root `invoer`.
IXMLInvoerType LoadInvoer(const std::string& path);

// `invoer`: the settings root.
class TXMLInvoerType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Titel();
    std::string Auteur();
    std::string Beschrijving();
    std::string Leesdir();
    std::string Schrijfdir();
    IXMLFilesType Files();
    // What to do with a labelled file that cannot be read ("stop" or "skip"); nullopt when the
    // element is missing, as in files written before it existed. Reading adds nothing.
    std::optional<std::string> Onleesbaar();
    // Whether searches keep and use the label index of the read folder ("on" or "off"); nullopt
    // when the element is missing. Reading adds nothing.
    std::optional<std::string> Labelindex();
    void SetTitel(const std::string& value);
    void SetAuteur(const std::string& value);
    void SetBeschrijving(const std::string& value);
    void SetLeesdir(const std::string& value);
    void SetSchrijfdir(const std::string& value);
    void SetOnleesbaar(const std::string& value);
    void SetLabelindex(const std::string& value);

private:
    std::optional<std::string> OptionalChildText(const char* name);
};

// `files`: the flag `use` and the two file names.
class TXMLFilesType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Use();
    std::string Fn_results();
    std::string Fn_availablelabels();
    void SetUse(const std::string& value);
    void SetFn_results(const std::string& value);
    void SetFn_availablelabels(const std::string& value);
};

}  // namespace gleanor::xml::settings
