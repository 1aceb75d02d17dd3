#include "documents/XmlSerializer.h"

#include <cstring>
#include <string>
#include <string_view>

#include "documents/XmlEscape.h"

namespace gleanor::xml {

namespace {

// What pugixml writes for a node or attribute without a name.
constexpr std::string_view kNoName = ":anonymous";

class TWriter {
public:
    explicit TWriter(TXmlSink& sink) : sink_(sink), buffer_(kPiece * kMaxEscapedPerByte, '\0') {}

    void Raw(std::string_view text) { sink_.Write(text.data(), text.size()); }

    void Name(const char* name) { Raw(*name ? std::string_view(name) : kNoName); }

    void Escaped(std::string_view text, TXmlPlace place) {
        // In pieces, so that a long text never needs six times its size at once.
        while (!text.empty()) {
            const std::string_view piece = text.substr(0, kPiece);
            char* const begin = buffer_.data();
            const char* end = EscapeXmlInto(begin, piece, place, TXmlChars::kKeep);
            sink_.Write(begin, static_cast<std::size_t>(end - begin));
            text.remove_prefix(piece.size());
        }
    }

    void Attributes(const pugi::xml_node& node) {
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            Raw(" ");
            Name(attribute.name());
            Raw("=\"");
            Escaped(attribute.value(), TXmlPlace::kAttribute);
            Raw("\"");
        }
    }

    // Writes `text`, replacing each occurrence of `bad` by `instead`.
    void Split(std::string_view text, std::string_view bad, std::string_view instead) {
        for (std::size_t at; (at = text.find(bad)) != std::string_view::npos;) {
            Raw(text.substr(0, at));
            Raw(instead);
            text.remove_prefix(at + bad.size());
        }
        Raw(text);
    }

    void Text(std::string_view text) {
        // A loader drops text made only of blanks and line breaks as layout; as references they
        // are kept.
        if (!text.empty() && text.find_first_not_of(" \t\n\r") == std::string_view::npos) {
            for (const char c : text)
                Raw(c == ' ' ? "&#32;" : c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;");
            return;
        }
        Escaped(text, TXmlPlace::kText);
    }

    void Cdata(std::string_view text) {
        if (text.find('\r') != std::string_view::npos) {
            // A CR in a CDATA section reads back as a line feed; as text it survives.
            Text(text);
            return;
        }
        // "]]>" would end the section: the ">" goes on in a section of its own.
        Raw("<![CDATA[");
        Split(text, "]]>", "]]]]><![CDATA[>");
        Raw("]]>");
    }

    void Comment(std::string_view text) {
        // "--" may not appear in a comment, nor may it end in "-".
        Raw("<!--");
        for (std::size_t i = 0; i < text.size(); ++i) {
            Raw(text.substr(i, 1));
            if (text[i] == '-' && (i + 1 == text.size() || text[i + 1] == '-')) Raw(" ");
        }
        Raw("-->");
    }

    // Everything but the end tag of an element.
    void Open(const pugi::xml_node& node) {
        switch (node.type()) {
            case pugi::node_element:
                Raw("<");
                Name(node.name());
                Attributes(node);
                Raw(node.first_child() ? ">" : "/>");
                break;
            case pugi::node_pcdata:
                Text(node.value());
                break;
            case pugi::node_cdata:
                Cdata(node.value());
                break;
            case pugi::node_comment:
                Comment(node.value());
                break;
            case pugi::node_pi:
                Raw("<?");
                Name(node.name());
                if (*node.value()) {
                    Raw(" ");
                    Split(node.value(), "?>", "? >");
                }
                Raw("?>");
                break;
            case pugi::node_declaration:
                Raw("<?");
                Name(node.name());
                Attributes(node);
                Raw("?>");
                break;
            case pugi::node_doctype:
                Raw("<!DOCTYPE");
                if (*node.value()) {
                    Raw(" ");
                    Raw(node.value());
                }
                Raw(">");
                break;
            default:
                break;
        }
    }

    void Close(const pugi::xml_node& node) {
        if (node.type() != pugi::node_element || !node.first_child()) return;
        Raw("</");
        Name(node.name());
        Raw(">");
    }

private:
    static constexpr std::size_t kPiece = 4096;
    TXmlSink& sink_;
    std::string buffer_;
};

}  // namespace

void SerializeXml(const pugi::xml_node& node, TXmlSink& sink) {
    TWriter writer(sink);
    // Walked without recursion: a loaded document may nest deeper than the stack allows.
    const pugi::xml_node top = node;
    pugi::xml_node current = node.type() == pugi::node_document ? node.first_child() : node;
    if (!current) return;
    for (;;) {
        writer.Open(current);
        if (current.type() != pugi::node_document && current.first_child()) {
            current = current.first_child();
            continue;
        }
        // Up until a node has a next sibling, closing the elements left.
        for (;;) {
            writer.Close(current);
            if (current == top) return;
            if (current.next_sibling()) {
                current = current.next_sibling();
                break;
            }
            current = current.parent();
            if (current == top) {
                writer.Close(current);
                return;
            }
        }
    }
}

}  // namespace gleanor::xml
