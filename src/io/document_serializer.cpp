/*
 * Maps named values to child elements and back: writing appends a child through create_element,
 * reading looks one up through find_node, and byte_text carries text that needs an escaped form.
 * Reading keeps `lookup_` between searches, so later lookups in the same element can use what
 * earlier ones learnt. Unreadable text ends in refuse_value, whose message is put together from
 * the file's own elements by owner_text. An empty serializer, with a null node, finds nothing when
 * read and throws when written. Nested parts get serializers of their own, which carry a growing
 * `part_` for those messages.
 */
#include "io/document_serializer.h"

#include <optional>
#include <stdexcept>

#include <xercesc/dom/DOM.hpp>

#include "core/document_data.h"
#include "core/name_rule.h"
#include "io/pelarn_file_handler.h"
#include "io/parsed_native_document.h"
#include "util/byte_text.h"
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

// The text of a property or reference element with its bytes as written (see
// byte_text.h) into `text`, and an empty reason; or why the file cannot give that
// text, with `text` holding the text as it stands in the file.
std::string stored_text(const document_node& e, std::string& text)
{
    // The raw text goes out before a check can fail: shown_name ignores the reason and shows
    // whatever is left here.
    text = e.text();
    std::optional<std::string> form;
    // An absent form and an empty one are different input, so the optional stays unset unless the
    // attribute exists.
    if (e.has_attribute(byte_text::form_attribute)) form = e.attribute(byte_text::form_attribute);
    std::string bytes;
    switch (byte_text::read(form, text, bytes)) {
    case byte_text::read_result::other_form:
        return "has the form \"" + *form + "\", which this program does not write: it writes \"" +
               byte_text::bytes_form + "\" or none";
    case byte_text::read_result::bad_escape:
        return "is not in the form \"" + std::string(byte_text::bytes_form) +
               "\": a \"%\" must be followed by the two hex digits of \"%\" or of a byte from 80 on";
    case byte_text::read_result::read:
        break;
    }
    // Only escapes can bring what no document carries: the XML reader refuses such a
    // character written as it is.
    if (form && !follows_name_rule(bytes)) return std::string("holds ") + name_rule_refuses;
    // Replaced last, after the checks, so a refusal leaves the file's own text in `text`.
    text = std::move(bytes);
    return std::string();
}

} // namespace

document_serializer::document_serializer(element_type* element, pelarn_file_handler* handler, bool writing)
    : node_(element), handler_(handler), writing_(writing)
{
}

document_serializer::document_serializer(document_node node, pelarn_file_handler* handler, bool writing)
    : node_(node), handler_(handler), writing_(writing)
{
}

// For reading, whatever the caller does: `writing_` is fixed to false, since the part's name
// serves messages about a file being read.
document_serializer::document_serializer(document_node node, pelarn_file_handler* handler, std::string part,
                                         bool list_item)
    : node_(node), handler_(handler), writing_(false), part_(std::move(part)), list_item_(list_item)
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

void document_serializer::after_tree(std::function<void()> step) const
{
    // A deferred step runs after this call has returned, so what it captures must live until the
    // load gets to it. Without a load it has finished by the time this returns.
    if (handler_ && handler_->is_loading())
        handler_->after_tree(std::move(step));
    else
        step();
}

document_node document_serializer::create_element(const std::string& name, const std::string& tag) const
{
    // An empty serializer is reported as such before the mode is looked at; both are errors of the
    // calling code, not of the file.
    if (!node_) PELARN_THROW(std::logic_error, "empty serializer");
    if (!writing_) PELARN_THROW(std::logic_error, "not serializing");
    const document_node e = node_.append_element(tag);
    e.set_attribute(document_file::name_attribute, name);
    return e;
}

document_node document_serializer::find_node(const std::string& tag, const std::string& name) const
{
    // The null test precedes the mode test, so an empty serializer answers null in either mode,
    // while a real node in write mode throws.
    if (!node_) return {};
    if (writing_) PELARN_THROW(std::logic_error, "not deserializing");
    // Updates `lookup_` although the method is const, which is why that member is mutable.
    return node_.find_child(tag, name, lookup_);
}

DOMElement* document_serializer::find_element(const std::string& tag, const std::string& name) const
{
    return find_node(tag, name).dom_element();
}

void document_serializer::write_text(const std::string& name, const std::string& tag,
                                     const std::string& text) const
{
    const document_node e = create_element(name, tag);
    // Text that needs no escapes is written as it is and without the form attribute, which tells
    // the reader to take a "%" in it literally or not. In the escaped form a "%" must itself be
    // escaped: "50%" is stored as "50%25".
    if (!byte_text::needs_form(text)) {
        e.set_text(text);
        return;
    }
    e.set_attribute(byte_text::form_attribute, byte_text::bytes_form);
    e.set_text(byte_text::escape(text));
}

std::string document_serializer::read_text(const std::string& tag, const std::string& name, bool& found) const
{
    const document_node e = find_node(tag, name);
    // Set before the text is read, so that the caller can tell an empty element from a missing
    // one; read_property needs this for types that keep empty text.
    found = !e.is_null();
    if (!e) return std::string();
    std::string text;
    const std::string refusal = stored_text(e, text);
    // Does not return when there is a reason, so the text handed back below is the decoded one.
    if (!refusal.empty()) refuse_value(name, refusal);
    return text;
}

