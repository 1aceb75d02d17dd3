#include "documents/XmlDocument.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "documents/BlockFileWriter.h"
#include "documents/InputFile.h"
#include "documents/XmlSerializer.h"

namespace gleanor::xml {

namespace {

// Comments and processing instructions are kept so that the single-text-node rule sees them;
// a DOCTYPE is skipped whole, so nothing declared in it is ever expanded or fetched.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi;

constexpr int kSourceTextChars = 40;

// The parser takes the pages of its trees from the pool from the start, before anything is
// parsed and before any thread that could parse is running.
[[maybe_unused]] const bool kTreePagesPooled = (PoolTreePages(), true);

std::string FormatLoadError(const std::string& reason, long line, const std::string& source) {
    return reason + "\r\nLine: " + std::to_string(line) + "\r\n" + source;
}

// The input as UTF-8, as the parser saw it, so that an error offset can be mapped to a line.
std::string AsParsedUtf8(const char* data, std::size_t size, pugi::xml_encoding encoding) {
    const auto bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
    const std::size_t units = size / 2;
    QString text;
    switch (encoding) {
        case pugi::encoding_latin1:
            text = QString::fromLatin1(bytes);
            break;
        case pugi::encoding_utf16_le:
        case pugi::encoding_utf16_be: {
            std::u16string swapped(units, u'\0');
            std::memcpy(swapped.data(), data, units * 2);
            const bool bigEndian = encoding == pugi::encoding_utf16_be;
            const bool hostBig = Q_BYTE_ORDER == Q_BIG_ENDIAN;
            if (bigEndian != hostBig) {
                for (auto& unit : swapped) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
            }
            text = QString::fromUtf16(swapped.data(), static_cast<qsizetype>(swapped.size()));
            break;
        }
        case pugi::encoding_utf32_le:
        case pugi::encoding_utf32_be: {
            std::u32string points;
            const auto* u = reinterpret_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i + 3 < size; i += 4) {
                const char32_t c = encoding == pugi::encoding_utf32_le
                                       ? (char32_t(u[i]) | char32_t(u[i + 1]) << 8 |
                                          char32_t(u[i + 2]) << 16 | char32_t(u[i + 3]) << 24)
                                       : (char32_t(u[i + 3]) | char32_t(u[i + 2]) << 8 |
                                          char32_t(u[i + 1]) << 16 | char32_t(u[i]) << 24);
                points.push_back(c);
            }
            text = QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
            break;
        }
        default:
            return std::string(data, size);
    }
    return text.toStdString();
}

// Line number (from 1) of `offset` and the first characters of that line.
std::pair<long, std::string> LocateOffset(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    long line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    std::size_t pos = lineStart;
    // A byte-order mark is no part of the user's text.
    if (pos == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    const std::size_t begin = pos;
    int chars = 0;
    while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') {
        if (chars == kSourceTextChars) break;
        ++pos;
        // Step over continuation bytes so that a character is never cut.
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
        ++chars;
    }
    return {line, text.substr(begin, pos - begin)};
}

struct StringWriter : TXmlSink {
    std::string out;
    void Write(const char* data, std::size_t size) override { out.append(data, size); }
};

// Passes the serialised document on to the file being replaced.
class FileWriter : public TXmlSink {
public:
    explicit FileWriter(TBlockFileWriter& file) : file_(file) {}
    void Write(const char* data, std::size_t size) override { file_.Write(data, size); }

private:
    TBlockFileWriter& file_;
};

bool IsTextNode(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

[[noreturn]] void ThrowNotSingleText(const pugi::xml_node& element) {
    throw XmlNodeError(std::string("Element \"") + element.name() +
                       "\" does not contain a single text node");
}

[[noreturn]] void ThrowIndexError(int index) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TXMLDocument

DocumentPtr TXMLDocument::ParseInPlace(TBuffer bytes, std::size_t size,
                                       const std::function<std::string()>& unparsed) {
    DocumentPtr document(new TXMLDocument());
    document->bytes_ = std::move(bytes);
    pugi::xml_parse_result result = document->doc_.load_buffer_inplace(
        document->bytes_.Data(), size, kParseOptions, pugi::encoding_auto);
    if (!result && result.status != pugi::status_out_of_memory) {
        // The parse has changed the buffer, and where it stops at the end of the text differs
        // by a character from a parse of a copy: parse a copy of the bytes as they were, so that
        // the message is the one the text itself gives.
        const std::string original = unparsed();
        document.reset(new TXMLDocument());
        result = document->doc_.load_buffer(original.data(), original.size(), kParseOptions,
                                            pugi::encoding_auto);
        if (!result && result.status != pugi::status_out_of_memory) {
            const std::string text =
                AsParsedUtf8(original.data(), original.size(), result.encoding);
            const auto [line, source] =
                LocateOffset(text, result.offset < 0 ? 0 : static_cast<std::size_t>(result.offset));
            throw XmlParseError(FormatLoadError(result.description(), line, source));
        }
    }
    if (result.status == pugi::status_out_of_memory) throw OutOfMemoryError(kFileTooLargeMessage);
    // Text in another encoding was converted into a buffer of the parser's own.
    if (result.encoding != pugi::encoding_utf8 && result.encoding != pugi::encoding_latin1) {
        document->bytes_.Release();
    }
    // The text is held and written as UTF-8: a declaration naming another encoding would lie.
    const pugi::xml_node declaration = document->doc_.first_child();
    if (declaration.type() == pugi::node_declaration) {
        pugi::xml_attribute encoding = declaration.attribute("encoding");
        if (encoding && QString::fromUtf8(encoding.value())
                                .compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) != 0) {
            encoding.set_value("UTF-8");
        }
    }
    return document;
}

DocumentPtr TXMLDocument::LoadFromFile(const std::string& path) {
    return NamingFile(path, [&] {
        TInputFile file(path);
        TBuffer bytes = TBuffer::Take(file.Size());
        const std::size_t size = file.Read(bytes.Data());
        return ParseInPlace(std::move(bytes), size, [&] { return file.ReadAgain(size); });
    });
}

DocumentPtr TXMLDocument::LoadFromString(const std::string& xml) {
    try {
        TBuffer bytes = TBuffer::Take(xml.size());
        std::memcpy(bytes.Data(), xml.data(), xml.size());
        return ParseInPlace(std::move(bytes), xml.size(), [&] { return xml; });
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(kFileTooLargeMessage);
    }
}

DocumentPtr TXMLDocument::NewDocument() {
    DocumentPtr document(new TXMLDocument());
    pugi::xml_node declaration = document->doc_.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    return document;
}

std::string TXMLDocument::SaveToString() const {
    StringWriter writer;
    SerializeXml(doc_, writer);
    return std::move(writer.out);
}

void TXMLDocument::SaveToFile(const std::string& path) const {
    // A settings file kept as a link into a managed folder stays a link: the file it names is
    // replaced.
    TBlockFileWriter file(path, {}, TBlockFileWriter::TLink::kFollow);
    // Serialised straight into the file: a large document is never held twice in memory.
    FileWriter writer(file);
    SerializeXml(doc_, writer);
    file.Commit();
}

void TXMLDocument::ElementAdded(const char* name) {
    for (const std::string& listName : listNames_) {
        if (listName == name) {
            ++structureVersion_;
            return;
        }
    }
}

void TXMLDocument::RegisterListName(const char* name) {
    if (std::find(listNames_.begin(), listNames_.end(), name) == listNames_.end()) {
        listNames_.emplace_back(name);
    }
}

std::int32_t AttributeTextToInt(std::string_view text) {
    if (text.empty()) {
        throw VariantTypeCastError("Could not convert variant of type (Null) into type (Integer)");
    }
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    // Accumulates up to one past the largest magnitude; anything beyond is an overflow.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (!overflow) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
            if (magnitude > kLimit) overflow = true;
        }
        ++i;
    }
    const bool hasDigits = i > digitsStart;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (!hasDigits || i != text.size()) {
        throw VariantTypeCastError(
            "Could not convert variant of type (OleStr) into type (Integer)");
    }
    if (overflow || (!negative && magnitude == kLimit)) {
        throw VariantOverflowError(
            "Overflow while converting variant of type (OleStr) into type (Integer)");
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

pugi::xml_node BindRoot(TXMLDocument& doc, const char* rootName) {
    pugi::xml_node root = doc.Doc().document_element();
    if (!root) {
        root = doc.Doc().append_child(rootName);
        doc.ElementAdded(rootName);
        return root;
    }
    if (std::strcmp(root.name(), rootName) != 0) {
        throw InterfaceNotSupportedError("Interface not supported");
    }
    return root;
}

std::pair<DocumentPtr, pugi::xml_node> LoadRoot(const std::string& path, const char* rootName) {
    return NamingFile(path, [&] {
        DocumentPtr doc = TXMLDocument::LoadFromFile(path);
        const pugi::xml_node root = BindRoot(*doc, rootName);
        return std::make_pair(std::move(doc), root);
    });
}

// ---------------------------------------------------------------------------------------------
// TXMLNode

std::string TXMLNode::NodeName() const { return node_.name(); }

TXMLNode TXMLNode::ChildNode(const char* name) {
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0) {
            return TXMLNode(doc_, child);
        }
    }
    pugi::xml_node added = node_.append_child(name);
    doc_->ElementAdded(name);
    return TXMLNode(doc_, added);
}

