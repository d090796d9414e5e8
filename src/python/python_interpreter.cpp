#include "python/python_interpreter.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <pybind11/embed.h>

#include "core/app_directories.h"
#include "python/huge_page_arenas.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_poll.h"
#include "python/script_reference.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

namespace python_interpreter_detail {

namespace pb = pybind11;

// What a script run from the panel is called in tracebacks.
const char* const panel_script_name = "<string>";

// Replaces the standard streams by memory files for a run. The names stay in the
// main namespace until the restore text removes them, so the script's namespace,
// copied in between, holds them too.
const char* const capture_text =
    "import sys as __pelarn_internal_sys \n"
    "import io as __pelarn_internal_io \n"
    "__pelarn_internal_sys.stdout = __pelarn_internal_io.StringIO()\n"
    "__pelarn_internal_sys.stderr = __pelarn_internal_io.StringIO()\n"
    "__pelarn_internal_sys.stdin = __pelarn_internal_io.StringIO()\n";

const char* const restore_text =
    "__pelarn_internal_sys.stdout = __pelarn_internal_sys.__stdout__\n"
    "__pelarn_internal_sys.stderr = __pelarn_internal_sys.__stderr__\n"
    "__pelarn_internal_sys.stdin = __pelarn_internal_sys.__stdin__\n"
    "del __pelarn_internal_sys\n"
    "del __pelarn_internal_io\n";

// Python finds its standard library from its home. The default search goes by the
// first "python3" on PATH, which may be another Python than the one the program is
// linked with: take the prefix of the linked library instead
// ("/usr/lib/x86_64-linux-gnu/libpython3.11.so" gives "/usr").
std::string linked_python_home()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Py_InitializeFromConfig), &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string library = info.dli_fname;
    const auto lib = library.rfind("/lib/");
    return lib == std::string::npos || lib == 0 ? std::string() : library.substr(0, lib);
}

// Texts cross as UTF-8; bytes that are not UTF-8 survive the round trip.
pb::object text_to_python(const std::string& text)
{
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!s) throw pb::error_already_set();
    return pb::reinterpret_steal<pb::object>(s);
}

std::string text_from_python(const pb::handle& text)
{
    if (!PyUnicode_Check(text.ptr())) {
        PyErr_SetString(PyExc_TypeError, "captured output is not a str");
        throw pb::error_already_set();
    }
    PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (!bytes) throw pb::error_already_set();
    std::string result(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return result;
}

// Runs source text (bytes, decoded as its coding cookie says, UTF-8 by default) in
// `globals`; `file_name` names it in tracebacks.
void execute_source(const std::string& source, const pb::object& file_name, PyObject* globals)
{
    PyObject* code = Py_CompileStringObject(source.c_str(), file_name.ptr(), Py_file_input, nullptr, -1);
    if (!code) throw pb::error_already_set();
    PyObject* result = PyEval_EvalCode(code, globals, globals);
    Py_DECREF(code);
    if (!result) throw pb::error_already_set();
    Py_DECREF(result);
}

} // namespace python_interpreter_detail

struct python_interpreter::state {
    script_reference main_module;
    script_reference main_dictionary;
    std::map<std::string, script_reference> extension_dictionaries;
};

python_interpreter& python_interpreter::instance()
{
    static python_interpreter interpreter;
    return interpreter;
}

python_interpreter::python_interpreter() = default;

python_interpreter::~python_interpreter()
{
    try {
        shut_down();
    } catch (...) {
        // Process exit: nothing is left to report to.
    }
}

bool python_interpreter::is_running() const { return state_ != nullptr; }

void python_interpreter::start()
{
    namespace pb = pybind11;
    if (state_) return;
    if (shut_down_) PELARN_THROW(std::logic_error, "the script interpreter has been shut down");

    // Before the interpreter makes its first objects: see huge_page_arenas.h.
    use_huge_page_arenas();
    // File names, the standard streams and open() in UTF-8, as the program converts
    // every string it hands on, whatever locale the process runs in: a script then
    // finds and writes every file the program names (in the isolated configuration
    // Python would take the "C" locale's ASCII). The process's locale is left alone.
    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.utf8_mode = 1;
    const auto require = [](const PyStatus& status) {
        if (PyStatus_Exception(status))
            PELARN_THROW(std::runtime_error,
                         std::string("cannot start Python: ") + (status.err_msg ? status.err_msg : "unknown error"));
    };
    require(Py_PreInitialize(&preconfig));
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.install_signal_handlers = 0;  // the toolkit owns the process's signals
    config.write_bytecode = 0;           // the script folders belong to the program, not to its runs
    const std::string home = python_interpreter_detail::linked_python_home();
    PyStatus status = home.empty() ? PyStatus_Ok() : PyConfig_SetBytesString(&config, &config.home, home.c_str());
    if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    require(status);
    set_script_thread();

    try {
        auto s = std::make_unique<state>();
        // Each module body registers its classes now, in this order: the later
        // modules use classes of the first.
        pb::module_::import("pelarn_api");
        pb::module_::import("pelarn_gui_api");
        pb::module_::import("pelarn_mesh_util_api");
        pb::module_ main = pb::module_::import("__main__");
        s->main_module = script_reference(main.ptr());
        s->main_dictionary = script_reference(main.attr("__dict__").ptr());
        const std::string scripts = script_directory();
        pb::list path = pb::module_::import("sys").attr("path");
        path.append(path_to_python(scripts));
        path.append(path_to_python(scripts + "lib"));
        state_ = std::move(s);
    } catch (const pb::error_already_set& e) {
        const std::string what = e.what();
        script_reference::release_all();
        pb::finalize_interpreter();
        PELARN_THROW(std::runtime_error, "cannot start Python: " + what);
    }
}

