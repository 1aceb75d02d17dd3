#pragma once
// Reading the entries of a labelled file straight from the tree, where their values are in
// plain form: the searches read millions of entries, and going through each entry's accessor
// costs more than loading the file. Whatever is not in plain form is left to the accessors.

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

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

// An integer as the decimal text the searches write into the grid, written into `digits`.
constexpr std::size_t kDigits = 16;
std::string_view DecimalText(std::int32_t number, char (&digits)[kDigits]);

// The values of a hit in the order the results grid holds them: naam, startrij, eindrij,
// starttijd, eindtijd, tekst.
constexpr int kHitValues = 6;

// Room for the two row numbers of an entry as decimal text.
struct TEntryDigits {
    char startrij[kDigits];
    char eindrij[kDigits];
};

// Reads the values of the entry that are in plain form straight from the tree into `values` and
// returns which (bit f for value f); the others are left to the entry's accessor, which gives
// them or raises their error. A row number is plain when its attribute converts; its text then
// lives in `digits`, the other texts in the tree.
unsigned ReadPlainValues(const pugi::xml_node& entry, std::string_view (&values)[kHitValues],
                         TEntryDigits& digits);

}  // namespace gleanor
