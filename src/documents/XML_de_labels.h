#pragma once
// Binding of the label catalogue (root `labels`): the labels annotators may use.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "documents/XmlDocument.h"

namespace gleanor::xml::de_labels {

class TXMLLabelsType;
class TXMLAlgemeenType;
class TXMLString_List;
class TXMLLabelType;
class TXMLLabelTypeList;
class TXMLIndienerType;

using IXMLLabelsType = std::shared_ptr<TXMLLabelsType>;
using IXMLAlgemeenType = std::shared_ptr<TXMLAlgemeenType>;
using IXMLString_List = std::shared_ptr<TXMLString_List>;
using IXMLLabelType = std::shared_ptr<TXMLLabelType>;
using IXMLLabelTypeList = std::shared_ptr<TXMLLabelTypeList>;
using IXMLIndienerType = std::shared_ptr<TXMLIndienerType>;

// Loads the catalogue file at `path` and binds its root `labels`.
IXMLLabelsType LoadLabels(const std::string& path);

// `labels`: the catalogue root.
class TXMLLabelsType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Datum();
    std::int32_t Aantal();
    IXMLAlgemeenType Algemeen();
    IXMLLabelTypeList Label();
    void SetDatum(const std::string& value);
    void SetAantal(std::int32_t value);

private:
    // Kept so that item(i) over repeated calls of Label() reuses one cached item list.
    IXMLLabelTypeList label_;
    IXMLAlgemeenType algemeen_;
};

// `algemeen` of the catalogue: general data, with its `auteur` list.
class TXMLAlgemeenType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    IXMLString_List Auteur();
    std::string Beschrijving();
    void SetBeschrijving(const std::string& value);

private:
    IXMLString_List auteur_;
};

// The `auteur` text elements of `algemeen`.
class TXMLString_List : public TXMLNodeCollection {
public:
    explicit TXMLString_List(TXMLNode parent) : TXMLNodeCollection(std::move(parent), "auteur") {}
    // Appends a new `auteur` holding the text; returns it.
    TXMLNode Add(const std::string& text);
    // The same, before child `index` of `algemeen`.
    TXMLNode Insert(int index, const std::string& text);
    // Text of the i-th `auteur`.
    std::string Items(int index);
};

// One catalogue entry, `label`.
class TXMLLabelType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Aangepast();
    std::string Status();
    std::string Naam();
    std::string Beschrijving();
    IXMLIndienerType Indiener();
    void SetAangepast(const std::string& value);
    void SetStatus(const std::string& value);
    void SetNaam(const std::string& value);
    void SetBeschrijving(const std::string& value);
};

// The `label` entries of the root, in document order.
class TXMLLabelTypeList : public TXMLNodeCollection {
public:
    explicit TXMLLabelTypeList(TXMLNode parent) : TXMLNodeCollection(std::move(parent), "label") {}
    IXMLLabelType Add();
    IXMLLabelType Insert(int index);
    IXMLLabelType Items(int index);
};

// `indiener`: the proposer (its own text, read with NodeValue()) and the date.
class TXMLIndienerType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Datum();
    void SetDatum(const std::string& value);
};

}  // namespace gleanor::xml::de_labels
