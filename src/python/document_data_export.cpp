// Script class `document_data`, the base of every accessor class of document items,
// and the property-changed hook of every item.

#include "core/document_data.h"
#include "python/document_data_proxy.h"
#include "python/event_connection.h"
#include "python/object_to_python.h"
#include "python/script_handler.h"
#include "python/script_integer_caster.h"
#include "python/script_name.h"
#include "python/scripting_modules.h"

namespace pelarn::py {

namespace document_data_export_detail {

namespace pb = pybind11;

// The handler is called with (sender accessor, property name) for every property
// event of the item, "all" included.
document_data_event_connection connect_property_changed(const document_data_proxy& self, const pb::object& handler)
{
    // Fetched first so that a dead accessor throws before anything is connected.
    document_data* data = self.real_object();
    const script_handler slot(handler);
    // The lambda holds its own copy of the handler, so the connected slot does not depend on this
    // function's locals. The argument tuple is built by the inner lambda, which refers to e and so
    // may run only during the event.
    const boost::signals2::connection c = data->property_changed.connect([slot](const property_event_args& e) {
        slot([&e] { return pb::make_tuple(sender_to_python(e.sender()), e.name()); });
    });
    // Leaving scope does not disconnect a plain boost connection, so the local c can simply be
    // passed on together with its item.
    return document_data_event_connection(c, data);
}

void export_document_data(pb::module_& m)
{
    // id, name and select go through real_object and throw on a dead accessor; is_alive, the
    // comparisons and the hash do not. Equality and hash both use the watched item's address, so
    // equal accessors have equal hashes, as Python's dictionaries require.
    script_class<document_data_proxy>(m, "document_data")
        .def_property_readonly("id", &document_data_proxy::id, "Data ID.")
        .def_property(
            "name", [](const document_data_proxy& self) { return script_name{self.name()}; },
            [](document_data_proxy& self, const script_name& name) { self.set_name(name.bytes); },
            "Name of the data.")
        .def_property("select", &document_data_proxy::select, &document_data_proxy::set_select, "Selection state.")
        .def_property_readonly("is_alive", &document_data_proxy::is_alive, "Is the C++ implementation object alived?")
        .def("connect_property_changed", &connect_property_changed, "Add an event handler for property changing.")
        .def("__eq__", [](const document_data_proxy& a, const document_data_proxy& b) { return a == b; },
             pb::is_operator())
        .def("__ne__", [](const document_data_proxy& a, const document_data_proxy& b) { return a != b; },
             pb::is_operator())
        .def("__hash__", &document_data_proxy::hash);
}

PELARN_SCRIPT_REGISTRAR(api, api_order::document_data, export_document_data)

} // namespace document_data_export_detail

} // namespace pelarn::py
