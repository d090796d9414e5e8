// The windows that scripts make: a toolkit control plus an event part whose
// signals call the script's handlers.
//
// Rule: a handler gets a new accessor object of the window's own Python class
// (window_to_python.h); once a script has deleted the window (it is hidden and waits
// for idle to be destroyed) nothing fires any more. Emissions are counted, so a
// window deleted from one of its handlers is destroyed only after every emission has
// returned: destroying a Boost signal inside its own emission reads freed memory.
//
// Slots take a borrowed `PyObject*`, not a pybind11 type: a class whose layout names
// a pybind11 type gets hidden visibility with GCC, and these classes are used across
// the window library's boundary.
#pragma once
#include <utility>

#include <boost/signals2/signal.hpp>
#include <wx/event.h>
#include <wx/window.h>

#include "python/gui/window_proxy.h"

struct _object;
typedef struct _object PyObject;

namespace pelarn::py::gui {

using window_signal = boost::signals2::signal<void(PyObject*)>;

// While one exists, a script window's signal is being emitted somewhere.
class PELARN_SCRIPT_EXPORT window_emission_scope {
public:
    window_emission_scope();
    ~window_emission_scope();
    window_emission_scope(const window_emission_scope&) = delete;
    window_emission_scope& operator=(const window_emission_scope&) = delete;
    static bool active();
};

class PELARN_SCRIPT_EXPORT py_window_events {
public:
    window_signal pos_changed;
    window_signal size_changed;

    // Set when a script deletes the window: it fires nothing afterwards.
    void detach() { detached_ = true; }
    bool detached() const { return detached_; }

    // Emits `signal` with a new accessor object of `window`; nothing when detached,
    // before Python runs or off the interpreter's thread.
    void fire(window_signal& signal, wxWindow* window);

private:
    bool detached_ = false;
};

template <class T>
class py_window : public T, public py_window_events {
public:
    // Two-phase: the factory calls the toolkit's Create afterwards.
    py_window() { bind_window_events(); }
    // For the program's own controls, which are created by their constructor.
    template <class... Arguments>
    explicit py_window(Arguments&&... arguments) : T(std::forward<Arguments>(arguments)...)
    {
        bind_window_events();
    }

    ~py_window() override
    {
        // The toolkit may still send events while T is taken down; the signals die
        // before T does.
        this->Unbind(wxEVT_MOVE, &py_window::on_pos_changed, this);
        this->Unbind(wxEVT_SIZE, &py_window::on_size_changed, this);
        py_window_destroyed()(static_cast<wxWindow*>(this));
    }

private:
    void bind_window_events()
    {
        this->Bind(wxEVT_MOVE, &py_window::on_pos_changed, this);
        this->Bind(wxEVT_SIZE, &py_window::on_size_changed, this);
    }
    // Both go on to the toolkit's own handling (layout, T's handlers).
    void on_pos_changed(wxMoveEvent& event)
    {
        fire(pos_changed, this);
        event.Skip();
    }
    void on_size_changed(wxSizeEvent& event)
    {
        fire(size_changed, this);
        event.Skip();
    }
};

} // namespace pelarn::py::gui