std::string TXMLNode::Text() {
    const pugi::xml_node first = node_.first_child();
    if (!first) {
        node_.append_child(pugi::node_pcdata);
        return std::string();
    }
    if (!IsTextNode(first) || first.next_sibling()) ThrowNotSingleText(node_);
    return first.value();
}

void TXMLNode::SetText(const std::string& text) {
    pugi::xml_node first = node_.first_child();
    if (!first) {
        first = node_.append_child(pugi::node_pcdata);
    } else if (!IsTextNode(first) || first.next_sibling()) {
        ThrowNotSingleText(node_);
    }
    first.set_value(text.c_str(), text.size());
}

std::optional<std::string> TXMLNode::NodeValue() {
    std::string text = Text();
    if (text.empty()) return std::nullopt;
    return text;
}

std::string TXMLNode::ChildText(const char* name) { return ChildNode(name).Text(); }

void TXMLNode::SetChildText(const char* name, const std::string& text) {
    ChildNode(name).SetText(text);
}

std::string TXMLNode::AttributeText(const char* name) {
    pugi::xml_attribute attribute = node_.attribute(name);
    if (!attribute) attribute = node_.append_attribute(name);
    return attribute.value();
}

void TXMLNode::SetAttributeText(const char* name, const std::string& text) {
    pugi::xml_attribute attribute = node_.attribute(name);
    if (!attribute) attribute = node_.append_attribute(name);
    attribute.set_value(text.c_str(), text.size());
}

