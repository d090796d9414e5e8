// The checks every bound function of the scripting modules relies on, and the way
// a Python error is reported where nobody can catch it.
//
// - Threads: the program and the toolkit are driven from the one thread that runs
//   the interpreter. A script's own thread (threading.Thread) still runs Python, so
//   a bound function that reaches the document, the history, the configuration or
//   the commands first calls `require_script_thread`, which raises RuntimeError
//   anywhere else.
// - Callbacks: a script handler runs inside the program operation that fired its
//   signal, often while that operation walks a container. For that time the
//   document counts as busy; operations that would change such containers (a new
//   document, loading, importing, removing a file handler, dropping undo records)
//   call `require_document_not_busy`, which raises RuntimeError "document busy".
// - Renders: the rendering threads read the renderer's buffers, the background and
//   the texture pictures, and the document's materials, until the run has ended.
//   Changes of those buffers and pictures call `require_renderer_idle`, which raises
//   RuntimeError "renderer busy" and lets the render complete; operations that
//   rebuild the document or free undo records are refused the same way, through
//   `require_document_not_busy`.
// - Values stored in the document or the configuration must be finite: NaN passes
//   every "below a tolerance" test. `require_finite` raises ValueError.
// - Errors raised by a handler are printed with `print_python_error`, which never
//   obeys SystemExit (Python's own printer ends the process on it).
#pragma once
#include <stdexcept>
#include <string>

namespace pelarn {
class vector;
template <class T>
struct color_t;
struct trs_transform;
}

namespace pelarn::py {

// Raised to scripts as ZeroDivisionError (integer-valued classes divided by zero).
class zero_division_error : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// Raised to scripts as OverflowError: a number that does not fit the integer it is
// stored in. Every other std::overflow_error, like std::range_error,
// std::domain_error and std::length_error, reaches scripts as RuntimeError; the
// binding's own rule would make some of them ValueError.
class integer_overflow_error : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// Marks the calling thread as the one that runs the interpreter.
void set_script_thread();
// True on that thread, and on every thread before Python has started.
bool on_script_thread();
// std::runtime_error off the interpreter's thread.
void require_script_thread();

// Counts the script handlers running; nested handlers nest.
class script_callback_scope {
public:
    script_callback_scope();
    ~script_callback_scope();
    script_callback_scope(const script_callback_scope&) = delete;
    script_callback_scope& operator=(const script_callback_scope&) = delete;
};
bool document_busy();
// std::runtime_error "document busy" while a script handler runs, and "renderer
// busy" while a render or an effects run is under way.
void require_document_not_busy();
// std::runtime_error "renderer busy" while the application's renderer runs.
void require_renderer_idle();

// std::invalid_argument (ValueError) for NaN and infinities; returns the value.
float require_finite(float value);
// The same for every component of a point or direction.
const vector& require_finite(const vector& value);
const color_t<float>& require_finite(const color_t<float>& value);
// Translation, rotation and scale alike.
const trs_transform& require_finite(const trs_transform& value);

// ValueError "invalid enum value" for a value outside first..last: a script can turn
// any int into a value of an enumeration (`proc_texture_project_type(7)`), and such a
// value stored in the document fails later, far from the script. Returns the value.
int require_enum_range(int value, int first, int last);
template <class Enum>
Enum require_enum_value(Enum value, Enum first, Enum last)
{
    require_enum_range(static_cast<int>(value), static_cast<int>(first), static_cast<int>(last));
    return value;
}

// Prints the pending Python error, with its traceback, to sys.stderr and clears it.
// SystemExit is printed like any other error. Leaves sys.last_* alone, so nothing the
// failed frame references is kept alive. Does nothing when no error is pending.
void print_python_error();

} // namespace pelarn::py
