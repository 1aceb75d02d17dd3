#include "documents/XmlDocument.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "documents/BlockFileWriter.h"
#include "documents/InputFile.h"
#include "documents/IntegerText.h"
#include "documents/MemoryAvailable.h"
#include "documents/SourceText.h"
#include "documents/XmlSerializer.h"

namespace gleanor::xml {

namespace {

// Comments and processing instructions are kept so that the single-text-node rule sees them;
// a DOCTYPE is skipped whole, so nothing declared in it is ever expanded or fetched.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi;

// The parser takes the pages of its trees from the pool from the start, before anything is
// parsed and before any thread that could parse is running.
[[maybe_unused]] const bool kTreePagesPooled = (PoolTreePages(), true);

std::string FormatLoadError(const std::string& reason, long line, const std::string& source) {
    return reason + "\r\nLine: " + std::to_string(line) + "\r\n" + source;
}

// Files up to this size are not weighed against the memory available: running out of memory
// on them is caught as it happens.
constexpr std::size_t kWeighedFrom = std::size_t{32} << 20;

// Refuses, before anything is read, a file that cannot fit in the memory available: its bytes
// and the tree made of them (reckoned at their size: a labelled file's tree is about as large).
// Such a file would otherwise be read only for the system to end the program, or to swap for
// minutes.
void RefuseWhenTooLarge(std::size_t size) {
    if (size >= kWeighedFrom && size > AvailableMemory() / 2) throw std::bad_alloc();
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// TXMLDocument

DocumentPtr TXMLDocument::Load(const TSource& source, const TStopRequest& stop) {
    // Read where it is parsed, a byte more for the end mark; the first step tells the encoding.
    TBuffer bytes = TBuffer::Take(source.size + 1);
    std::size_t length = source.read(0, bytes.Data(), std::min(source.size, TInputFile::kReadStep));
    TSourceEncoding encoding = WideEncoding(bytes.Data(), length < 4 ? length : source.size);
    if (encoding == TSourceEncoding::kUtf8) {
        if (length == TInputFile::kReadStep) {
            length += source.read(length, bytes.Data() + length, source.size - length);
        }
        if (DeclaresLatin1(bytes.Data(), length)) {
            encoding = TSourceEncoding::kLatin1;
            if (const std::size_t growth = Latin1Growth(bytes.Data(), length)) {
                bytes.Grow(length + growth + 1);
                Latin1ToUtf8InPlace(bytes.Data(), length, growth);
                length += growth;
            }
        }
    } else {
        // Converted as it is read, and measured first, so that the text is held once, as UTF-8.
        bytes.Release();
        length = 0;
        std::vector<char> piece(std::size_t{64} << 10);
        TUtf8Stream measure(source.read, source.size, encoding);
        for (std::size_t n; (n = measure.Next(piece.data(), piece.size())) > 0;) length += n;
        bytes = TBuffer::Take(length + 4);
        TUtf8Stream convert(source.read, source.size, encoding);
        std::size_t got = 0;
        for (std::size_t n;
             got < length && (n = convert.Next(bytes.Data() + got, length + 4 - got)) > 0;) {
            got += n;
        }
        length = std::min(got, length);  // the file changed between the readings
    }
    stop.Check();
    bytes.Data()[length] = '\0';
    return ParseInPlace(
        std::move(bytes), length + 1,
        [&] { return TUtf8Stream(source.read, source.size, encoding); }, stop);
}

DocumentPtr TXMLDocument::ParseInPlace(TBuffer bytes, std::size_t size,
                                       const std::function<TUtf8Stream()>& source,
                                       const TStopRequest& stop) {
    DocumentPtr document(new TXMLDocument());
    document->bytes_ = std::move(bytes);
    // Always UTF-8 by now, ended by a NUL that is parsed as the end of the text: the parse, its
    // outcome and where it stops are those of the text itself.
    pugi::xml_parse_result result;
    {
        const TParseStop parseStop(stop);
        result = document->doc_.load_buffer_inplace(document->bytes_.Data(), size, kParseOptions,
                                                    pugi::encoding_utf8);
    }
    if (result.status == pugi::status_out_of_memory) {
        stop.Check();  // the parse was stopped, not short of memory
        throw OutOfMemoryError(kFileTooLargeMessage);
    }
    if (!result) {
        // The parse has changed the text where it lies: the line is found in the source again,
        // a piece at a time, once the document's memory is given back.
        document.reset();
        const auto [line, text] =
            LocateInText(source, result.offset < 0 ? 0 : static_cast<std::size_t>(result.offset));
        throw XmlParseError(FormatLoadError(result.description(), line, text));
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

DocumentPtr TXMLDocument::LoadFromFile(const std::string& path, const TStopRequest& stop) {
    return NamingFile(path, [&] {
        TInputFile file(path);
        RefuseWhenTooLarge(file.Size());
        const TSource source{[&file, &stop](std::size_t offset, char* out, std::size_t size) {
                                 return file.ReadAt(offset, out, size, stop);
                             },
                             file.Size()};
        return Load(source, stop);
    });
}

DocumentPtr TXMLDocument::LoadFromString(const std::string& xml) {
    try {
        const TSource source{[&xml](std::size_t offset, char* out, std::size_t size) {
                                 if (offset >= xml.size()) return std::size_t{0};
                                 size = std::min(size, xml.size() - offset);
                                 std::memcpy(out, xml.data() + offset, size);
                                 return size;
                             },
                             xml.size()};
        return Load(source, TStopRequest());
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
    constexpr TIntegerForm kAttributeForm{false, true, true};
    std::int64_t value = 0;
    switch (ReadInteger(text, kAttributeForm, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max(), value)) {
        case TIntegerRead::kOk:
            return static_cast<std::int32_t>(value);
        case TIntegerRead::kOutOfRange:
            throw VariantOverflowError(
                "Overflow while converting variant of type (OleStr) into type (Integer)");
        case TIntegerRead::kNotANumeral:
            break;
    }
    throw VariantTypeCastError("Could not convert variant of type (OleStr) into type (Integer)");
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

std::pair<DocumentPtr, pugi::xml_node> LoadRoot(const std::string& path, const char* rootName,
                                                const TStopRequest& stop) {
    return NamingFile(path, [&] {
        DocumentPtr doc = TXMLDocument::LoadFromFile(path, stop);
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
