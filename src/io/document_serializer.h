// The archive through which every document object and static object writes itself
// to, and reads itself back from, the native document file. One `serialize` body
// serves both directions: it asks is_serializing and uses property / reference,
// which write in write mode and read in read mode.
#pragma once
#include <functional>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "core/value_rules.h"
#include "io/data_cast.h"
#include "io/document_node.h"
#include "io/value_text.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace pelarn {

class document_data;
class pelarn_file_handler;
class sub_object_list_serializer;
template <class T>
class list_serializer;
template <class T>
class reflist_writer;
template <class T>
class reflist_reader;

class document_serializer {
public:
    using element_type = XERCES_CPP_NAMESPACE::DOMElement;

    // A null element makes an empty serializer: reads give their defaults, writes fail.
    document_serializer(element_type* element, pelarn_file_handler* handler, bool writing);
    // On any node: also one of a file's compact tree (read mode) or of a tree
    // built for writing (write mode).
    document_serializer(document_node node, pelarn_file_handler* handler, bool writing);
    // Read mode, on a part of an object (a sub-object, an item of a list of parts)
    // that messages name by `part` after the object: `"joints" item 2`. A list item
    // is named by its own property "name" as well, where it has one.
    document_serializer(document_node node, pelarn_file_handler* handler, std::string part, bool list_item);

    bool is_serializing() const { return writing_; }
    bool is_deserializing() const { return !writing_; }
    // Whether the load under way merges a file into the open document.
    bool is_importing() const;
    // How far the current object has got, 0 to 100.
    void report_progress(int percent) const;
    // Read mode: runs `step` once the file's tree is freed, still within the load
    // (steps run in the order given), or right away when no file load is under
    // way. For reading large files kept beside the document, so that their
    // memory does not come on top of the tree's.
    void after_tree(std::function<void()> step) const;

    // Appends a new child with the tag and the attribute name (write mode only).
    document_node create_element(const std::string& name, const std::string& tag) const;
    // The first direct child with the tag and the name, or null (read mode only).
    document_node find_node(const std::string& tag, const std::string& name) const;
    // The same as a DOM element: null unless this serializer reads a DOM.
    element_type* find_element(const std::string& tag, const std::string& name) const;

    template <class T>
    void write_property(const std::string& name, const T& value) const
    {
        write_text(name, "property", value_text<T>::format(value));
    }

    // The stored value, or the default when it is absent or holds no value. Values
    // go through the rule every setter keeps (value_rules.h): a non-finite number is
    // refused, as is an integer outside the int range ("naming" errors below). In
    // the renderer's settings, which a document only carries along, a non-finite
    // number gives the default instead, with a warning.
    template <class T>
    T read_property(const std::string& name, const T& default_value) const
    {
        bool found = false;
        const std::string text = read_text("property", name, found);
        if (!found || (text.empty() && !value_text<T>::keeps_empty)) return default_value;
        T value = value_text<T>::start();
        if (!value_text<T>::parse(text, value)) {
            if constexpr (is_scalar_text<T>()) {
                if (value_text<int>::is_out_of_range(text)) refuse_value(name, "is out of range");
                return default_value;
            }
        }
        if (!value_rules::is_finite(value)) {
            if (!in_settings()) refuse_value(name, value_rules::not_finite_reason);
            warn_defaulted(name);
            return default_value;
        }
        return value;
    }

    // Reads or writes the member; a value read passes `rule` as it would in the
    // member's setter: refused values refuse the file, clamped ones are clamped.
    template <class T>
    void property(const std::string& name, T& member, const T& default_value,
                  value_rule<T> rule = nullptr) const
    {
        if (writing_) {
            write_property(name, member);
            return;
        }
        T value = read_property(name, default_value);
        if (rule)
            if (const char* reason = rule(value)) refuse_value(name, reason);
        member = value;
    }

