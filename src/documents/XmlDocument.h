#pragma once
// The XML document component: a document in memory (over pugixml), generic element nodes that
// typed bindings derive from, and generic lists of repeated children. All text is UTF-8.
//
// Reading through the typed accessors changes the tree: a missing child element or attribute is
// added, empty, the first time it is read.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/BufferPool.h"
#include "documents/Errors.h"
#include "documents/SourceText.h"
#include "documents/Stop.h"

namespace gleanor::xml {

class TXMLDocument;
using DocumentPtr = std::shared_ptr<TXMLDocument>;

// One XML document in memory; bound roots and every node handle share its ownership.
class TXMLDocument : public std::enable_shared_from_this<TXMLDocument> {
public:
    // Parses the file (UTF-8, Latin-1 where declared, UTF-16 or UTF-32) without validation and
    // without reading any external resource; whitespace-only text is dropped. Throws
    // XmlParseError with "<reason>\r\nLine: <n>\r\n<first 40 characters of that line>" (line 0
    // and no text when the file cannot be read or is not a regular file, as TInputFile says),
    // and OutOfMemoryError kFileTooLargeMessage when it does not fit in memory: at once, before
    // reading, for a file larger than the memory available can hold with its tree. Every error
    // names the file (Error::file()). Reads the file up to the size it had when opened; a stop
    // asked for through `stop` raises TCancelled within a step of the reading (1 MB) or a page
    // of the tree (32 KB). The document keeps the text as UTF-8 (converted as it is read, never
    // held twice), which the tree points into; beyond that and the tree a load takes no memory
    // that grows with the file.
    static DocumentPtr LoadFromFile(const std::string& path,
                                    const TStopRequest& stop = TStopRequest());
    // Parses XML text held in memory, with the same rules and errors as LoadFromFile (naming
    // no file).
    static DocumentPtr LoadFromString(const std::string& xml);
    // A new document holding only the declaration, version "1.0", no encoding.
    static DocumentPtr NewDocument();

    // Writes the whole document, declaration first, without indentation, as UTF-8, so that loading
    // it gives back every text exactly (CR included). The file is replaced only when the whole
    // write is on disk; a link at the path is followed. Throws XmlSaveError with the system's
    // reason.
    void SaveToFile(const std::string& path) const;
    // The document as SaveToFile would write it.
    std::string SaveToString() const;

    // The underlying pugixml document.
    pugi::xml_document& Doc() { return doc_; }
    const pugi::xml_document& Doc() const { return doc_; }

    // Counts structural changes (children added or removed); lists use it to keep their caches.
    std::uint64_t StructureVersion() const { return structureVersion_; }
    // Records a change that any list may see (removals, edits made straight on Doc()).
    void StructureChanged() { ++structureVersion_; }
    // Records that an element named `name` was added; only lists over that name must rescan, so
    // filling in missing fields of list items while walking the list keeps its cache.
    void ElementAdded(const char* name);
    // Declares that a list over items named `name` exists on this document.
    void RegisterListName(const char* name);

private:
    // A text to load: `read` gives its bytes as pread() does, `size` of them at most.
    struct TSource {
        std::function<std::size_t(std::size_t offset, char* out, std::size_t size)> read;
        std::size_t size;
    };

    TXMLDocument() = default;
    // Reads the source as UTF-8 into a block that the new document keeps, and parses it there.
    static DocumentPtr Load(const TSource& source, const TStopRequest& stop);
    // Parses the first `size` bytes of `bytes` (UTF-8 ended by a NUL) in place into a new
    // document that keeps them; `source` gives the text again, from its start, for the message
    // when the parse fails (the parse changes the bytes). A stop asked for through `stop` ends
    // the parse within a page of its tree and raises TCancelled.
    static DocumentPtr ParseInPlace(TBuffer bytes, std::size_t size,
                                    const std::function<TUtf8Stream()>& source,
                                    const TStopRequest& stop);

    TBuffer bytes_;  // what the tree points into: declared first, so it outlives doc_
    pugi::xml_document doc_;
    std::uint64_t structureVersion_ = 0;
    std::vector<std::string> listNames_;
};

// Generic element node: a handle onto one element of a shared document. Typed bindings derive
// from it, so these operations stay available on every binding.
class TXMLNode {
public:
    TXMLNode() = default;
    TXMLNode(DocumentPtr doc, pugi::xml_node node) : doc_(std::move(doc)), node_(node) {}
    virtual ~TXMLNode() = default;

