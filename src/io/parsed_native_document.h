// A native document file read completely and checked before anything of it is
// loaded: well-formed, valid against the schema, with an index of its object
// elements by id and without reference cycles between objects. A file that fails
// any check is refused here, while the open document is still untouched.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "util/xml_document.h"

namespace pelarn {

class parsed_native_document {
public:
    // The element names of the file's top level.
    static const char* const root_tag;
    static const char* const static_object_tag;
    static const char* const object_tag;

    // std::runtime_error for an unreadable, malformed, invalid or cyclic file.
    static parsed_native_document read_file(const std::string& path, const xml_schema& schema);

    const xml_document& document() const { return document_; }
    // The static-object and object elements in file order.
    const std::vector<XERCES_CPP_NAMESPACE::DOMElement*>& top_elements() const { return top_elements_; }
    // The object element with the id, or null.
    XERCES_CPP_NAMESPACE::DOMElement* find_object(const std::string& id) const;
    int object_count() const { return static_cast<int>(objects_.size()); }

private:
    parsed_native_document(xml_document document, const std::string& source_name);

    void check_root(const std::string& namespace_uri) const;
    void index_objects();
    void check_reflists() const;
    void check_reference_cycles() const;

    xml_document document_;
    std::string source_name_;
    std::vector<XERCES_CPP_NAMESPACE::DOMElement*> top_elements_;
    std::map<std::string, XERCES_CPP_NAMESPACE::DOMElement*> objects_;
};

} // namespace pelarn
