// The hardened set-up every XML reader of the program uses, for the DOM reader of
// xml_document and the streaming reader of xml_tree alike: no DTD is loaded, no
// external entity or schema named by the file is fetched (only the schema the
// caller gives, for its own namespace), entity expansion is bounded, and the first
// parse or validation error becomes the one message a reader reports, as
// "XML error in \"<source>\" at line L, column C: <reason>". An element nested
// deeper than the reader allows is such an error too, at that element.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include "util/xml_document.h"

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
class SAX2XMLReaderImpl;
XERCES_CPP_NAMESPACE_END

namespace pelarn::xml_reader_setup {

// Keeps the first error or fatal error; the parser stops at the first fatal one,
// and validity errors are made fatal too.
class error_collector : public xercesc::ErrorHandler {
public:
    explicit error_collector(std::string source_name) : source_name_(std::move(source_name)) {}

    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { record(e); }
    void fatalError(const xercesc::SAXParseException& e) override { record(e); }
    void resetErrors() override {}

    void record_message(const std::string& message);
    const std::string& first_error() const { return first_error_; }

private:
    void record(const xercesc::SAXParseException& e);

    std::string source_name_;
    std::string first_error_;
};

// With default entity resolution off, nothing is fetched unless this resolver
// returns it: only the given schema, for its own namespace.
class schema_resolver : public xercesc::XMLEntityResolver {
public:
    explicit schema_resolver(const xml_schema* schema) : schema_(schema) {}
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* id) override;

private:
    const xml_schema* schema_;
};

// What a parser refers to until it is destroyed: declare before the parser.
struct reader_guards {
    reader_guards(const std::string& source_name, const xml_schema* schema, std::size_t max_depth = xml_max_depth);

    error_collector errors;
    schema_resolver resolver;
    xercesc::SecurityManager security;
    // The most elements that may be open at once.
    std::size_t max_depth;
};

// The reason given for an element that `max_depth` open elements already enclose.
std::string too_deep_text(std::size_t max_depth);

// The DOM parser of the set-up: it also refuses an element nested deeper than the
// guards allow, before the library spends any more time on the file.
class dom_parser : public xercesc::XercesDOMParser {
public:
    explicit dom_parser(reader_guards& guards) : guards_(guards) {}

    void startElement(const xercesc::XMLElementDecl& element, unsigned int uri_id, const XMLCh* prefix,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t attribute_count,
                      bool is_empty, bool is_root) override;
    void endElement(const xercesc::XMLElementDecl& element, unsigned int uri_id, bool is_root,
                    const XMLCh* prefix) override;

private:
    reader_guards& guards_;
    std::size_t open_ = 0;
};

// std::runtime_error when the schema file cannot be read.
void require_schema_file(const xml_schema* schema);

void configure(dom_parser& parser, reader_guards& guards, const xml_schema* schema, bool namespaces);
// Namespaces are always on: the streaming reader serves documents only.
void configure(xercesc::SAX2XMLReaderImpl& reader, reader_guards& guards, const xml_schema* schema);

// The inputs of a parse. A file is opened and checked as input_file.h says (those
// refusals are thrown here, before any parse) and then read in pieces, so that a
// parse never holds a copy of the whole file. Bytes in memory are read where they
// are; `source_name` names them in messages.
std::unique_ptr<xercesc::InputSource> file_input(const std::string& path);
std::unique_ptr<xercesc::InputSource> memory_input(const std::string& bytes, const std::string& source_name);

// Runs `parse`, records the library's own exceptions (which are no standard
// exceptions) as the first error, and throws std::runtime_error with the first
// error when there is one. Standard exceptions pass through.
void run_parse(error_collector& errors, const std::function<void()>& parse);

} // namespace pelarn::xml_reader_setup
