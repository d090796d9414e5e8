// Writes the generated pages of the help document into the folder the program reads
// it from: the scripting reference, read from the docstrings of the three compiled
// scripting modules and from the binding library's records of their signatures
// (offered to the page script as the module help_pages_support), and the
// shortcut-key pages, read from the windows' built-in key tables and the command
// table. The build runs it, so these pages always describe the program they ship
// with and cannot drift from it.
//
// Usage: pelarn_help_pages <page script> <output folder>. The page script (Python) is
// run in the program's own interpreter, after the modules are imported, with the key
// tables handed to it as Python literals; it writes the pages. Any Python error ends
// the program with a non-zero status, which fails the build.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <pybind11/embed.h>
#include <wx/init.h>

#include "app/ui/main_window.h"
#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "core/shortcut_keys.h"
#include "models/view/ui/model_view_container.h"
#include "python/gui/python_panel.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"
#include "util/string_functions.h"
#include "uv_editors/ui/uv_view_panel.h"

namespace {

// A Python string literal of UTF-8 text.
std::string python_literal(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "'";
}

std::string key_text(const pelarn::shortcut_key& key)
{
    std::string text;
    if (key.modifiers & pelarn::shortcut_ctrl) text += "Ctrl+";
    if (key.modifiers & pelarn::shortcut_shift) text += "Shift+";
    if (key.modifiers & pelarn::shortcut_alt) text += "Alt+";
    return text + pelarn::to_std_string(pelarn::key_code_to_text(key.keycode));
}

struct key_table {
    const char* window;
    const char* file;
    const std::vector<pelarn::shortcut_key>& keys;
};

// SHORTCUT_TABLES = [(window, file, [(key, command), ...]), ...] in registration
// order, keeping only the bindings a key table accepts (first binding wins);
// COMMANDS = [(category, command, text for the user), ...] in name order.
std::string tables_as_python()
{
    const key_table tables[] = {
        {"Main window", "main-shortcut.xml", pelarn::main_window::default_shortcut_keys()},
        {"Model views", "modelview-shortcut.xml", pelarn::model_view_container::default_shortcut_keys()},
        {"UV view", "uvview-shortcut.xml", pelarn::uv_view_panel::default_shortcut_keys()},
        {"Script panel", "python-shortcut.xml", pelarn::py::python_panel::default_shortcut_keys()},
    };
    std::ostringstream out;
    out << "SHORTCUT_TABLES = [\n";
    for (const key_table& table : tables) {
        pelarn::shortcut_key_set accepted;
        out << "  (" << python_literal(table.window) << ", " << python_literal(table.file) << ", [\n";
        for (const pelarn::shortcut_key& key : table.keys) {
            if (!accepted.add(key)) continue;
            out << "    (" << python_literal(key_text(key)) << ", " << python_literal(key.command) << "),\n";
        }
        out << "  ]),\n";
    }
    out << "]\nCOMMANDS = [\n";
    std::map<wxString, std::vector<pelarn::command>> by_category;
    pelarn::command_manager::instance().commands_by_category(by_category);
    for (const auto& [category, commands] : by_category) {
        for (const pelarn::command& c : commands) {
            out << "  (" << python_literal(pelarn::to_std_string(category)) << ", " << python_literal(c.name)
                << ", " << python_literal(pelarn::to_std_string(c.name_for_user)) << "),\n";
        }
    }
    out << "]\n";
    return out.str();
}

// What the page script needs to know about the compiled modules beyond what Python
// shows of them. The modules keep their docstrings exact (no generated signature
// lines), but the binding library records every overload's signature, with the
// parameter names and types as each function was registered: the reference reads
// them from there, so a page shows what a call accepts without the modules changing
// what scripts see.
namespace reference_support {

namespace pb = pybind11;

// [(signature, is_method), ...] of every overload in the order calls try them, e.g.
// ("(self: pelarn_api.document, filename: str) -> None", True); None for an object
// that is not a compiled function.
pb::object overloads(pb::handle object)
{
    const auto found = pelarn::py::script_binding_detail::overload_signatures(object);
    if (!found) return pb::none();
    pb::list out;
    for (const auto& overload : *found) out.append(pb::make_tuple(overload.signature, overload.method));
    return std::move(out);
}

// {C++ type name: "module.qualified_name"} of every registered class. A function
// registered before the class of one of its parameters or its result names that
// type by its C++ name in its signature; the page script maps it to the Python one.
pb::dict cpp_type_names()
{
    pb::dict out;
    auto add = [&out](const auto& types) {
        for (const auto& [index, info] : types) {
            const pb::handle type(reinterpret_cast<PyObject*>(info->type));
            out[pb::str(pb::detail::clean_type_id(index.name()))] = pb::str(
                type.attr("__module__").cast<std::string>() + "." + type.attr("__qualname__").cast<std::string>());
        }
    };
    add(pb::detail::get_internals().registered_types_cpp);
    add(pb::detail::get_local_internals().registered_types_cpp);
    return out;
}

} // namespace reference_support

} // namespace

PYBIND11_EMBEDDED_MODULE(help_pages_support, module)
{
    module.def("overloads", &reference_support::overloads);
    module.def("cpp_type_names", &reference_support::cpp_type_names);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: pelarn_help_pages <page script> <output folder>\n";
        return 2;
    }
    wxInitializer wx_base;
    std::ifstream file(argv[1], std::ios::binary);
    std::stringstream page_script;
    page_script << file.rdbuf();
    if (!file) {
        std::cerr << "error: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        pelarn::register_commands();
        auto& python = pelarn::python_interpreter::instance();
        python.start();
        bool failed = false;
        boost::signals2::scoped_connection watch =
            python.connect_exception_raised([&failed](const pelarn::event_args&) { failed = true; });
        const std::string script =
            "HELP_OUTPUT = " + python_literal(argv[2]) + "\n" + tables_as_python() + page_script.str();
        python.run(script, "");
        std::cout << python.stdout_text();
        std::cerr << python.stderr_text();
        python.shut_down();
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
