// Script classes `event_connection` and `document_data_event_connection`.

#include "python/event_connection.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"

namespace pelarn::py {

namespace event_connection_detail {

namespace pb = pybind11;

void export_event_connections(pb::module_& m)
{
    using connection = boost::signals2::connection;
    // Registered before the class below, because pybind11 requires a base class to be known when a
    // derived one names it.
    script_class<connection>(m, "event_connection")
        .def("disconnect", [](const connection& c) { c.disconnect(); }, "Disconnect event handler connection.")
        .def_property_readonly("connected", [](const connection& c) { return c.connected(); },
                               "Event handler connected?");
    // Both members are bound again because the C++ ones are not virtual: the inherited bindings
    // would call the plain connection's versions and pass over the test whether the item has left
    // the document.
    script_class<document_data_event_connection, connection>(m, "document_data_event_connection")
        .def("disconnect", [](const document_data_event_connection& c) { c.disconnect(); },
             "Disconnect event handler connection.")
        .def_property_readonly("connected", [](const document_data_event_connection& c) { return c.connected(); },
                               "Event handler connected?");
}

PELARN_SCRIPT_REGISTRAR(api, api_order::event_connections, export_event_connections)

} // namespace event_connection_detail

} // namespace pelarn::py
