/*
 * Gives the DOM parser and the streaming reader the same restrictions and turns the library's
 * parse errors into one std::runtime_error. A caller picks a source, builds reader_guards, passes
 * them to configure together with its parser, and runs the parse inside run_parse. The parser
 * keeps pointers to the guards' collector, resolver and security manager, so the guards must
 * outlive it. The collector keeps the first error it records, and run_parse throws that text once
 * the parse is over.
 */
#include "util/xml_reader_setup.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/internal/XMLScanner.hpp>

#include "util/error.h"
#include "util/input_file.h"
#include "util/xml_string.h"

namespace pelarn::xml_reader_setup {

namespace {

// None of the program's files uses entities; a few thousand expansions already
// mean a hostile file.
constexpr XMLSize_t entity_expansion_limit = 1000;
// The schema location handed to the parser is only a key the resolver answers
// with the real schema file; a path with blanks would break the location list.
constexpr const char* schema_location_key = "pelarn-schema.xsd";

std::string position_text(const std::string& source, XMLFileLoc line, XMLFileLoc column)
{
    return "\"" + source + "\" at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Reads a checked file in pieces for the parser, which deletes the stream.
class checked_file_stream : public xercesc::BinInputStream {
public:
    explicit checked_file_stream(checked_input_file& file) : file_(file) {}

    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const to, const XMLSize_t max_to_read) override
    {
        const std::size_t n = file_.read(reinterpret_cast<char*>(to), max_to_read);
        position_ += n;
        return n;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    checked_input_file& file_;
    XMLFilePos position_ = 0;
};

class checked_file_source : public xercesc::InputSource {
public:
    explicit checked_file_source(const std::string& path)
        : InputSource(xml_string(path).c_str()), file_(path, max_document_file_size, "file")
    {
    }

    // The parser owns the stream, but the stream only refers to file_, so the source must outlive
    // the parse. Streams of one source share that file and its place in it, so a source serves one
    // parse.
    xercesc::BinInputStream* makeStream() const override { return new checked_file_stream(file_); }

private:
    // The parser asks for the stream through a const source.
    mutable checked_input_file file_;
};

} // namespace

std::unique_ptr<xercesc::InputSource> file_input(const std::string& path)
{
    return std::make_unique<checked_file_source>(path);
}

std::unique_ptr<xercesc::InputSource> memory_input(const std::string& bytes, const std::string& source_name)
{
    // The last argument leaves ownership of the buffer with the caller: `bytes` must stay alive
    // and unchanged until the parse is over.
    auto source = std::make_unique<xercesc::MemBufInputSource>(reinterpret_cast<const XMLByte*>(bytes.data()),
                                                               bytes.size(), xml_string(source_name).c_str(), false);
    // The parser reads the bytes where they are, instead of a copy of them all.
    source->setCopyBufToStream(false);
    return source;
}

void error_collector::record_message(const std::string& message)
{
    if (first_error_.empty()) first_error_ = "XML error in \"" + source_name_ + "\": " + message;
}

void error_collector::record(const xercesc::SAXParseException& e)
{
    if (!first_error_.empty()) return;
    const std::string system_id = to_utf8(e.getSystemId());
    first_error_ = "XML error in " +
                   position_text(system_id.empty() ? source_name_ : system_id, e.getLineNumber(),
                                 e.getColumnNumber()) +
                   ": " + to_utf8(e.getMessage());
}

xercesc::InputSource* schema_resolver::resolveEntity(xercesc::XMLResourceIdentifier* id)
{
    // Only a request for a schema grammar in the expected namespace is answered, whatever location
    // was asked for. Otherwise nullptr is returned, and because configure turns default resolution
    // off, the parser then does not open the address itself.
    if (!schema_ || id->getResourceIdentifierType() != xercesc::XMLResourceIdentifier::SchemaGrammar ||
        to_utf8(id->getNameSpace()) != schema_->namespace_uri) {
        return nullptr;
    }
    return new xercesc::LocalFileInputSource(xml_string(schema_->file_path).c_str());
}

reader_guards::reader_guards(const std::string& source_name, const xml_schema* schema, std::size_t max_depth)
    : errors(source_name), resolver(schema), max_depth(max_depth)
{
    security.setEntityExpansionLimit(entity_expansion_limit);
}

std::string too_deep_text(std::size_t max_depth)
{
    return "elements nested deeper than " + std::to_string(max_depth) + " levels";
}

void dom_parser::startElement(const xercesc::XMLElementDecl& element, unsigned int uri_id, const XMLCh* prefix,
                              const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t attribute_count,
                              bool is_empty, bool is_root)
{
    // open_ counts the elements already open around this one. With max_depth 2 the root sees 0 and
    // its child 1, and both pass; a grandchild sees 2 and is refused. xml_unlimited_depth is the
    // largest std::size_t, which no real nesting reaches.
    if (open_ >= guards_.max_depth) {
        const xml_string reason(too_deep_text(guards_.max_depth));
        const xercesc::SAXParseException e(reason.c_str(), *getScanner()->getLocator());
        // Handed over whole before the throw, because run_parse's handler takes only the message
        // and would lose line and column.
        guards_.errors.fatalError(e);
        throw e;
    }
    // The base ends an empty element itself, through endElement.
    ++open_;
    XercesDOMParser::startElement(element, uri_id, prefix, attributes, attribute_count, is_empty, is_root);
}

void dom_parser::endElement(const xercesc::XMLElementDecl& element, unsigned int uri_id, bool is_root,
                            const XMLCh* prefix)
{
    --open_;
    XercesDOMParser::endElement(element, uri_id, is_root, prefix);
}

void require_schema_file(const xml_schema* schema)
{
    if (!schema) return;
    // Opened only to test that it can be read, so that a missing schema is reported with its path
    // and the system's reason before the parse starts.
    std::ifstream probe(schema->file_path, std::ios::binary);
    if (!probe)
        PELARN_THROW(std::runtime_error,
                     "cannot read schema file \"" + schema->file_path + "\": " + std::strerror(errno));
}

void configure(dom_parser& parser, reader_guards& guards, const xml_schema* schema, bool namespaces)
{
    using xercesc::XercesDOMParser;
    parser.setErrorHandler(&guards.errors);
    parser.setXMLEntityResolver(&guards.resolver);
    parser.setDisableDefaultEntityResolution(true);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setSecurityManager(&guards.security);
    parser.setCreateEntityReferenceNodes(false);
    // Schema validation works on namespaces, so a schema turns them on even when the caller asked
    // for them off.
    parser.setDoNamespaces(namespaces || schema != nullptr);
    // Only a grammar tells which blanks are ignorable, so without a schema the text nodes between
    // elements remain.
    parser.setIncludeIgnorableWhitespace(false);
    parser.setExitOnFirstFatalError(true);
    parser.setDoXInclude(false);
    if (schema) {
        parser.setValidationScheme(XercesDOMParser::Val_Always);
        parser.setDoSchema(true);
        parser.setLoadSchema(true);
        // Together with the exit on fatal errors set above, this stops the parse at the first
        // violation of the schema.
        parser.setValidationConstraintFatal(true);
        // The list holds pairs of namespace and location, for example "urn:a pelarn-schema.xsd";
        // the resolver matches the namespace and ignores the location.
        parser.setExternalSchemaLocation(xml_string(schema->namespace_uri + " " + schema_location_key).c_str());
    } else {
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoSchema(false);
        parser.setLoadSchema(false);
    }
}

// The same settings as the DOM parser's above, in the streaming reader's terms.
void configure(xercesc::SAX2XMLReaderImpl& reader, reader_guards& guards, const xml_schema* schema)
{
    using xercesc::XMLUni;
    reader.setErrorHandler(&guards.errors);
    reader.setXMLEntityResolver(&guards.resolver);
    reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader.setFeature(XMLUni::fgXercesSkipDTDValidation, true);
    reader.setProperty(XMLUni::fgXercesSecurityManager, &guards.security);
    reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
    reader.setFeature(XMLUni::fgXercesContinueAfterFatalError, false);
    // Dynamic validation would check only documents that name a grammar themselves; with it off, a
    // given schema applies to every document.
    reader.setFeature(XMLUni::fgXercesDynamic, false);
    if (schema) {
        reader.setFeature(XMLUni::fgSAX2CoreValidation, true);
        reader.setFeature(XMLUni::fgXercesSchema, true);
        reader.setFeature(XMLUni::fgXercesLoadSchema, true);
        reader.setFeature(XMLUni::fgXercesValidationErrorAsFatal, true);
        const xml_string location(schema->namespace_uri + " " + schema_location_key);
        reader.setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation, const_cast<XMLCh*>(location.c_str()));
    } else {
        reader.setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader.setFeature(XMLUni::fgXercesSchema, false);
        reader.setFeature(XMLUni::fgXercesLoadSchema, false);
    }
}

void run_parse(error_collector& errors, const std::function<void()>& parse)
{
    // Exceptions of other types, such as those of the standard library, pass through unchanged.
    try {
        parse();
    } catch (const xercesc::XMLException& e) {
        errors.record_message(to_utf8(e.getMessage()));
    } catch (const xercesc::DOMException& e) {
        errors.record_message(to_utf8(e.getMessage()));
    } catch (const xercesc::SAXException& e) {
        errors.record_message(to_utf8(e.getMessage()));
    } catch (const xercesc::OutOfMemoryException&) {
        errors.record_message("out of memory");
    }
    // Also reached when parse() returned normally: an error that was only recorded must fail the
    // read too.
    if (!errors.first_error().empty()) PELARN_THROW(std::runtime_error, errors.first_error());
}

} // namespace pelarn::xml_reader_setup
