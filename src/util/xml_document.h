// The XML reader and writer of the program's small files (configuration, window
// layout, shortcut keys) as a DOM. Documents, which can be hundreds of megabytes,
// are read into an xml_tree and written from an xml_write_tree instead: a DOM takes
// about twenty times a file's size. All readers share one hardened set-up
// (xml_reader_setup). The XML library must be initialised (see xml_initializer).
//
// Reading is hardened against hostile files: no DTD is loaded, no external entity
// or schema named by the file is fetched, and entity expansion is bounded. Any
// parse or validation error becomes a std::runtime_error naming the source, line,
// column and reason. Writing serialises pretty-printed UTF-8 with an XML
// declaration and replaces the target file atomically.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMNode;
class InputSource;
XERCES_CPP_NAMESPACE_END

namespace pelarn {

// A schema to validate against: the namespace of the documents' root element and
// the schema file for it. Only this file is ever loaded as a schema.
struct xml_schema {
    std::string namespace_uri;
    std::string file_path;
};

// How deep elements may nest in a file the program reads, the root counting as one:
// deeper is refused at the first element past it, with its line. None of the
// program's files comes near it (a document nests six levels, the settings two),
// and it bounds the library's namespace lookup, which walks the open elements at
// every start tag: unbounded, a deep file would cost the square of its depth.
constexpr std::size_t xml_max_depth = 100;
// For a reader of a format without namespaces that checks its own nesting: the
// lookup above is left out there, and the depth costs no more than the size.
constexpr std::size_t xml_unlimited_depth = static_cast<std::size_t>(-1);

class xml_document {
public:
    // A new document with one root element, in `namespace_uri` unless it is empty.
    xml_document(const std::string& namespace_uri, const std::string& root_name);

    // Parse a file or a buffer; `source_name` names the buffer in error texts.
    // With a schema, the document must be valid against it. Formats without
    // namespaces are read with namespace processing off: besides following the
    // format, the library's namespace lookup costs time in proportion to the
    // nesting depth for every element, which lets a small, deeply nested hostile
    // file stall the reader. A format that nests less than `xml_max_depth` gives
    // its own `max_depth`.
    enum class namespaces { on, off };
    static xml_document read_file(const std::string& path, const xml_schema* schema = nullptr,
                                  namespaces processing = namespaces::on, std::size_t max_depth = xml_max_depth);
    static xml_document read_memory(const std::string& bytes, const std::string& source_name,
                                     const xml_schema* schema = nullptr, namespaces processing = namespaces::on,
                                     std::size_t max_depth = xml_max_depth);

    xml_document(xml_document&& other) noexcept;
    xml_document& operator=(xml_document&& other) noexcept;
    xml_document(const xml_document&) = delete;
    xml_document& operator=(const xml_document&) = delete;
    ~xml_document();

    xercesc::DOMDocument& dom() const { return *document_; }
    xercesc::DOMElement& root() const;

    // The serialised bytes; std::runtime_error when the serializer fails.
    std::string to_bytes() const;
    // Writes through atomic_file_writer: on failure the old file stays and
    // std::runtime_error is thrown.
    void write_file(const std::string& path) const;

private:
    explicit xml_document(xercesc::DOMDocument* document) : document_(document) {}
    static xml_document read_source(const xercesc::InputSource& source, const std::string& source_name,
                                    const xml_schema* schema, namespaces processing, std::size_t max_depth);

    xercesc::DOMDocument* document_ = nullptr;
};

// Small DOM helpers, all text in UTF-8.

// The element children of `parent` in document order.
std::vector<xercesc::DOMElement*> child_elements(const xercesc::DOMElement& parent);
// The name without namespace prefix.
std::string local_name_of(const xercesc::DOMElement& element);
// The attribute's value; empty when it is absent.
std::string attribute_of(const xercesc::DOMElement& element, const std::string& name);
// The whole text content of the node and its descendants.
std::string text_of(const xercesc::DOMNode& node);

// A new last child of `parent`, in the parent's namespace.
xercesc::DOMElement& append_element(xercesc::DOMElement& parent, const std::string& name);
void set_attribute(xercesc::DOMElement& element, const std::string& name, const std::string& value);
void set_text(xercesc::DOMElement& element, const std::string& text);

} // namespace pelarn