    // The element's name.
    std::string NodeName() const;
    // The document that owns this node.
    const DocumentPtr& OwnerDocument() const { return doc_; }
    // The underlying pugixml node.
    pugi::xml_node Node() const { return node_; }

    // The first child element with exactly this name; appended empty as last child when none.
    TXMLNode ChildNode(const char* name);

    // The element's text: its only child, a text or CDATA node. An empty element reads "" and
    // gains an empty text node. Throws XmlNodeError
    // "Element "<name>" does not contain a single text node" for any other content.
    std::string Text();
    // Replaces the element's text, under the same rule.
    void SetText(const std::string& text);
    // The text, or nullopt when it is empty.
    std::optional<std::string> NodeValue();

    // Text of the child element `name` (created when missing), and its setter.
    std::string ChildText(const char* name);
    void SetChildText(const char* name, const std::string& text);

    // Text of the attribute `name`, added empty when missing; and its setter.
    std::string AttributeText(const char* name);
    void SetAttributeText(const char* name, const std::string& text);
    // The attribute as a signed 32-bit integer. Missing or empty: VariantTypeCastError "Could not
    // convert variant of type (Null) into type (Integer)"; no number: the same with (OleStr);
    // beyond 32 bits: VariantOverflowError "Overflow while converting variant of type (OleStr)
    // into type (Integer)".
    std::int32_t AttributeInt(const char* name);
    // Writes an integer attribute in decimal.
    void SetAttributeInt(const char* name, std::int64_t value);

    // Generic attribute access: nullopt for a missing attribute (nothing is added).
    std::optional<std::string> GetAttribute(const char* name) const;
    // Sets the attribute (a new one follows the others); nullopt removes it.
    void SetAttribute(const char* name, const std::optional<std::string>& value);
    // Writes a Boolean attribute as "true" or "false".
    void SetAttribute(const char* name, bool value);
    // Sets a text attribute given as a C string (nullptr removes it); keeps a literal from
    // binding to the Boolean overload.
    void SetAttribute(const char* name, const char* value);

protected:
    DocumentPtr doc_;
    pugi::xml_node node_;
};

// Converts an attribute's text to a signed 32-bit integer exactly as TXMLNode::AttributeInt
// does, with the same errors; for readers that walk the pugixml tree themselves.
std::int32_t AttributeTextToInt(std::string_view text);

// Binds the document's root element by name; a document without root gets one. Throws
// InterfaceNotSupportedError "Interface not supported" when the root has another name.
pugi::xml_node BindRoot(TXMLDocument& doc, const char* rootName);

// Loads the file at `path` and binds its root element by name, as LoadFromFile and BindRoot
// do; every error names the file.
std::pair<DocumentPtr, pugi::xml_node> LoadRoot(const std::string& path, const char* rootName,
                                                const TStopRequest& stop = TStopRequest());

// Generic list of the children of `parent` named exactly `itemName`, in document order.
// Indexes count from 0; item(i) in a loop is O(1) amortised.
class TXMLNodeCollection {
public:
    TXMLNodeCollection(TXMLNode parent, const char* itemName);
    virtual ~TXMLNodeCollection() = default;

    // Number of items.
    int Count() const;
    // Generic item i (throws std::out_of_range outside 0..Count()-1).
    TXMLNode Nodes(int index) const;
    // Removes every item.
    void Clear();
    // Removes item i.
    void Delete(int index);
    // Removes the given item; returns its former index, or -1 when it is not an item.
    int Remove(const TXMLNode& item);

    // The element that holds the items.
    const TXMLNode& Parent() const { return parent_; }

protected:
    // Appends an empty item as the parent's last child.
    TXMLNode AddItem();
    // Inserts an empty item before the parent's child `index` (any child, not only items);
    // appends when index is the number of children.
    TXMLNode InsertItem(int index);

private:
    const std::vector<pugi::xml_node>& Items() const;

    TXMLNode parent_;
    std::string itemName_;
    mutable std::vector<pugi::xml_node> cache_;
    mutable std::uint64_t cacheVersion_ = ~std::uint64_t{0};
};

}  // namespace gleanor::xml
