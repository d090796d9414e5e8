#include "util/xml_document.h"

#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/input_file.h"
#include "util/xml_string.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace pelarn {
namespace {

using namespace xercesc;

// None of the program's files uses entities; a few thousand expansions already
// mean a hostile file.
constexpr XMLSize_t entity_expansion_limit = 1000;
// The schema location handed to the parser is only a key the resolver answers
// with the real schema file; a path with blanks would break the location list.
constexpr const char* schema_location_key = "pelarn-schema.xsd";

const XMLCh core_feature[] = {'C', 'o', 'r', 'e', 0};
const XMLCh load_save_feature[] = {'L', 'S', 0};

std::string position_text(const std::string& source, XMLFileLoc line, XMLFileLoc column)
{
    return "\"" + source + "\" at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Keeps the first error or fatal error; the parser stops at the first fatal one,
// and validity errors are made fatal too.
class error_collector : public ErrorHandler {
public:
    explicit error_collector(std::string source_name) : source_name_(std::move(source_name)) {}

    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { record(e); }
    void fatalError(const SAXParseException& e) override { record(e); }
    void resetErrors() override {}

    void record_message(const std::string& message)
    {
        if (first_error_.empty()) first_error_ = "XML error in \"" + source_name_ + "\": " + message;
    }
    const std::string& first_error() const { return first_error_; }

private:
    void record(const SAXParseException& e)
    {
        if (!first_error_.empty()) return;
        const std::string system_id = to_utf8(e.getSystemId());
        first_error_ = "XML error in " + position_text(system_id.empty() ? source_name_ : system_id,
                                                       e.getLineNumber(), e.getColumnNumber())
            + ": " + to_utf8(e.getMessage());
    }

    std::string source_name_;
    std::string first_error_;
};

// With default entity resolution off, nothing is fetched unless this resolver
// returns it: only the given schema, for its own namespace.
class schema_resolver : public XMLEntityResolver {
public:
    explicit schema_resolver(const xml_schema* schema) : schema_(schema) {}

    InputSource* resolveEntity(XMLResourceIdentifier* id) override
    {
        if (!schema_ || id->getResourceIdentifierType() != XMLResourceIdentifier::SchemaGrammar
            || to_utf8(id->getNameSpace()) != schema_->namespace_uri) {
            return nullptr;
        }
        return new LocalFileInputSource(xml_string(schema_->file_path).c_str());
    }

private:
    const xml_schema* schema_;
};

void configure_parser(XercesDOMParser& parser, error_collector& errors, schema_resolver& resolver,
                      SecurityManager& security, const xml_schema* schema, bool namespaces)
{
    parser.setErrorHandler(&errors);
    parser.setXMLEntityResolver(&resolver);
    parser.setDisableDefaultEntityResolution(true);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setSecurityManager(&security);
    parser.setCreateEntityReferenceNodes(false);
    parser.setDoNamespaces(namespaces || schema != nullptr);
    parser.setIncludeIgnorableWhitespace(false);
    parser.setExitOnFirstFatalError(true);
    parser.setDoXInclude(false);
    if (schema) {
        parser.setValidationScheme(XercesDOMParser::Val_Always);
        parser.setDoSchema(true);
        parser.setLoadSchema(true);
        parser.setValidationConstraintFatal(true);
        parser.setExternalSchemaLocation(
            xml_string(schema->namespace_uri + " " + schema_location_key).c_str());
    } else {
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoSchema(false);
        parser.setLoadSchema(false);
    }
}

void require_readable(const std::string& path, const char* what)
{
    std::ifstream probe(path, std::ios::binary);
    if (!probe) PELARN_THROW(std::runtime_error, std::string("cannot read ") + what + " \"" + path + "\": " + std::strerror(errno));
}

struct serializer_release {
    void operator()(DOMLSSerializer* s) const { s->release(); }
    void operator()(DOMLSOutput* o) const { o->release(); }
};

// Keeps the first serializer error and stops the write there.
class serializer_errors : public DOMErrorHandler {
public:
    bool handleError(const DOMError& error) override
    {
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
        document_ = implementation->createDocument(
            namespace_uri.empty() ? nullptr : xml_string(namespace_uri).c_str(),
            xml_string(root_name).c_str(), nullptr);
    } catch (const DOMException& e) {
        PELARN_THROW(std::runtime_error, "cannot create XML document \"" + root_name + "\": " + to_utf8(e.getMessage()));
    }
}

xml_document xml_document::read_file(const std::string& path, const xml_schema* schema, namespaces processing)
{
    return read_memory(read_regular_file(path, max_document_file_size, "file"), path, schema, processing);
}

xml_document xml_document::read_memory(const std::string& bytes, const std::string& source_name,
                                       const xml_schema* schema, namespaces processing)
{
    if (schema) require_readable(schema->file_path, "schema file");
    // Declared before the parser, which refers to them until it is destroyed.
    error_collector errors(source_name);
    schema_resolver resolver(schema);
    SecurityManager security;
    security.setEntityExpansionLimit(entity_expansion_limit);
    const xml_string system_id(source_name);
    XercesDOMParser parser;
    configure_parser(parser, errors, resolver, security, schema, processing == namespaces::on);
    try {
        const MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                       system_id.c_str(), false);
        parser.parse(source);
    } catch (const XMLException& e) {
        errors.record_message(to_utf8(e.getMessage()));
    } catch (const DOMException& e) {
        errors.record_message(to_utf8(e.getMessage()));
    } catch (const SAXException& e) {
        errors.record_message(to_utf8(e.getMessage()));
    } catch (const OutOfMemoryException&) {
        errors.record_message("out of memory");
    }
    if (!errors.first_error().empty()) PELARN_THROW(std::runtime_error, errors.first_error());
    DOMDocument* document = parser.adoptDocument();
    if (!document || !document->getDocumentElement()) {
        if (document) document->release();
        PELARN_THROW(std::runtime_error, "XML error in \"" + source_name + "\": no root element");
    }
    return xml_document(document);
}

xml_document::xml_document(xml_document&& other) noexcept
    : document_(other.document_)
{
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
    atomic_file_writer::write_file(path, to_bytes());
}

std::vector<DOMElement*> child_elements(const DOMElement& parent)
{
    std::vector<DOMElement*> children;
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
    return to_utf8(element.getAttribute(xml_string(name).c_str()));
}

std::string text_of(const DOMNode& node)
{
    return to_utf8(node.getTextContent());
}

DOMElement& append_element(DOMElement& parent, const std::string& name)
{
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
    element.setTextContent(xml_string(text).c_str());
}

} // namespace pelarn
