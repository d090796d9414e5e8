// The copy, move and delete that scripts run on an element of one of the document's
// item lists (materials, texture sources, a material's texture layers), and the
// accessor lists that the class-level `all`, `selections` and `first_selection` of
// the material and texture source classes read. Included by binding files only: it
// names pybind11.
//
// Rule: every check comes first, so a refused operation changes nothing; each
// operation is then one history group, named after the list's element class
// ("copy one element (texture_source)"), so that one undo takes it back whole. The
// class name is our own, not the compiler's mangled type name.
#pragma once
#include <stdexcept>
#include <string>

#include "core/document.h"
#include "core/document_data_list_of.h"
#include "core/history.h"
#include "python/object_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py {

// The position of `element` in `list`; std::invalid_argument "null element" or
// `unknown_text` ("unknwon element" or "unknwon item", as each operation spells it).
template <class T>
int checked_list_index(const document_data_list_of<T>& list, const T* element, const char* unknown_text)
{
    if (!element) PELARN_THROW(std::invalid_argument, "null element");
    const int index = list.index_of(element);
    if (index < 0) PELARN_THROW(std::invalid_argument, unknown_text);
    return index;
}

// Clones the element into the document and lists the clone right after it; returns
// the clone.
template <class T>
T* copy_list_element(document_data_list_of<T>& list, T* element, const std::string& element_class)
{
    const int index = checked_list_index(list, element, "unknwon element");
    const history_grouping_scope group("copy one element (" + element_class + ")");
    T* const clone = static_cast<T*>(element->clone());
    document::instance().add_data(clone);
    list.insert(typename observable_list<T>::iterator(&list, index + 1), clone);
    return clone;
}

// Puts the element before the one that stood at `index` (0 .. size; size means
// last). std::out_of_range "invalid move index" for any other index.
template <class T>
void move_list_element(document_data_list_of<T>& list, T* element, int index, const std::string& element_class)
{
    if (!element) PELARN_THROW(std::invalid_argument, "null element");
    if (index < 0 || index > list.size()) PELARN_THROW(std::out_of_range, "invalid move index");
    const int old_index = checked_list_index(list, element, "unknwon item");
    const history_grouping_scope group("move one elements (" + element_class + ")");
    list.erase(typename observable_list<T>::iterator(&list, old_index));
    const int at = old_index < index ? index - 1 : index;
    list.insert(typename observable_list<T>::iterator(&list, at), element);
}

// Takes the element out of the list and out of the document (the removal record
// owns it from then on).
template <class T>
void delete_list_element(document_data_list_of<T>& list, T* element, const std::string& element_class)
{
    const int index = checked_list_index(list, element, "unknwon element");
    const history_grouping_scope group("delete one element (" + element_class + ")");
    list.erase(typename observable_list<T>::iterator(&list, index));
    document::instance().remove_data(element);
}

// A list registered with the application, found by its finder on each call;
// std::logic_error "<what> is not registered" before the application has made it.
template <class T>
document_data_list_of<T>& registered_list(document_data_list_of<T>* (*find)(), const char* what)
{
    require_script_thread();
    document_data_list_of<T>* list = find();
    if (!list) PELARN_THROW(std::logic_error, std::string(what) + " is not registered");
    return *list;
}

// Accessors of the elements, in list order; only the selected ones when asked.
template <class T>
pybind11::list list_accessors(const document_data_list_of<T>& list, bool selected_only)
{
    pybind11::list result;
    for (int i = 0; i < list.size(); ++i)
        if (!selected_only || list.at(i)->select()) result.append(object_to_python(list.at(i)));
    return result;
}

// The first selected element's accessor, or None.
template <class T>
pybind11::object first_selected_accessor(const document_data_list_of<T>& list)
{
    if (T* first = list.first_selected()) return object_to_python(first);
    return pybind11::none();
}

} // namespace pelarn::py