std::string document_serializer::reference_text(const document_data* target)
{
    // An object with id 12 gives "id12", the same form of text that read_reference_data hands to
    // resolve_id.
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
    // A missing element, the text "null" and a serializer without a handler give the same null, so
    // a caller that must tell a missing reference from a null one asks has_reference.
    if (!found || text == document_file::null_text || !handler_) return nullptr;
    return handler_->resolve_id(text);
}

// Like the other has_ methods, this goes through find_node and is a question for read mode: on a
// node being written it throws.
bool document_serializer::has_property(const std::string& name) const
{
    return !find_node(document_file::property_tag, name).is_null();
}

bool document_serializer::has_reference(const std::string& name) const
{
    return !find_node(document_file::reference_tag, name).is_null();
}

bool document_serializer::has_list(const std::string& name) const
{
    return !find_node(document_file::list_tag, name).is_null();
}

bool document_serializer::has_reflist(const std::string& name) const
{
    return !find_node(document_file::reflist_tag, name).is_null();
}

bool document_serializer::has_sub_object(const std::string& name) const
{
    return !find_node(document_file::sub_object_tag, name).is_null();
}

bool document_serializer::has_sub_object_list(const std::string& name) const
{
    return !find_node(document_file::sub_object_list_tag, name).is_null();
}

bool document_serializer::in_settings() const
{
    // Asks the owner rather than `node_`, so that nested parts of a static object count as
    // settings too. A node without an owner does not, and its non-finite numbers are refused.
    return node_.owner().has_tag(parsed_native_document::static_object_tag);
}

namespace {

// ` "<name>"` of an element whose own property "name" names it, empty for one
// without. That element may not have been read yet, and when its text cannot be
// read it is shown as it stands in the file.
std::string shown_name(const document_node& holder)
{
    // A separate serializer without a handler is enough to find one child, and leaves the reader
    // of `holder` undisturbed.
    const document_serializer whole(holder, nullptr, false);
    const document_node name_element = whole.find_node(document_file::property_tag, owner_name_property);
    if (!name_element) return std::string();
    std::string name;
    // Calls stored_text directly rather than read_text: that one would refuse an unreadable name,
    // and the refusal would ask for this name again without end.
    stored_text(name_element, name);
    return " \"" + text_excerpt(name) + "\"";
}

} // namespace

std::string document_serializer::owner_text() const
{
    const document_node top = node_.owner();
    // Without an enclosing object there is nothing to name, and the part is left out as well.
    if (!top) return "an object";
    // Every text of it comes from the file, and is quoted as an excerpt.
    std::string text = top.has_tag(parsed_native_document::static_object_tag)
                           ? "static object \"" + text_excerpt(top.attribute(document_file::name_attribute)) + "\""
                           : text_excerpt(top.attribute(document_file::classname_attribute)) + shown_name(top) +
                                 " (" + text_excerpt(top.attribute(document_file::id_attribute)) + ")";
    // Here `node_` is the list item itself, so its own name can follow the part. A class `body`
    // named "arm" with id id7 gives `body "arm" (id7), "joints" item 2 "elbow"`.
    if (!part_.empty()) text += ", " + part_ + (list_item_ ? shown_name(node_) : std::string());
    return text;
}

void document_serializer::refuse_value(const std::string& property_name, const std::string& reason) const
{
    PELARN_THROW(std::runtime_error, owner_text() + ": property \"" + property_name + "\" " + reason);
}

void document_serializer::warn_defaulted(const std::string& property_name) const
{
    // Unlike refuse_value this returns, and read_property goes on with the default.
    warn(owner_text() + ": property \"" + property_name + "\" " + value_rules::not_finite_reason +
         "; the default is used");
}

document_serializer document_serializer::sub_object(const std::string& name) const
{
    // Appends a new element at each call. Writing two sub-objects under one name leaves the second
    // unread, since find_node returns the first match.
    if (writing_) return document_serializer(create_element(name, document_file::sub_object_tag), handler_, true);
    const document_node e = find_node(document_file::sub_object_tag, name);
    // The handler is dropped as well, so reads inside a missing sub-object give defaults and its
    // references give null.
    if (!e) return document_serializer(nullptr, nullptr, false);
    // The last argument is false because the part already holds the sub-object's name.
    return document_serializer(e, handler_, inner_part("sub-object \"" + name + "\""), false);
}

sub_object_list_serializer document_serializer::write_sub_object_list(const std::string& name) const
{
    return sub_object_list_serializer(create_element(name, document_file::sub_object_list_tag), handler_);
}

sub_object_list_serializer document_serializer::read_sub_object_list(const std::string& name) const
{
    // A missing list passes a null node on rather than failing here.
    return sub_object_list_serializer(find_node(document_file::sub_object_list_tag, name), handler_,
                                      inner_part("\"" + name + "\""));
}

std::string document_serializer::inner_part(const std::string& part) const
{
    // Outer parts come first: `sub-object "limits"` inside `"joints" item 2` becomes `"joints"
    // item 2, sub-object "limits"`. The item's own name is not carried along, as owner_text adds
    // it for the item alone.
    return part_.empty() ? part : part_ + ", " + part;
}

} // namespace pelarn
