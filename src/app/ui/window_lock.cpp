#include "app/ui/window_lock.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "python/gui/py_window.h"
#include "util/toolkit_symbol.h"

namespace pelarn {

namespace {

// A top-level window that is no frame or dialog: the toolkit's pop-ups, opened by a
// control of another window.
bool is_pop_up(wxWindow* top) { return !wxDynamicCast(top, wxTopLevelWindow); }

// The toolkit's own pop-ups, which no window of the program lists: the list of a
// choice and the menus (of the menu bar, of a context menu) are GTK menus in popup
// windows of their own, holding the pointer and the keys, and stay open and take a
// pick when the window that opened them is disabled. Each one open now is cancelled,
// which also hands the pointer back (to the Stop button), unless it belongs to one of
// the modal dialogs in `taking_input` (their handles), which the lock leaves to take
// input. A menu's owner is the window of the widget it is attached to, past the menus
// a submenu hangs from.
void close_toolkit_menus(const std::vector<void*>& taking_input)
{
    using list_call = void* (*)();
    using widget_call = void* (*)(void*);
    using type_call = unsigned long (*)();
    static const auto list_toplevels = toolkit_symbol<list_call>("gtk_window_list_toplevels");
    static const auto free_list = toolkit_symbol<void (*)(void*)>("g_list_free");
    static const auto is_visible = toolkit_symbol<int (*)(void*)>("gtk_widget_get_visible");
    static const auto child_of = toolkit_symbol<widget_call>("gtk_bin_get_child");
    static const auto window_type = toolkit_symbol<type_call>("gtk_window_get_type");
    static const auto menu_type = toolkit_symbol<type_call>("gtk_menu_get_type");
    static const auto instance_is_a = toolkit_symbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto attach_widget = toolkit_symbol<widget_call>("gtk_menu_get_attach_widget");
    static const auto toplevel_of = toolkit_symbol<widget_call>("gtk_widget_get_toplevel");
    static const auto cancel = toolkit_symbol<void (*)(void*)>("gtk_menu_shell_cancel");
    if (!list_toplevels || !free_list || !is_visible || !child_of || !window_type || !menu_type || !instance_is_a ||
        !attach_widget || !toplevel_of || !cancel)
        return;
    // The GList's first two fields: the data, the next link.
    struct link {
        void* data;
        link* next;
    };
    const auto menu_in = [&](void* window) -> void* {
        void* child = window && instance_is_a(window, window_type()) ? child_of(window) : nullptr;
        return child && instance_is_a(child, menu_type()) ? child : nullptr;
    };
    std::vector<void*> open_menus;
    auto* toplevels = static_cast<link*>(list_toplevels());
    for (link* l = toplevels; l; l = l->next)
        if (void* menu = menu_in(l->data); menu && is_visible(l->data)) open_menus.push_back(menu);
    free_list(toplevels);
    for (void* menu : open_menus) {
        void* owner = nullptr;
        for (void* m = menu; m; m = menu_in(owner)) {
            void* attached = attach_widget(m);
            owner = attached ? toplevel_of(attached) : nullptr;
        }
        if (std::find(taking_input.begin(), taking_input.end(), owner) == taking_input.end()) cancel(menu);
    }
}

// GTK's own dialog widget, which the toolkit's native dialogs are made of (a message
// box, a file, folder, colour or font question); a dialog wxWidgets lays out itself
// is a plain GTK window.
bool is_toolkit_dialog(void* widget)
{
    using type_call = unsigned long (*)();
    static const auto dialog_type = toolkit_symbol<type_call>("gtk_dialog_get_type");
    static const auto instance_is_a = toolkit_symbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    return widget && dialog_type && instance_is_a && instance_is_a(widget, dialog_type());
}

// Whether the dialog's modal run is under way. The toolkit runs a message box or a
// colour question in a loop of its own, shown for exactly as long, and wxWidgets
// does not count it as modal.
bool in_run(wxDialog& dialog)
{
    static const auto is_visible = toolkit_symbol<int (*)(void*)>("gtk_widget_get_visible");
    void* widget = dialog.GetHandle();
    return dialog.IsModal() || (is_toolkit_dialog(widget) && is_visible && is_visible(widget));
}

// The toolkit's own questions over a dialog: the GTK dialogs a native dialog runs
// by itself, transient for it and unknown to wxWidgets (a file chooser's "A file
// named ... already exists. Replace?", which the chooser runs in a loop of its own
// from its response to Save, and holds the chooser's answer until it is answered).
// Each gets the Cancel response, which ends its loop and refuses what it asked, the
// ones over those first, and is hidden: it is taken down when its loop is back in
// control, and until then must take no other answer.
void end_toolkit_questions_over(void* widget)
{
    using widget_call = void* (*)(void*);
    static const auto list_toplevels = toolkit_symbol<void* (*)()>("gtk_window_list_toplevels");
    static const auto free_list = toolkit_symbol<void (*)(void*)>("g_list_free");
    static const auto is_visible = toolkit_symbol<int (*)(void*)>("gtk_widget_get_visible");
    static const auto transient_for = toolkit_symbol<widget_call>("gtk_window_get_transient_for");
    static const auto respond = toolkit_symbol<void (*)(void*, int)>("gtk_dialog_response");
    static const auto hide = toolkit_symbol<void (*)(void*)>("gtk_widget_hide");
    if (!widget || !list_toplevels || !free_list || !is_visible || !transient_for || !respond || !hide) return;
    constexpr int gtk_response_cancel = -6;
    // The GList's first two fields: the data, the next link.
    struct link {
        void* data;
        link* next;
    };
    std::vector<void*> known;
    for (wxWindow* top : wxTopLevelWindows) known.push_back(top->GetHandle());
    // Each question with the number of windows between it and the dialog.
    std::vector<std::pair<int, void*>> questions;
    auto* toplevels = static_cast<link*>(list_toplevels());
    for (link* l = toplevels; l; l = l->next) {
        if (!is_toolkit_dialog(l->data) || !is_visible(l->data)) continue;
        if (std::find(known.begin(), known.end(), l->data) != known.end()) continue;
        int depth = 0;
        for (void* w = transient_for(l->data); w; w = transient_for(w), ++depth) {
            if (w != widget) continue;
            questions.emplace_back(depth, l->data);
            break;
        }
    }
    free_list(toplevels);
    std::stable_sort(questions.begin(), questions.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& question : questions) {
        respond(question.second, gtk_response_cancel);
        hide(question.second);
    }
}

// Ends the dialog's run the way its Cancel ends it. A dialog of wxWidgets' own gets
// the click of its Cancel button (or of the button Escape stands for), whose handler
// runs as for the user's click; a native dialog the toolkit's Cancel response, which
// wxWidgets turns into the same click where it runs the dialog itself (a file
// question). A dialog that runs the toolkit's own loop (a message box) is hidden as
// well: its run ends only when the loop is back in control, and until then it must
// take no other answer. What still runs after that ends with the Cancel code.
void end_as_cancel(wxDialog& dialog)
{
    constexpr int gtk_response_cancel = -6;
    static const auto respond = toolkit_symbol<void (*)(void*, int)>("gtk_dialog_response");
    static const auto hide = toolkit_symbol<void (*)(void*)>("gtk_widget_hide");
    void* widget = dialog.GetHandle();
    end_toolkit_questions_over(widget);
    const int escape = dialog.GetEscapeId();
    const int id = escape == wxID_ANY ? wxID_CANCEL : escape;
    auto* button = id == wxID_NONE ? nullptr : wxDynamicCast(dialog.FindWindow(id), wxButton);
    if (dialog.IsModal() && button && button->IsThisEnabled()) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    } else if (is_toolkit_dialog(widget) && respond) {
        const bool toolkits_run = !dialog.IsModal();
        respond(widget, gtk_response_cancel);
        if (toolkits_run && hide) hide(widget);
    }
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
}

} // namespace

