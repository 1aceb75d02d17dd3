#pragma once
// Binding of a labelled file (root `mijnlabels`): the labelled segments of one source.

#include <cstdint>
#include <memory>
#include <string>

#include "documents/XmlDocument.h"

namespace gleanor::xml::mijn_labels {

class TXMLMijnlabelsType;
class TXMLAlgemeenType;
class TXMLMijnlabelType;
class TXMLMijnlabelTypeList;

using IXMLMijnlabelsType = std::shared_ptr<TXMLMijnlabelsType>;
using IXMLAlgemeenType = std::shared_ptr<TXMLAlgemeenType>;
using IXMLMijnlabelType = std::shared_ptr<TXMLMijnlabelType>;
using IXMLMijnlabelTypeList = std::shared_ptr<TXMLMijnlabelTypeList>;

// Loads the labelled file at `path` and binds its root `mijnlabels`; a stop asked for through
// `stop` while it is read raises TCancelled.
IXMLMijnlabelsType LoadMijnlabels(const std::string& path,
                                  const TStopRequest& stop = TStopRequest());

// `mijnlabels`: the labelled-file root.
class TXMLMijnlabelsType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::int32_t Aantal();
    std::string Datum();
    IXMLAlgemeenType Algemeen();
    IXMLMijnlabelTypeList Mijnlabel();
    void SetAantal(std::int32_t value);
    void SetDatum(const std::string& value);

private:
    // Kept so that item(i) over repeated calls of Mijnlabel() reuses one cached item list.
    IXMLMijnlabelTypeList mijnlabel_;
};

// `algemeen` of a labelled file (a different type from the catalogue's).
class TXMLAlgemeenType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Bewerker();
    void SetBewerker(const std::string& value);
};

// One labelled segment, `mijnlabel`.
class TXMLMijnlabelType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Starttijd();
    std::string Eindtijd();
    std::int32_t Startrij();
    std::int32_t Eindrij();
    std::string Naam();
    std::string Beschrijving();
    std::string Tekst();
    std::string Datum();
    void SetStarttijd(const std::string& value);
    void SetEindtijd(const std::string& value);
    void SetStartrij(std::int32_t value);
    void SetEindrij(std::int32_t value);
    void SetNaam(const std::string& value);
    void SetBeschrijving(const std::string& value);
    void SetTekst(const std::string& value);
    void SetDatum(const std::string& value);
};

// The `mijnlabel` entries of the root, in document order.
class TXMLMijnlabelTypeList : public TXMLNodeCollection {
public:
    explicit TXMLMijnlabelTypeList(TXMLNode parent)
        : TXMLNodeCollection(std::move(parent), "mijnlabel") {}
    IXMLMijnlabelType Add();
    IXMLMijnlabelType Insert(int index);
    IXMLMijnlabelType Items(int index);
};

}  // namespace gleanor::xml::mijn_labels
