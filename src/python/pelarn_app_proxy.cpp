// Script class `pelarn_app`: the program's folders and version, and the hook of the
// application's exit. Folders reach Python in the file system's encoding.

#include "core/app_directories.h"
#include "python/object_to_python.h"
#include "python/script_application.h"
#include "python/script_guards.h"
#include "python/script_handler.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

namespace script_application_detail {
// Both stay null until set_script_application runs, and are plain pointers that this code neither
// owns nor deletes. They must be replaced before the objects they point to go away, as later calls
// read them again.
pelarn::object* application = nullptr;
event_signal* exit_signal = nullptr;
} // namespace script_application_detail

void set_script_application(pelarn::object* application, event_signal* exit)
{
    script_application_detail::application = application;
    script_application_detail::exit_signal = exit;
}

pelarn::object* script_application() { return script_application_detail::application; }
event_signal* script_application_exit() { return script_application_detail::exit_signal; }

namespace pelarn_app_proxy_detail {

namespace pb = pybind11;

// The thread check comes before path_to_python because that call creates a Python object.
pb::object folder(const std::string& path)
{
    require_script_thread();
    return path_to_python(path);
}

// Stands for the application; the folders and the version need none.
class pelarn_app_proxy {
public:
    explicit pelarn_app_proxy(pelarn::object* application) : application_(application) {}

    pb::object app_directory() const { return folder(pelarn::app_directory()); }
    pb::object resource_directory() const { return folder(pelarn::resource_directory()); }
    pb::object script_directory() const { return folder(pelarn::script_directory()); }
    pb::object extension_directory() const { return folder(pelarn::extension_directory()); }
    pb::object user_directory() const { return folder(pelarn::user_directory()); }
    pb::object data_directory() const { return folder(pelarn::data_directory()); }
    pb::tuple version() const
    {
        // The call below fills these through reference parameters; its qualified name is needed
        // because the plain one finds this member.
        int major = 0, minor = 0, revision = 0;
        pelarn::version(major, minor, revision);
        return pb::make_tuple(major, minor, revision);
    }

    // The handler gets the application's accessor when the application exits,
    // before the configuration is written.
    boost::signals2::connection connect_exit(const pb::object& handler) const
    {
        require_script_thread();
        // Read at each call and not kept in the accessor, so an accessor made before the signal
        // was set still works once it is. With a null signal the script gets a RuntimeError.
        event_signal* exit = script_application_exit();
        if (!exit) PELARN_THROW(std::runtime_error, "no application: the program runs without windows");
        const script_handler slot(handler);
        // The connected lambda holds its own copy of slot, so it does not depend on this call's
        // locals. A signals2 connection does not disconnect when it is destroyed, so a script may
        // drop the result and the handler stays connected.
        return exit->connect([slot](const event_args&) {
            // The arguments go over as a function that builds the tuple, so no Python object is
            // made here before slot calls it.
            slot([] {
                // Looked up again at exit and not taken from this accessor, which may be gone by
                // then; a null application is passed as None.
                pelarn::object* app = script_application();
                return pb::make_tuple(app ? pb::cast(pelarn_app_proxy(app)) : pb::none());
            });
        });
    }

private:
    pelarn::object* application_;
};

// As a converter it needs no null test, since object_to_python answers null before the table
// lookup.
pb::object application_to_python(pelarn::object* source) { return pb::cast(pelarn_app_proxy(source)); }

void export_pelarn_app(pb::module_& m)
{
    using proxy = pelarn_app_proxy;
    script_class<proxy>(m, "pelarn_app")
        .def_property_readonly("app_directory", &proxy::app_directory,
                               "Returns the directory where the executable is located.")
        .def_property_readonly("resource_directory", &proxy::resource_directory,
                               "Returns the directory where the resource files are located.")
        .def_property_readonly("script_directory", &proxy::script_directory,
                               "Returns the directory where the script files are located.")
        .def_property_readonly("extension_directory", &proxy::extension_directory,
                               "Returns the directory where the extension scripts are located.")
        .def_property_readonly("user_directory", &proxy::user_directory,
                               "Returns the directory where the user-dependent setting files are located.")
        .def_property_readonly("data_directory", &proxy::data_directory,
                               "Returns the directory where the application global data files are located.")
        .def_property_readonly("version", &proxy::version, "Returns pelarn version by tuple (major, minor, revision).")
        .def("connect_exit", &proxy::connect_exit, "Add an event handler called when the application exits");
    // Works without an application too: a null pointer still gives an accessor, whose folders and
    // version do not use it, while connect_exit refuses as long as the exit signal is null.
    script_def(m,
        "get_pelarn_app",
        [] {
            require_script_thread();
            return pelarn_app_proxy(script_application());
        },
        "Returns an pelarn_app object.");
}

PELARN_SCRIPT_REGISTRAR(api, api_order::pelarn_app, export_pelarn_app)
[[maybe_unused]] const bool application_converter_added = add_object_converter("pelarn_app", &application_to_python);

} // namespace pelarn_app_proxy_detail

} // namespace pelarn::py