window_lock::window_lock(wxWindow* frame, std::function<std::vector<wxWindow*>()> dock_windows)
    : frame_(frame), dock_windows_(std::move(dock_windows))
{
    wxModalDialogHook::Register();
}

window_lock::~window_lock()
{
    wxModalDialogHook::Unregister();
    if (locked_) wxEvtHandler::RemoveFilter(this);
}

void window_lock::lock(const std::vector<wxWindow*>& leave_alone)
{
    if (locked_) return;
    locked_ = true;
    for (wxWindow* w : dock_windows_())
        if (std::find(leave_alone.begin(), leave_alone.end(), w) == leave_alone.end()) disable(w);
    for (wxWindow* top : wxTopLevelWindows) lock_top_level(top);
    // The pop-ups open now are not listed among the top-level windows: they are found
    // below the windows that opened them, which are locked or left by now.
    for (wxWindow* top : wxTopLevelWindows) lock_open_pop_ups(*top);
    drop_runs_gone();
    std::vector<void*> taking_input;
    for (modal_run& run : runs_) {
        run.to_cancel = run.to_cancel || !run.scripts;
        if (!run.to_cancel) taking_input.push_back(run.dialog->GetHandle());
    }
    close_toolkit_menus(taking_input);
    cancel_innermost_run();
    // The show event of a window reaches the filters after the toolkit showed it and
    // before it takes any input.
    wxEvtHandler::AddFilter(this);
}

