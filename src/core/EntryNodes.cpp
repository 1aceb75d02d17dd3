#include "core/EntryNodes.h"

#include <charconv>
#include <cstring>

#include "documents/Errors.h"
#include "documents/XmlDocument.h"

namespace gleanor {

bool IsElementNamed(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

pugi::xml_node FirstElement(const pugi::xml_node& entry, const char* name) {
    // pugixml's own lookup, one call, rather than a walk through the nodes from here.
    pugi::xml_node found = entry.child(name);
    // A processing instruction bears a name too; one that comes first is passed over.
    while (found && found.type() != pugi::node_element) {
        do {
            found = found.next_sibling();
        } while (found && std::strcmp(found.name(), name) != 0);
    }
    return found;
}

const char* PlainText(const pugi::xml_node& element) {
    if (!element) return nullptr;
    const pugi::xml_node first = element.first_child();
    if (!first || first.next_sibling()) return nullptr;
    if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) return nullptr;
    return first.value();
}

TEntryNodes::TEntryNodes(const pugi::xml_node& entry)
    : naam(FirstElement(entry, "naam")),
      tekst(FirstElement(entry, "tekst")),
      startrij(entry.attribute("startrij")),
      eindrij(entry.attribute("eindrij")),
      starttijdAttribute(entry.attribute("starttijd")),
      eindtijdAttribute(entry.attribute("eindtijd")) {
    starttijd = starttijdAttribute ? starttijdAttribute.value() : nullptr;
    eindtijd = eindtijdAttribute ? eindtijdAttribute.value() : nullptr;
}

std::string_view DecimalText(std::int32_t number, char (&digits)[kDigits]) {
    const auto end = std::to_chars(digits, digits + kDigits, number).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
}

namespace {

bool PlainNumber(const pugi::xml_attribute& attribute, char (&digits)[kDigits],
                 std::string_view& value) {
    if (!attribute) return false;
    try {
        value = DecimalText(xml::AttributeTextToInt(attribute.value()), digits);
        return true;
    } catch (const Error&) {
        return false;  // raised again by the accessor
    }
}

}  // namespace

unsigned ReadPlainValues(const pugi::xml_node& entry, std::string_view (&values)[kHitValues],
                         TEntryDigits& digits) {
    const TEntryNodes nodes(entry);
    unsigned plain = 0;
    const auto text = [&](int field, const char* value) {
        if (!value) return;
        values[field] = value;
        plain |= 1u << field;
    };
    const auto number = [&](int field, const pugi::xml_attribute& attribute, char(&room)[kDigits]) {
        if (PlainNumber(attribute, room, values[field])) plain |= 1u << field;
    };
    text(0, PlainText(nodes.naam));
    number(1, nodes.startrij, digits.startrij);
    number(2, nodes.eindrij, digits.eindrij);
    text(3, nodes.starttijd);
    text(4, nodes.eindtijd);
    text(5, PlainText(nodes.tekst));
    return plain;
}

}  // namespace gleanor
