// The windows that scripts make: a toolkit control plus an event part whose
// signals call the script's handlers.
//
// Rule: a handler gets a new accessor object of the window's own Python class
// (window_to_python.h); once a script has deleted the window (it is hidden and waits
// for idle to be destroyed) nothing fires any more. Emissions are counted, so a
// window deleted from one of its handlers is destroyed only after every emission has
// returned: destroying a Boost signal inside its own emission reads freed memory.
//
// Size rule: a script window never reaches the toolkit smaller than it can be laid out
// at. GTK prints criticals when a widget is given less than its minimum (a tree's or a
// list's scroll bars at the default 10x10, a notebook whose tabs were added after it
// was sized), so every size a script window is given, by a script, a sizer or its own
// default, is raised to that least size, and its best size is never below it; a
// content change that raises the minimum (a notebook page, a longer label) settles
// the size again.
// The least size is the widget's own, not the size it was last given: a window
// shrinks down to it.
//
// Slots take a borrowed `PyObject*`, not a pybind11 type: a class whose layout names
// a pybind11 type gets hidden visibility with GCC, and these classes are used across
// the window library's boundary.
#pragma once
#include <algorithm>
#include <utility>

#include <boost/signals2/signal.hpp>
#include <wx/event.h>
#include <wx/window.h>

#include "python/gui/window_proxy.h"

struct _object;
typedef struct _object PyObject;
class wxDialog;

namespace pelarn::py::gui {

using window_signal = boost::signals2::signal<void(PyObject*)>;

// The least size the toolkit lays the window's widget out at without complaint: as a
// rule the widget's minimum; for a one-line text field only its frame (border and
// padding), since the field lays its line out at any size above that, clipped, and
// says nothing. (0, 0) while the widget is hidden, for a top-level window (the
// toolkit keeps those within their minimum itself) and where the toolkit has no
// such notion.
PELARN_SCRIPT_EXPORT wxSize toolkit_least_size(const wxWindow& window);

// One extent of a size being set, raised to `least`: an extent the caller leaves as
// it is (negative, not computed by the toolkit) is raised only where the current one
// is below `least`.
PELARN_SCRIPT_EXPORT int settled_extent(int asked, bool computed, int current, int least);

// While one exists, a script window's signal is being emitted somewhere.
class PELARN_SCRIPT_EXPORT window_emission_scope {
public:
    window_emission_scope();
    ~window_emission_scope();
    window_emission_scope(const window_emission_scope&) = delete;
    window_emission_scope& operator=(const window_emission_scope&) = delete;
    static bool active();
};

// Runs the dialog modally as a script's and returns its result: the one place where
// a script shows a modal dialog (its own dialog, a message box, a file or folder
// question), so that no kind of them is missed. While it runs, a dialog whose modal
// run starts is the script's, and so is one that its controls open in turn. A render
// started later leaves such a dialog to take input, where it ends the program's own
// as Cancel.
PELARN_SCRIPT_EXPORT int run_script_modal(wxDialog& dialog);
// Whether a script's modal run is under way.
PELARN_SCRIPT_EXPORT bool in_script_modal_run();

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

    // Brings the window up to its least size where a change of its contents has raised it.
    void settle_size()
    {
        const wxSize least = least_size();
        const wxSize size = this->GetSize();
        if (size.x < least.x || size.y < least.y)
            this->SetSize(std::max(size.x, least.x), std::max(size.y, least.y));
    }

    // A longer label raises the least size (a check box laid out narrower than its
    // label makes GTK complain), whether or not a sizer holds the window.
    void SetLabel(const wxString& label) override
    {
        T::SetLabel(label);
        settle_size();
    }

    // Sizers lay the window out at its minimum; a minimum below the least size, such
    // as the 18 pixels a multi-line text box is made with, would put the next window
    // on top of it, since the window itself is never smaller than the least size.
    // Scripts read the minimum they set (window_proxy.cpp), not this one.
    wxSize GetMinSize() const override
    {
        const wxSize minimum = T::GetMinSize();
        const wxSize least = least_size();
        return wxSize(minimum.x < 0 ? minimum.x : std::max(minimum.x, least.x),
                      minimum.y < 0 ? minimum.y : std::max(minimum.y, least.y));
    }

    ~py_window() override
    {
        // The toolkit may still send events while T is taken down; the signals die
        // before T does.
        this->Unbind(wxEVT_MOVE, &py_window::on_pos_changed, this);
        this->Unbind(wxEVT_SIZE, &py_window::on_size_changed, this);
        py_window_destroyed()(static_cast<wxWindow*>(this));
    }

protected:
    wxSize least_size() const { return toolkit_least_size(*this); }

    wxSize DoGetBestSize() const override
    {
        const wxSize best = T::DoGetBestSize();
        const wxSize least = least_size();
        return wxSize(std::max(best.x, least.x), std::max(best.y, least.y));
    }

    void DoSetSize(int x, int y, int width, int height, int flags) override
    {
        const wxSize least = least_size();
        const wxSize current = this->GetSize();
        width = settled_extent(width, (flags & wxSIZE_AUTO_WIDTH) != 0, current.x, least.x);
        height = settled_extent(height, (flags & wxSIZE_AUTO_HEIGHT) != 0, current.y, least.y);
        T::DoSetSize(x, y, width, height, flags);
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
