#pragma once
// Writing a document tree as XML text, so that loading it back gives every text exactly.

#include <cstddef>
#include <pugixml.hpp>

namespace gleanor::xml {

// Receives the serialised document piece by piece.
class TXmlSink {
public:
    virtual ~TXmlSink() = default;
    // Appends `size` bytes.
    virtual void Write(const char* data, std::size_t size) = 0;
};

// Writes `node` and everything below it (for a document: its children in order) as UTF-8
// without indentation, the way pugixml's raw format does, except that every CR, every tab and LF
// in an attribute value, and every character of a text made only of blanks and line breaks is
// written as a character reference; a CDATA section holding a CR is written as escaped text,
// since CDATA cannot carry one. Writes no declaration of its own.
void SerializeXml(const pugi::xml_node& node, TXmlSink& sink);

}  // namespace gleanor::xml
