/*
 * Builds, parses, edits and serialises small XML files as a DOM tree that one xml_document owns at
 * a time. Reading goes from a file or buffer into read_source, which sets up a guarded parser,
 * runs it and takes the finished tree out of it. Writing goes the other way: to_bytes serialises
 * the whole tree into memory and write_file hands those bytes on. The free helpers at the end read
 * and edit nodes of such a tree; the elements they return belong to the document and must not be
 * used after it.
 */
#include "util/xml_document.h"

#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/xml_reader_setup.h"
#include "util/xml_string.h"

#include <memory>
#include <stdexcept>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace pelarn {
namespace {

using namespace xercesc;

const XMLCh core_feature[] = {'C', 'o', 'r', 'e', 0};
const XMLCh load_save_feature[] = {'L', 'S', 0};

// The library's objects are given back with release(), not delete; the overload is picked by the
// pointer type, so one deleter serves both.
struct serializer_release {
    void operator()(DOMLSSerializer* s) const { s->release(); }
    void operator()(DOMLSOutput* o) const { o->release(); }
};

// Keeps the first serializer error and stops the write there.
class serializer_errors : public DOMErrorHandler {
public:
    bool handleError(const DOMError& error) override
    {
        // True lets the serializer go on, false stops it; only a warning passes, and it is not
        // recorded.
        if (error.getSeverity() == DOMError::DOM_SEVERITY_WARNING) return true;
        if (first_error_.empty()) first_error_ = to_utf8(error.getMessage());
        return false;
    }
    const std::string& first_error() const { return first_error_; }

private:
    std::string first_error_;
};

} // namespace

xml_document::xml_document(const std::string& namespace_uri, const std::string& root_name)
{
    try {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(core_feature);
        // The converted strings are temporaries that live until the end of this whole statement,
        // so the pointers stay valid during the call. A root name that is no XML name, such as
        // "1a", ends in the handler below.
        document_ = implementation->createDocument(
            namespace_uri.empty() ? nullptr : xml_string(namespace_uri).c_str(),
            xml_string(root_name).c_str(), nullptr);
    } catch (const DOMException& e) {
        PELARN_THROW(std::runtime_error, "cannot create XML document \"" + root_name + "\": " + to_utf8(e.getMessage()));
    }
}

xml_document xml_document::read_file(const std::string& path, const xml_schema* schema, namespaces processing,
                                     std::size_t max_depth)
{
    const auto source = xml_reader_setup::file_input(path);
    return read_source(*source, path, schema, processing, max_depth);
}

xml_document xml_document::read_memory(const std::string& bytes, const std::string& source_name,
                                       const xml_schema* schema, namespaces processing, std::size_t max_depth)
{
    const auto source = xml_reader_setup::memory_input(bytes, source_name);
    return read_source(*source, source_name, schema, processing, max_depth);
}

xml_document xml_document::read_source(const InputSource& source, const std::string& source_name,
                                       const xml_schema* schema, namespaces processing, std::size_t max_depth)
{
    xml_reader_setup::require_schema_file(schema);
    // Declared before the parser, which refers to them until it is destroyed.
    xml_reader_setup::reader_guards guards(source_name, schema, max_depth);
    xml_reader_setup::dom_parser parser(guards);
    xml_reader_setup::configure(parser, guards, schema, processing == namespaces::on);
    xml_reader_setup::run_parse(guards.errors, [&] { parser.parse(source); });
    // Takes the tree away from the parser, which would otherwise free it when it is destroyed at
    // the end of this method. run_parse has already thrown if an error was recorded.
    DOMDocument* document = parser.adoptDocument();
    if (!document || !document->getDocumentElement()) {
        // The parser no longer owns the tree here, so it has to be released before the throw.
        if (document) document->release();
        PELARN_THROW(std::runtime_error, "XML error in \"" + source_name + "\": no root element");
    }
    return xml_document(document);
}

