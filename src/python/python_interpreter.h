// The one embedded Python interpreter of the process: it runs the extension scripts
// at start-up and on the reload commands, and the script panel's scripts with their
// standard streams captured.
//
// Rules:
// - The object exists from its first use (the history asks for it when it is made)
//   to the end of the process, but Python itself starts on the first script (or the
//   first `start`): programs that never run a script (the command-line render, most
//   tests) never pay for it. Start-up isolates Python from the environment and the
//   working folder, imports the three compiled modules and puts the script folder
//   and its "lib" folder on the module search path.
// - `run` fires `run_started`, captures sys.stdout, sys.stderr and sys.stdin in
//   io.StringIO objects, runs the text in a fresh copy of the main namespace, keeps
//   both output texts, restores the streams, fires `exception_raised` when the
//   script raised and `run_finished` last. Restoring and `run_finished` happen on
//   every way out, a non-Python failure included; that failure is passed on after.
//   SystemExit is reported as an error of the script and never ends the program.
// - A run may be given a question to ask while the script itself executes (see
//   script_poll.h): the script panel uses it to stop a script in an endless loop.
// - `shut_down` (application exit) drops every Python reference the program keeps
//   (see script_reference.h) and finalises Python before the toolkit and the
//   singletons go; the destructor does the same when nobody called it.
// - Everything runs on the thread that started Python, which holds the GIL.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/event_args.h"

namespace pelarn::py {

class python_interpreter {
public:
    static python_interpreter& instance();

    python_interpreter(const python_interpreter&) = delete;
    python_interpreter& operator=(const python_interpreter&) = delete;
    virtual ~python_interpreter();

    // Fired by `run` when the script raised a Python exception, before `run_finished`.
    event_signal exception_raised;
    // Fired by `run` before anything else.
    event_signal run_started;
    // Fired by `run` last, after every run, also when the script raised.
    event_signal run_finished;

    // Handlers run in the order of connection: the history connects when it is made,
    // the script panel later, so open groups are closed before the panel shows output.
    boost::signals2::connection connect_run_started(const event_signal::slot_type& handler) { return run_started.connect(handler); }
    boost::signals2::connection connect_run_finished(const event_signal::slot_type& handler) { return run_finished.connect(handler); }
    boost::signals2::connection connect_exception_raised(const event_signal::slot_type& handler)
    {
        return exception_raised.connect(handler);
    }

    // Starts Python when it is not running; std::runtime_error when it cannot start,
    // std::logic_error after `shut_down`.
    void start();
    bool is_running() const;

    // Runs `script` with `input` as its standard input and its output captured.
    void run(const std::string& script, const std::string& input);
    // The same; while the script executes, `keep_running` is asked about every
    // `poll_interval_ms` on this thread, and once it answers false the script gets
    // KeyboardInterrupt (reported like any other error of the script).
    void run(const std::string& script, const std::string& input, const std::function<bool()>& keep_running);
    static constexpr int poll_interval_ms = 100;
    const std::string& stdout_text() const { return stdout_text_; }
    const std::string& stderr_text() const { return stderr_text_; }

    // Every "*.py" file directly in the extension folder (the given one, or the
    // program's), not hidden ones, each in its own namespace kept for the process.
    void run_extension_scripts();
    void run_extension_scripts(const std::string& folder);
    // One script file in its own namespace, made on its first run and reused later.
    // A failing script is printed to sys.stderr.
    void run_extension_script(const std::string& path);
    // The paths of every extension namespace, in byte order.
    void extension_script_names(std::vector<std::string>& names) const;

    // Announces the end of a script run to every listener.
    void raise_run_finished() { run_finished(event_args(this)); }

    // Finalises Python; nothing when it never started. Idempotent.
    void shut_down();

private:
    python_interpreter();

    struct state;
    std::unique_ptr<state> state_;
    bool shut_down_ = false;
    std::string stdout_text_;
    std::string stderr_text_;
};

} // namespace pelarn::py

namespace pelarn {
using py::python_interpreter;
}
