#pragma once
// Reading the entries of a labelled file straight from the tree, where their values are in
// plain form: the searches read millions of entries, and going through each entry's accessor
// costs more than loading the file. Whatever is not in plain form is left to the accessors.

#include <pugixml.hpp>

namespace gleanor {

bool IsElementNamed(const pugi::xml_node& node, const char* name);

// The first child element of `entry` with this name, as the accessors find it; null if none.
pugi::xml_node FirstElement(const pugi::xml_node& entry, const char* name);

// The text of an element holding exactly one text node; null when the accessor must decide
// (element missing, empty, or holding anything else).
const char* PlainText(const pugi::xml_node& element);

// The first child element and the first attribute of each name the searches read.
struct TEntryNodes {
    explicit TEntryNodes(const pugi::xml_node& entry);
    pugi::xml_node naam, tekst;
    pugi::xml_attribute startrij, eindrij, starttijdAttribute, eindtijdAttribute;
    const char* starttijd = nullptr;  // text of the attribute, or null when it is missing
    const char* eindtijd = nullptr;
};

}  // namespace gleanor
