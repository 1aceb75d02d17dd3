#pragma once
// Binding of the search-results document (root `zoek`): one search and its hits.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "documents/XmlDocument.h"

namespace gleanor::xml::labelsearch {

class TXMLZoekType;
class TXMLZoeklabelType;
class TXMLResultatenType;
class TXMLBestandType;

using IXMLZoekType = std::shared_ptr<TXMLZoekType>;
using IXMLZoeklabelType = std::shared_ptr<TXMLZoeklabelType>;
using IXMLResultatenType = std::shared_ptr<TXMLResultatenType>;
using IXMLBestandType = std::shared_ptr<TXMLBestandType>;

// A new results document whose root `zoek` is created and bound.
IXMLZoekType NewZoek();

// `zoek`: the results root.
class TXMLZoekType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    IXMLZoeklabelType Zoeklabel();
    IXMLResultatenType Resultaten();

private:
    // Kept while it still binds the first `resultaten`, so its item cache survives between calls.
    IXMLResultatenType resultaten_;
};

// `zoeklabel`: the search word, the date of the save and the number of hits.
class TXMLZoeklabelType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Datum();
    std::int32_t Found();
    std::string Naam();
    void SetDatum(const std::string& value);
    void SetFound(std::int32_t value);
    void SetNaam(const std::string& value);
};

// `resultaten`: an element that is itself the list of its `bestand` children.
class TXMLResultatenType : public TXMLNode, public TXMLNodeCollection {
public:
    TXMLResultatenType(DocumentPtr doc, pugi::xml_node node);
    IXMLBestandType Items(int index);
    IXMLBestandType Add();
    IXMLBestandType Insert(int index);
    // Appends a `bestand` exactly as Add() followed by SetFilenaam, SetStartrij, SetEindrij,
    // SetStarttijd, SetEindtijd and SetTekst leaves it, without a handle for the item.
    void AppendBestand(std::string_view filenaam, std::int32_t startrij, std::int32_t eindrij,
                       std::int64_t starttijd, std::int64_t eindtijd, std::string_view tekst);
};

// `bestand`: one hit. Times are stored whole, even beyond 32 bits.
class TXMLBestandType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::int32_t Starttijd();
    std::int32_t Eindtijd();
    std::int32_t Startrij();
    std::int32_t Eindrij();
    std::string Filenaam();
    std::string Tekst();
    void SetStarttijd(std::int64_t value);
    void SetEindtijd(std::int64_t value);
    void SetStartrij(std::int32_t value);
    void SetEindrij(std::int32_t value);
    void SetFilenaam(const std::string& value);
    void SetTekst(const std::string& value);
};

}  // namespace gleanor::xml::labelsearch
