#include "core/EntryNodes.h"

#include <charconv>
#include <cstring>

#include "documents/Errors.h"
#include "documents/XmlDocument.h"

namespace gleanor {

namespace {

// Whether `text` is `name`; inlined for the few names of an entry.
inline bool Named(const char* text, const char* name) {
    for (; *name; ++text, ++name) {
        if (*text != *name) return false;
    }
    return *text == '\0';
}

}  // namespace

bool IsElementNamed(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && Named(node.name(), name);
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

// One pass over the attributes and one over the children, each name looked at once, gives what
// a lookup per name gives (the first attribute, the first element, of each name) for a fraction
// of the comparisons.
TEntryNodes::TEntryNodes(const pugi::xml_node& entry) {
    for (pugi::xml_attribute a = entry.first_attribute(); a; a = a.next_attribute()) {
        const char* const name = a.name();
        pugi::xml_attribute* slot = nullptr;
        if (name[0] == 's') {
            slot = Named(name, "startrij")    ? &startrij
                   : Named(name, "starttijd") ? &starttijdAttribute
                                              : nullptr;
        } else if (name[0] == 'e') {
            slot = Named(name, "eindrij")    ? &eindrij
                   : Named(name, "eindtijd") ? &eindtijdAttribute
                                             : nullptr;
        }
        if (slot && !*slot) *slot = a;
    }
    for (pugi::xml_node child = entry.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const char* const name = child.name();
        if (!naam && Named(name, "naam")) {
            naam = child;
        } else if (!tekst && Named(name, "tekst")) {
            tekst = child;
        }
        if (naam && tekst) break;
    }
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