void window_lock::unlock()
{
    if (!locked_) return;
    locked_ = false;
    wxEvtHandler::RemoveFilter(this);
    for (const wxWeakRef<wxWindow>& w : locked_windows_)
        if (w) w->Enable();
    locked_windows_.clear();
}

void window_lock::lock_top_level(wxWindow* top)
{
    if (top == frame_ || !top->IsShown()) return;
    if (is_pop_up(top)) {
        // Shown after the window that opens it was locked or left: the pop-up follows.
        if (top->GetParent() && top->GetParent()->IsEnabled()) return;
    } else {
        // Not the toolkit's cast: it converts before it checks, which the undefined
        // behaviour checker rightly reports of a frame that is no dialog.
        const auto* dialog = dynamic_cast<const wxDialog*>(top);
        // A modal dialog counts as modal from before it is shown.
        if (dialog && dialog->IsModal()) return;
        const std::vector<wxWindow*> docked = dock_windows_();
        if (std::any_of(docked.begin(), docked.end(), [top](wxWindow* w) { return wxGetTopLevelParent(w) == top; }))
            return;
    }
    disable(top);
}

void window_lock::lock_open_pop_ups(wxWindow& parent)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel() && is_pop_up(child)) lock_top_level(child);
        lock_open_pop_ups(*child);
    }
}

void window_lock::disable(wxWindow* window)
{
    if (!window->IsThisEnabled()) return;
    window->Disable();
    locked_windows_.emplace_back(window);
}

int window_lock::Enter(wxDialog* dialog)
{
    // A file dialog passes here twice, as a file dialog and as a dialog: one run.
    if (std::any_of(runs_.begin(), runs_.end(), [dialog](const modal_run& r) { return r.dialog == dialog; }))
        return wxID_NONE;
    const bool scripts = py::gui::in_script_modal_run();
    // Started by the handler of a dialog that waits to end as Cancel: it belongs to
    // that dialog, and shows nothing during the render.
    if (!scripts && innermost_awaits_cancel()) return wxID_CANCEL;
    runs_.push_back({dialog, scripts});
    return wxID_NONE;
}

void window_lock::Exit(wxDialog* dialog)
{
    const auto ended =
        std::find_if(runs_.rbegin(), runs_.rend(), [dialog](const modal_run& r) { return r.dialog == dialog; });
    if (ended != runs_.rend()) runs_.erase(std::next(ended).base());
    // The run that ended was the innermost: the one it covered ends once the handler
    // that started the ended one has returned, when its own loop runs again.
    if (innermost_awaits_cancel()) later_.CallAfter([this] { cancel_innermost_run(); });
}

bool window_lock::innermost_awaits_cancel()
{
    drop_runs_gone();
    return !runs_.empty() && runs_.back().to_cancel && !runs_.back().cancelled;
}

void window_lock::drop_runs_gone()
{
    // A run that never started (a hook registered after this one answered its dialog
    // first) has no end to report, nor has a dialog destroyed meanwhile.
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                               [](const modal_run& r) { return !r.dialog || (!r.cancelled && !in_run(*r.dialog)); }),
                runs_.end());
}

void window_lock::cancel_innermost_run()
{
    if (!innermost_awaits_cancel()) return;
    runs_.back().cancelled = true;
    // Its handlers may open or end runs meanwhile.
    wxDialog* dialog = runs_.back().dialog;
    end_as_cancel(*dialog);
}

int window_lock::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown()) {
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window && window->IsTopLevel()) lock_top_level(window);
    }
    return Event_Skip;
}

} // namespace pelarn