std::int32_t TXMLNode::AttributeInt(const char* name) {
    return AttributeTextToInt(AttributeText(name));
}

void TXMLNode::SetAttributeInt(const char* name, std::int64_t value) {
    SetAttributeText(name, std::to_string(value));
}

std::optional<std::string> TXMLNode::GetAttribute(const char* name) const {
    const pugi::xml_attribute attribute = node_.attribute(name);
    if (!attribute) return std::nullopt;
    return std::string(attribute.value());
}

void TXMLNode::SetAttribute(const char* name, const std::optional<std::string>& value) {
    if (!value) {
        node_.remove_attribute(name);
        return;
    }
    SetAttributeText(name, *value);
}

void TXMLNode::SetAttribute(const char* name, bool value) {
    SetAttributeText(name, value ? "true" : "false");
}

void TXMLNode::SetAttribute(const char* name, const char* value) {
    if (value == nullptr) {
        node_.remove_attribute(name);
        return;
    }
    SetAttributeText(name, value);
}

// ---------------------------------------------------------------------------------------------
// TXMLNodeCollection

TXMLNodeCollection::TXMLNodeCollection(TXMLNode parent, const char* itemName)
    : parent_(std::move(parent)), itemName_(itemName) {
    if (parent_.OwnerDocument()) parent_.OwnerDocument()->RegisterListName(itemName);
}

const std::vector<pugi::xml_node>& TXMLNodeCollection::Items() const {
    const std::uint64_t version = parent_.OwnerDocument()->StructureVersion();
    if (cacheVersion_ != version) {
        cache_.clear();
        for (pugi::xml_node child = parent_.Node().first_child(); child;
             child = child.next_sibling()) {
            if (child.type() == pugi::node_element && itemName_ == child.name()) {
                cache_.push_back(child);
            }
        }
        cacheVersion_ = version;
    }
    return cache_;
}

int TXMLNodeCollection::Count() const { return static_cast<int>(Items().size()); }

TXMLNode TXMLNodeCollection::Nodes(int index) const {
    const auto& items = Items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) ThrowIndexError(index);
    return TXMLNode(parent_.OwnerDocument(), items[static_cast<std::size_t>(index)]);
}

void TXMLNodeCollection::Clear() {
    const std::vector<pugi::xml_node> items = Items();
    pugi::xml_node parent = parent_.Node();
    for (const pugi::xml_node& item : items) parent.remove_child(item);
    parent_.OwnerDocument()->StructureChanged();
}

void TXMLNodeCollection::Delete(int index) {
    const auto& items = Items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) ThrowIndexError(index);
    parent_.Node().remove_child(items[static_cast<std::size_t>(index)]);
    parent_.OwnerDocument()->StructureChanged();
}

int TXMLNodeCollection::Remove(const TXMLNode& item) {
    const auto& items = Items();
    const auto found = std::find(items.begin(), items.end(), item.Node());
    if (found == items.end()) return -1;
    const int index = static_cast<int>(found - items.begin());
    parent_.Node().remove_child(*found);
    parent_.OwnerDocument()->StructureChanged();
    return index;
}

TXMLNode TXMLNodeCollection::AddItem() {
    pugi::xml_node added = parent_.Node().append_child(itemName_.c_str());
    parent_.OwnerDocument()->ElementAdded(itemName_.c_str());
    return TXMLNode(parent_.OwnerDocument(), added);
}

TXMLNode TXMLNodeCollection::InsertItem(int index) {
    if (index < 0) ThrowIndexError(index);
    pugi::xml_node parent = parent_.Node();
    pugi::xml_node before = parent.first_child();
    for (int i = 0; i < index; ++i) {
        if (!before) ThrowIndexError(index);
        before = before.next_sibling();
    }
    pugi::xml_node added = before ? parent.insert_child_before(itemName_.c_str(), before)
                                  : parent.append_child(itemName_.c_str());
    parent_.OwnerDocument()->ElementAdded(itemName_.c_str());
    return TXMLNode(parent_.OwnerDocument(), added);
}

}  // namespace gleanor::xml
