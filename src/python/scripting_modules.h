// The three compiled modules scripts import: `pelarn_api` (document, values,
// history, configuration, commands ...), `pelarn_gui_api` (script-made windows) and
// `pelarn_mesh_util_api` (mesh generators).
//
// Rule: each family of script classes registers itself from its own source file with
// PELARN_SCRIPT_REGISTRAR, naming its module and its place in the module's order. A
// module body calls the registrars of its module in ascending order when the module
// is first imported (the interpreter imports all three right after start-up), so a
// Python base class is registered before the classes derived from it and the value
// classes come first. The window library adds its registrars the same way; they are
// in place before the interpreter starts because registration runs when the library
// is loaded.
//
// Every registrar runs with pybind11's generated signatures switched off, so each
// member's docstring is exactly the text given to it. No header of pybind11 is
// named here; the registrar macro needs the one its file includes anyway.
#pragma once

namespace pybind11 {
class module_;
}

// pybind11 gives its types hidden visibility, and GCC hides every function whose
// signature names one: the functions that other libraries and programs call with
// pybind11 types are exported explicitly.
#define PELARN_SCRIPT_EXPORT __attribute__((visibility("default")))

namespace pelarn::py {

enum class script_module { api, gui_api, mesh_util_api };

using registrar_function = void (*)(pybind11::module_& module);

// Places in the order of `pelarn_api`; a family that registers several classes
// uses places just after its own.
namespace api_order {
constexpr int values = 100;
constexpr int pelarn_app = 200;
constexpr int pelarn_config = 300;
constexpr int document = 400;
constexpr int document_data = 500;
constexpr int model = 600;
constexpr int polygon_mesh = 700;
constexpr int lights = 800;
constexpr int camera = 900;
constexpr int template_plane = 1000;
constexpr int skeleton = 1100;
constexpr int material = 1200;
constexpr int texture_sources = 1300;
constexpr int renderer = 1400;
constexpr int history = 1500;
constexpr int command_manager = 1600;
constexpr int images = 1700;
constexpr int event_connections = 1800;
} // namespace api_order

// Adds a registrar; returns true so that it can initialise a static. Registrars of
// one module with the same place run in the order they were added.
PELARN_SCRIPT_EXPORT bool add_script_registrar(script_module module, int order, registrar_function function);

// Runs the registrars of `module` into `target`: the module bodies call it.
PELARN_SCRIPT_EXPORT void define_script_module(script_module module, pybind11::module_& target);

} // namespace pelarn::py

// One per registrar, in the namespace of the registrar function, which is named without
// qualification (a file's own detail namespace keeps the names apart in unity builds).
// pybind11 keeps its options per library (its state has hidden visibility), so the
// generated signatures are switched off here, in the registrar's own library: switched
// off only in the module body, the window library's members would carry signature
// lines before their docstrings. The file must have included pybind11.
#define PELARN_SCRIPT_REGISTRAR(module, order, function)                                           \
    namespace {                                                                                    \
    [[maybe_unused]] const bool function##_is_registered = ::pelarn::py::add_script_registrar(   \
        ::pelarn::py::script_module::module, order, [](::pybind11::module_& target) {             \
            ::pybind11::options options;                                                           \
            options.disable_function_signatures();                                                 \
            function(target);                                                                      \
        });                                                                                        \
    }
