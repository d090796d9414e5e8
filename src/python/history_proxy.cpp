// Script class `history`: the undo history, with its groups, capacity and the
// events after undo and redo.

#include "core/history.h"
#include "python/object_to_python.h"
#include "python/script_guards.h"
#include "python/script_handler.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"

namespace pelarn::py {

namespace history_proxy_detail {

namespace pb = pybind11;

// The name of the undo step a script's own group becomes.
const char* const script_group_name = "begin grouping from python";

// Stands for the history singleton; keeps no state of its own.
class history_proxy {
public:
    explicit history_proxy(history* target) : history_(target) {}

    bool undo() const { return target().undo(); }
    bool redo() const { return target().redo(); }
    void begin_grouping() const { target().begin_grouping(script_group_name); }
    void end_grouping() const { target().end_grouping(); }
    // Dropping records may delete the items they own; a handler runs while such an
    // item may be firing its own signal.
    void clear() const
    {
        // Comes before the history is touched, so when the guard throws no record has been
        // dropped.
        require_document_not_busy();
        target().clear();
    }
    bool grouping() const { return target().is_grouping(); }
    int capacity() const { return target().capacity(); }
    void set_capacity(int n) const
    {
        // The same guard as in clear(), again ahead of the change: if it throws, the capacity
        // stays as it was.
        require_document_not_busy();
        target().set_capacity(n);
    }
    // Returns a plain connection: dropping it leaves the handler connected, and only an explicit
    // disconnect cuts the link.
    boost::signals2::connection connect_undoen(const pb::object& handler) const { return hook(target().undoen, handler); }
    boost::signals2::connection connect_redoen(const pb::object& handler) const { return hook(target().redoen, handler); }

private:
    // The one way to the history object. Each public member goes through it, so none of them,
    // connecting handlers included, skips the thread check; a new member should not use history_
    // directly.
    history& target() const
    {
        require_script_thread();
        return *history_;
    }

    // Shared by both events. The slot keeps its own copy of the script_handler, so it does not
    // depend on the caller's `handler` reference.
    static boost::signals2::connection hook(event_signal& signal, const pb::object& handler)
    {
        const script_handler slot(handler);
        return signal.connect([slot](const event_args& e) {
            // The arguments are made by a callback that captures `e` by reference, so it must run
            // before the slot returns.
            slot([&e] {
                // The pointer form of any_cast gives null instead of throwing. It matches the
                // stored type exactly, so a sender held as anything but `history*` reaches the
                // handler as None.
                history* const* sender = boost::any_cast<history*>(&e.sender());
                return pb::make_tuple(sender ? object_to_python(*sender) : pb::none());
            });
        });
    }

    history* history_;
};

// Expects a source that really is a history; it is registered under that class name below. Each
// call makes a new Python object over the same history, so scripts cannot compare two of them by
// identity.
pb::object history_to_python(pelarn::object* source)
{
    return pb::cast(history_proxy(dynamic_cast<history*>(source)));
}

// The connect_ methods return a boost connection, whose Python class must be registered by the
// time a script calls them.
void export_history(pb::module_& m)
{
    script_class<history_proxy>(m, "history")
        .def("undo", &history_proxy::undo, "Undo last change of the document.")
        .def("redo", &history_proxy::redo, "Redo last change of the document.")
        .def("begin_grouping", &history_proxy::begin_grouping, "Begin grouping changes of the document.")
        .def("end_grouping", &history_proxy::end_grouping, "End grouping changes of the document.")
        .def("clear", &history_proxy::clear, "Clear all change histories.")
        .def_property_readonly("grouping", &history_proxy::grouping, "Are document changes grouping or not?")
        .def_property("capacity", &history_proxy::capacity, &history_proxy::set_capacity,
                      "Max change history count to be remembered.")
        .def("connect_undoen", &history_proxy::connect_undoen, "Connect an event handler called after undo().")
        .def("connect_redoen", &history_proxy::connect_redoen, "Conenct an event handler called after redo().");
    script_def(m, "get_history", [] {
        // Checked here as well, because instance() runs before any member could reach the check in
        // target().
        require_script_thread();
        return history_proxy(&history::instance());
    });
}

PELARN_SCRIPT_REGISTRAR(api, api_order::history, export_history)
[[maybe_unused]] const bool history_converter_added = add_object_converter("history", &history_to_python);

} // namespace history_proxy_detail

} // namespace pelarn::py
