#include "core/EntryNodes.h"

#include <cstring>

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

}  // namespace gleanor