void python_interpreter::run(const std::string& script, const std::string& input)
{
    run(script, input, std::function<bool()>());
}

void python_interpreter::run(const std::string& script, const std::string& input,
                             const std::function<bool()>& keep_running)
{
    namespace pb = pybind11;
    namespace detail = python_interpreter_detail;
    start();
    require_script_thread();

    // One step: a Python error is printed and the run goes on; the first other
    // failure is kept and passed on once the streams are back and run_finished has
    // fired.
    std::exception_ptr failure;
    const auto step = [&failure](auto&& body) {
        try {
            body();
        } catch (pb::error_already_set& e) {
            e.restore();
            print_python_error();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };

    PyObject* main_dictionary = state_->main_dictionary.get();
    pb::handle main_module(state_->main_module.get());
    bool raised = false;

    step([&] { run_started(event_args(this)); });
    const bool capture = !failure;
    if (capture) {
        step([&] {
            detail::execute_source(detail::capture_text, pb::str("<capture>"), main_dictionary);
            pb::object stdin_file = main_module.attr("__pelarn_internal_sys").attr("stdin");
            stdin_file.attr("write")(detail::text_to_python(input));
            stdin_file.attr("seek")(0);
        });
        if (!failure) {
            step([&] {
                // A fresh namespace: the names a script binds are gone at the next run.
                pb::object globals = pb::reinterpret_steal<pb::object>(PyDict_Copy(main_dictionary));
                if (!globals) throw pb::error_already_set();
                try {
                    // The poll ends before the error is printed: only the script's own
                    // code can be interrupted, never the capture around it.
                    std::unique_ptr<script_poll> poll;
                    if (keep_running) poll = std::make_unique<script_poll>(keep_running, poll_interval_ms);
                    detail::execute_source(script, pb::str(detail::panel_script_name), globals.ptr());
                } catch (pb::error_already_set& e) {
                    // Printed while the capture is in force: the traceback is part of
                    // the captured error output.
                    e.restore();
                    print_python_error();
                    raised = true;
                }
            });
        }
        step([&] {
            pb::object sys = main_module.attr("__pelarn_internal_sys");
            stdout_text_ = detail::text_from_python(sys.attr("stdout").attr("getvalue")());
            stderr_text_ = detail::text_from_python(sys.attr("stderr").attr("getvalue")());
        });
        // Also after a foreign failure: the program's own output must never stay in
        // a memory file.
        step([&] { detail::execute_source(detail::restore_text, pb::str("<restore>"), main_dictionary); });
    }
    if (raised) step([&] { exception_raised(event_args(this)); });
    step([&] { run_finished(event_args(this)); });
    if (failure) std::rethrow_exception(failure);
}

void python_interpreter::run_extension_scripts() { run_extension_scripts(extension_directory()); }

void python_interpreter::run_extension_scripts(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || name.size() < 4 || name.compare(name.size() - 3, 3, ".py") != 0) continue;
        std::error_code type_error;
        if (!it->is_regular_file(type_error)) continue;
        paths.push_back(it->path().string());
    }
    // A folder that cannot be listed yields no scripts.
    for (const std::string& path : paths) run_extension_script(path);
}

void python_interpreter::run_extension_script(const std::string& path)
{
    namespace pb = pybind11;
    namespace detail = python_interpreter_detail;
    start();
    require_script_thread();
    try {
        auto found = state_->extension_dictionaries.find(path);
        if (found == state_->extension_dictionaries.end()) {
            pb::object copy = pb::reinterpret_steal<pb::object>(PyDict_Copy(state_->main_dictionary.get()));
            if (!copy) throw pb::error_already_set();
            found = state_->extension_dictionaries.emplace(path, script_reference(copy.ptr())).first;
        }
        PyObject* globals = found->second.get();
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) {
            PyErr_SetObject(PyExc_OSError, detail::text_to_python("cannot read extension script " + path).ptr());
            throw pb::error_already_set();
        }
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        detail::execute_source(source, path_to_python(path), globals);
    } catch (pb::error_already_set& e) {
        e.restore();
        print_python_error();
    }
}

void python_interpreter::extension_script_names(std::vector<std::string>& names) const
{
    names.clear();
    if (!state_) return;
    for (const auto& entry : state_->extension_dictionaries) names.push_back(entry.first);
}

void python_interpreter::shut_down()
{
    if (shut_down_) return;
    shut_down_ = true;
    if (!state_) return;
    state_.reset();
    // Slots, commands and handlers keep their callables past this point; they hold
    // nothing once their references are dropped.
    script_reference::release_all();
    pybind11::finalize_interpreter();
}

} // namespace pelarn::py
