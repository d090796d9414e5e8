#include "io/document_serializer.h"

#include <stdexcept>

#include <xercesc/dom/DOM.hpp>

#include "core/document_data.h"
#include "io/pelarn_file_handler.h"
#include "io/dom_nodes.h"
#include "io/parsed_native_document.h"
#include "util/error.h"
#include "util/warnings.h"
#include "util/xml_document.h"
#include "util/xml_string.h"
#include "io/document_file_names.h"

namespace pelarn {

using namespace XERCES_CPP_NAMESPACE;

namespace {

// The property every document object writes its name in.
const char* const owner_name_property = "name";

// The `object` or `static-object` element that `e` is part of, or null.
const DOMElement* enclosing_object_element(const DOMElement* e)
{
    const xml_string object_name(parsed_native_document::object_tag);
    const xml_string static_object_name(parsed_native_document::static_object_tag);
    for (const DOMNode* n = e; n; n = n->getParentNode()) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        const auto* element = static_cast<const DOMElement*>(n);
        if (dom_nodes::has_tag(*element, object_name.c_str()) ||
            dom_nodes::has_tag(*element, static_object_name.c_str()))
            return element;
    }
    return nullptr;
}

} // namespace

document_serializer::document_serializer(element_type* element, pelarn_file_handler* handler, bool writing)
    : element_(element), handler_(handler), writing_(writing)
{
}

bool document_serializer::is_importing() const
{
    return handler_ && handler_->is_importing();
}

void document_serializer::report_progress(int percent) const
{
    if (handler_) handler_->report_progress(percent);
}

DOMElement* document_serializer::create_element(const std::string& name, const std::string& tag) const
{
    if (!element_) PELARN_THROW(std::logic_error, "empty serializer");
    if (!writing_) PELARN_THROW(std::logic_error, "not serializing");
    DOMElement& e = append_element(*element_, tag);
    set_attribute(e, document_file::name_attribute, name);
    return &e;
}

DOMElement* document_serializer::find_element(const std::string& tag, const std::string& name) const
{
    if (!element_) return nullptr;
    if (writing_) PELARN_THROW(std::logic_error, "not deserializing");
    const xml_string wanted_tag(tag);
    const xml_string wanted_name(name);
    const xml_string name_key(document_file::name_attribute);
    for (DOMNode* n = element_->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        auto* e = static_cast<DOMElement*>(n);
        if (dom_nodes::has_tag(*e, wanted_tag.c_str()) &&
            XMLString::equals(e->getAttribute(name_key.c_str()), wanted_name.c_str()))
            return e;
    }
    return nullptr;
}

void document_serializer::write_text(const std::string& name, const std::string& tag,
                                     const std::string& text) const
{
    set_text(*create_element(name, tag), text);
}

std::string document_serializer::read_text(const std::string& tag, const std::string& name, bool& found) const
{
    const DOMElement* e = find_element(tag, name);
    found = e != nullptr;
    return e ? text_of(*e) : std::string();
}

std::string document_serializer::reference_text(const document_data* target)
{
    return target ? "id" + std::to_string(target->id()) : std::string(document_file::null_text);
}

void document_serializer::write_reference(const std::string& name, const document_data* target) const
{
    write_text(name, document_file::reference_tag, reference_text(target));
}

document_data* document_serializer::read_reference_data(const std::string& name) const
{
    bool found = false;
    const std::string text = read_text(document_file::reference_tag, name, found);
    if (!found || text == document_file::null_text || !handler_) return nullptr;
    return handler_->resolve_id(text);
}

bool document_serializer::has_property(const std::string& name) const
{
    return find_element(document_file::property_tag, name) != nullptr;
}

bool document_serializer::has_reference(const std::string& name) const
{
    return find_element(document_file::reference_tag, name) != nullptr;
}

bool document_serializer::has_list(const std::string& name) const
{
    return find_element(document_file::list_tag, name) != nullptr;
}

bool document_serializer::has_reflist(const std::string& name) const
{
    return find_element(document_file::reflist_tag, name) != nullptr;
}

bool document_serializer::has_sub_object(const std::string& name) const
{
    return find_element(document_file::sub_object_tag, name) != nullptr;
}

bool document_serializer::has_sub_object_list(const std::string& name) const
{
    return find_element(document_file::sub_object_list_tag, name) != nullptr;
}

bool document_serializer::in_settings() const
{
    const DOMElement* top = enclosing_object_element(element_);
    return top && dom_nodes::has_tag(*top, xml_string(parsed_native_document::static_object_tag).c_str());
}

std::string document_serializer::owner_text() const
{
    const DOMElement* top = enclosing_object_element(element_);
    if (!top) return "an object";
    if (dom_nodes::has_tag(*top, xml_string(parsed_native_document::static_object_tag).c_str()))
        return "static object \"" + attribute_of(*top, document_file::name_attribute) + "\"";
    // The name is the object's own property; its element may not have been read yet.
    const document_serializer whole(const_cast<DOMElement*>(top), nullptr, false);
    bool found = false;
    const std::string name = whole.read_text(document_file::property_tag, owner_name_property, found);
    return attribute_of(*top, document_file::classname_attribute) + (found ? " \"" + name + "\"" : std::string()) + " (" +
           attribute_of(*top, document_file::id_attribute) + ")";
}

void document_serializer::refuse_value(const std::string& property_name, const std::string& reason) const
{
    PELARN_THROW(std::runtime_error, owner_text() + ": property \"" + property_name + "\" " + reason);
}

void document_serializer::warn_defaulted(const std::string& property_name) const
{
    warn(owner_text() + ": property \"" + property_name + "\" " + value_rules::not_finite_reason +
         "; the default is used");
}

document_serializer document_serializer::sub_object(const std::string& name) const
{
    if (writing_) return document_serializer(create_element(name, document_file::sub_object_tag), handler_, true);
    DOMElement* e = find_element(document_file::sub_object_tag, name);
    if (!e) return document_serializer(nullptr, nullptr, false);
    return document_serializer(e, handler_, false);
}

sub_object_list_serializer document_serializer::write_sub_object_list(const std::string& name) const
{
    return sub_object_list_serializer(create_element(name, document_file::sub_object_list_tag), handler_);
}

sub_object_list_serializer document_serializer::read_sub_object_list(const std::string& name) const
{
    return sub_object_list_serializer(find_element(document_file::sub_object_list_tag, name), handler_);
}

} // namespace pelarn