    // std::runtime_error naming the object being read and the property.
    [[noreturn]] void refuse_value(const std::string& property_name, const std::string& reason) const;
    // "<class> \"<name>\" (<id>)" of the object being read, or "static object
    // \"<name>\"", followed by the part being read where it is one: how messages
    // about a file name what they are about.
    std::string owner_text() const;

    void write_reference(const std::string& name, const document_data* target) const;

    // Null when absent, "null", unresolvable or of another class.
    template <class T>
    T* read_reference(const std::string& name) const
    {
        return data_cast<T>(read_reference_data(name));
    }

    template <class T>
    void reference(const std::string& name, T*& member) const
    {
        if (writing_)
            write_reference(name, member);
        else
            member = read_reference<T>(name);
    }

    bool has_property(const std::string& name) const;
    bool has_reference(const std::string& name) const;
    bool has_list(const std::string& name) const;
    bool has_reflist(const std::string& name) const;
    bool has_sub_object(const std::string& name) const;
    bool has_sub_object_list(const std::string& name) const;

    // Write mode: a serializer on a new nested element. Read mode: one on the
    // existing element, or an empty one when there is none.
    document_serializer sub_object(const std::string& name) const;

    template <class T>
    list_serializer<T> write_list(const std::string& name) const;
    template <class T>
    list_serializer<T> read_list(const std::string& name) const;
    // Without a class given, items are plain document objects.
    template <class T = document_data>
    reflist_writer<T> write_reflist(const std::string& name) const;
    template <class T = document_data>
    reflist_reader<T> read_reflist(const std::string& name) const;
    sub_object_list_serializer write_sub_object_list(const std::string& name) const;
    sub_object_list_serializer read_sub_object_list(const std::string& name) const;

    // The DOM element, or null (also for a node of a file's compact tree).
    element_type* element() const { return node_.dom_element(); }
    const document_node& node() const { return node_; }
    // How many children the lookups of a file tree's children have compared so far.
    std::uint64_t lookup_cost() const { return lookup_.examined(); }
    pelarn_file_handler* handler() const { return handler_; }

    // The text that names an object in a file: "id<document id>", or "null".
    static std::string reference_text(const document_data* target);

private:
    // Scalars that do not parse fall back to the default; composites keep the
    // numbers read before the first one that does not parse.
    template <class T>
    static constexpr bool is_scalar_text()
    {
        return std::is_arithmetic_v<T> || std::is_enum_v<T>;
    }

    // Whether this reads or writes part of a static object (the renderer's settings
    // and the like) rather than a document object.
    bool in_settings() const;
    void warn_defaulted(const std::string& property_name) const;
    void write_text(const std::string& name, const std::string& tag, const std::string& text) const;
    std::string read_text(const std::string& tag, const std::string& name, bool& found) const;
    document_data* read_reference_data(const std::string& name) const;
    // The part of a part of this one, as messages name it.
    std::string inner_part(const std::string& part) const;

    document_node node_;
    pelarn_file_handler* handler_;
    bool writing_;
    // Read mode: where the node lies below its object, for messages; empty for the
    // object itself.
    std::string part_;
    bool list_item_ = false;
    // Reading a file's tree: what the lookups of this element's children learnt.
    mutable xml_tree::child_lookup lookup_;
};

} // namespace pelarn

#include "io/list_serializer.h"
#include "io/reflist_serializer.h"
#include "io/sub_object_list_serializer.h"

namespace pelarn {

template <class T>
list_serializer<T> document_serializer::write_list(const std::string& name) const
{
    return list_serializer<T>(create_element(name, "list"));
}

template <class T>
list_serializer<T> document_serializer::read_list(const std::string& name) const
{
    return list_serializer<T>(find_node("list", name));
}

template <class T>
reflist_writer<T> document_serializer::write_reflist(const std::string& name) const
{
    return reflist_writer<T>(create_element(name, "reflist"));
}

template <class T>
reflist_reader<T> document_serializer::read_reflist(const std::string& name) const
{
    return reflist_reader<T>(handler_, find_node("reflist", name));
}

} // namespace pelarn
