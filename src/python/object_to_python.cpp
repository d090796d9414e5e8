/*
 * Turns program objects into Python accessors and finds the C++ accessor inside a Python object.
 * Two tables, filled by the add_ functions, serve the two directions. Both are function-local
 * statics, so they exist at the first registration whatever order the source files initialise in.
 */
#include "python/object_to_python.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/document_data.h"
#include "core/object.h"
#include "python/document_data_proxy.h"
#include "python/script_integer_caster.h"

namespace pelarn::py {

namespace object_to_python_detail {
std::unordered_map<std::string, object_converter>& converters()
{
    static std::unordered_map<std::string, object_converter> table;
    return table;
}
std::vector<accessor_finder>& accessor_finders()
{
    static std::vector<accessor_finder> finders;
    return finders;
}

} // namespace object_to_python_detail

bool add_accessor_finder(accessor_finder finder)
{
    object_to_python_detail::accessor_finders().push_back(finder);
    return true;
}

document_data_proxy* accessor_of(const pybind11::handle& object)
{
    if (object.is_none()) return nullptr;
    // The direct base test comes first; after it the finders are asked in registration order, and
    // the first non-null answer wins.
    if (pybind11::isinstance<document_data_proxy>(object)) return &object.cast<document_data_proxy&>();
    for (accessor_finder find : object_to_python_detail::accessor_finders())
        if (document_data_proxy* found = find(object)) return found;
    return nullptr;
}

bool add_object_converter(const char* class_name, object_converter converter)
{
    object_to_python_detail::converters().emplace(class_name, converter);
    return true;
}

pybind11::object object_to_python(pelarn::object* source)
{
    if (!source) return pybind11::none();
    const type_record* type = source->type();
    if (!type || !type->name) return pybind11::none();
    const auto& table = object_to_python_detail::converters();
    const auto found = table.find(type->name);
    if (found == table.end()) return pybind11::none();
    return found->second(source);
}

} // namespace pelarn::py

namespace pelarn::py {

pybind11::object sender_to_python(const boost::any& sender)
{
    // The pointer form of any_cast gives null instead of throwing, and it matches the exact type
    // only: a sender stored as model* gives None.
    if (document_data* const* data = boost::any_cast<document_data*>(&sender)) return object_to_python(*data);
    return pybind11::none();
}

} // namespace pelarn::py