xml_document::xml_document(xml_document&& other) noexcept
    : document_(other.document_)
{
    // Leaves the source without a document, so that its destructor does not release the tree a
    // second time.
    other.document_ = nullptr;
}

xml_document& xml_document::operator=(xml_document&& other) noexcept
{
    if (this != &other) {
        if (document_) document_->release();
        document_ = other.document_;
        other.document_ = nullptr;
    }
    return *this;
}

xml_document::~xml_document()
{
    if (document_) document_->release();
}

DOMElement& xml_document::root() const
{
    return *document_->getDocumentElement();
}

std::string xml_document::to_bytes() const
{
    try {
        auto* implementation = static_cast<DOMImplementationLS*>(
            DOMImplementationRegistry::getDOMImplementation(load_save_feature));
        const std::unique_ptr<DOMLSSerializer, serializer_release> serializer(
            implementation->createLSSerializer());
        serializer_errors errors;
        DOMConfiguration* config = serializer->getDomConfig();
        config->setParameter(XMLUni::fgDOMErrorHandler, &errors);
        config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        // Without this the library puts a blank line around every child of the root.
        config->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
        config->setParameter(XMLUni::fgDOMXMLDeclaration, true);
        MemBufFormatTarget target;
        const std::unique_ptr<DOMLSOutput, serializer_release> output(implementation->createLSOutput());
        output->setByteStream(&target);
        output->setEncoding(xml_string("UTF-8").c_str());
        const bool written = serializer->write(document_, output.get());
        // Tested before the result, because the recorded text says why the write failed and the
        // bare result does not.
        if (!errors.first_error().empty()) {
            PELARN_THROW(std::runtime_error, "cannot write XML: " + errors.first_error());
        }
        if (!written) PELARN_THROW(std::runtime_error, "cannot write XML");
        return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    } catch (const XMLException& e) {
        PELARN_THROW(std::runtime_error, "cannot write XML: " + to_utf8(e.getMessage()));
    } catch (const DOMException& e) {
        PELARN_THROW(std::runtime_error, "cannot write XML: " + to_utf8(e.getMessage()));
    } catch (const OutOfMemoryException&) {
        PELARN_THROW(std::runtime_error, "cannot write XML: out of memory");
    }
}

void xml_document::write_file(const std::string& path) const
{
    // The bytes are complete before the writer is called, so a serializer failure throws while the
    // target file is still untouched.
    atomic_file_writer::write_file(path, to_bytes());
}

std::vector<DOMElement*> child_elements(const DOMElement& parent)
{
    std::vector<DOMElement*> children;
    // Steps from element to element, so text, blanks and comments between them are skipped; a
    // parent without element children gives an empty list.
    for (DOMElement* child = parent.getFirstElementChild(); child; child = child->getNextElementSibling()) {
        children.push_back(child);
    }
    return children;
}

std::string local_name_of(const DOMElement& element)
{
    // Elements made without namespaces have no local name, only a tag name.
    const XMLCh* local = element.getLocalName();
    return to_utf8(local ? local : element.getTagName());
}

std::string attribute_of(const DOMElement& element, const std::string& name)
{
    // An absent attribute and one present with an empty value give the same result.
    return to_utf8(element.getAttribute(xml_string(name).c_str()));
}

std::string text_of(const DOMNode& node)
{
    return to_utf8(node.getTextContent());
}

DOMElement& append_element(DOMElement& parent, const std::string& name)
{
    // The name is used as given: a prefix on the parent is not copied.
    DOMElement* child = parent.getOwnerDocument()->createElementNS(parent.getNamespaceURI(),
                                                                   xml_string(name).c_str());
    parent.appendChild(child);
    return *child;
}

void set_attribute(DOMElement& element, const std::string& name, const std::string& value)
{
    element.setAttribute(xml_string(name).c_str(), xml_string(value).c_str());
}

void set_text(DOMElement& element, const std::string& text)
{
    // Replaces everything inside the element, child elements included, so text has to be set
    // before children are appended.
    element.setTextContent(xml_string(text).c_str());
}

} // namespace pelarn
