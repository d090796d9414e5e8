#include <algorithm>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "python/gui/py_window.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/toolkit_symbol.h"

namespace pelarn::py::gui {

namespace py_window_events_detail {
int emission_depth = 0;
int script_modal_depth = 0;
} // namespace py_window_events_detail

window_emission_scope::window_emission_scope() { ++py_window_events_detail::emission_depth; }
window_emission_scope::~window_emission_scope() { --py_window_events_detail::emission_depth; }
bool window_emission_scope::active() { return py_window_events_detail::emission_depth > 0; }

int run_script_modal(wxDialog& dialog)
{
    struct depth_scope {
        depth_scope() { ++py_window_events_detail::script_modal_depth; }
        ~depth_scope() { --py_window_events_detail::script_modal_depth; }
        depth_scope(const depth_scope&) = delete;
        depth_scope& operator=(const depth_scope&) = delete;
    } const scripts;
    // What fails in the loop (the dialog's layout, drawing, the toolkit's own
    // handlers) is warned, not charged to the call: the call answers the user's button.
    const toolkit_check_scope loop(toolkit_check_scope::modal_loop);
    return dialog.ShowModal();
}

bool in_script_modal_run() { return py_window_events_detail::script_modal_depth > 0; }

wxSize toolkit_least_size(const wxWindow& window)
{
#ifdef __WXGTK3__
    struct requisition {
        int width, height;
    };
    struct border {
        short left, right, top, bottom;
    };
    using preferred_size_call = void (*)(void*, requisition*, requisition*);
    using style_context_call = void* (*)(void*);
    using state_call = int (*)(void*);
    using border_call = void (*)(void*, int, border*);
    static const auto preferred_size = toolkit_symbol<preferred_size_call>("gtk_widget_get_preferred_size");
    static const auto style_context = toolkit_symbol<style_context_call>("gtk_widget_get_style_context");
    static const auto state = toolkit_symbol<state_call>("gtk_style_context_get_state");
    static const auto border_of = toolkit_symbol<border_call>("gtk_style_context_get_border");
    static const auto padding_of = toolkit_symbol<border_call>("gtk_style_context_get_padding");
    void* widget = window.GetHandle();
    if (!widget || window.IsTopLevel() || !window.IsShown() || !preferred_size) return wxSize(0, 0);
    const auto* field = dynamic_cast<const wxTextCtrl*>(&window);
    if (field && !field->IsMultiLine()) {
        if (!style_context || !state || !border_of || !padding_of) return wxSize(0, 0);
        void* context = style_context(widget);
        border b{}, p{};
        border_of(context, state(context), &b);
        padding_of(context, state(context), &p);
        return wxSize(b.left + b.right + p.left + p.right, b.top + b.bottom + p.top + p.bottom);
    }
    // The toolkit never takes a widget's minimum below its size request, and wx
    // requests every size it gives a window: asked with the request in place, the
    // answer would be the window's current size, and a window could only grow. The
    // request is taken away for the question, as wx does to ask for a best size.
    using size_request_get_call = void (*)(void*, int*, int*);
    using size_request_set_call = void (*)(void*, int, int);
    static const auto get_request = toolkit_symbol<size_request_get_call>("gtk_widget_get_size_request");
    static const auto set_request = toolkit_symbol<size_request_set_call>("gtk_widget_set_size_request");
    int request_width = -1, request_height = -1;
    if (get_request && set_request) get_request(widget, &request_width, &request_height);
    const bool requested = request_width >= 0 || request_height >= 0;
    if (requested) set_request(widget, -1, -1);
    requisition minimum{0, 0};
    preferred_size(widget, &minimum, nullptr);
    if (requested) set_request(widget, request_width, request_height);
    return wxSize(minimum.width, minimum.height);
#else
    (void)window;
    return wxSize(0, 0);
#endif
}

int settled_extent(int asked, bool computed, int current, int least)
{
    if (asked >= 0) return std::max(asked, least);
    return computed || current >= least ? asked : least;
}

void py_window_events::fire(window_signal& signal, wxWindow* window)
{
    if (detached_ || !Py_IsInitialized() || !on_script_thread()) return;
    pybind11::gil_scoped_acquire gil;
    // A new object for every event, whether or not anybody listens: a handler may
    // keep it, and it must clear itself when the window goes.
    pybind11::object accessor = window_to_python(window);
    window_emission_scope emitting;
    signal(accessor.ptr());
}

} // namespace pelarn::py::gui
