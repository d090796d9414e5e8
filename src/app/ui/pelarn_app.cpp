#include "app/ui/pelarn_app.h"

#include <exception>
#include <iostream>
#include <optional>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textentry.h>

#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "uv_editors/uv_editor_manager.h"
#include "app/ui/error_dialog.h"
#include "app/ui/language_question.h"
#include "app/ui/main_window.h"
#include "app/ui/pelarn_splash.h"
#include "app/ui/program_log.h"
#include "app/ui/wheel_scroll.h"
#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "controls/text_editor.h"
#include "core/document.h"
#include "core/idle_task_queue.h"
#include "core/mouse_drag_tracker.h"
#include "python/gui/toolkit_assertions.h"
#include "python/python_interpreter.h"
#include "python/script_application.h"
#include "rendering/thumbnail_renderer.h"
#include "util/atomic_file_writer.h"
#include "util/scoped_flag.h"
#include "util/string_functions.h"
#include "util/warnings.h"
#include "util/xml_initializer.h"
#include "util/error.h"
#include "util/heap_policy.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(pelarn_app)

wxBEGIN_EVENT_TABLE(pelarn_app, wxApp)
    EVT_IDLE(pelarn_app::on_idle)
wxEND_EVENT_TABLE()

namespace {

const char* const unknown_exception_text = "Unknown exception occurred!";

std::vector<std::string>& given_arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

// Guards against filtering the events that a filtered event's own handling sends.
bool filtering = false;

// The crash report, modal, with no parent: it offers to save the document first.
void show_crash_report(const wxString& text)
{
    error_dialog report(nullptr, text);
    report.ShowModal();
}

} // namespace

void show_start_up_error(const std::string& text)
{
    // Before the main window, which fits every later box to the screen.
    wxMessageBox(box_text(wxString::Format(_("Error:\n%s"), window_text(text))), _("Error"), wxOK | wxICON_ERROR,
                 nullptr);
}

namespace {

// Keys a field edits its text with even while Ctrl is held: select all, copy, cut,
// paste, and the moves and deletions by word.
bool edits_text_with_ctrl(int keycode)
{
    switch (keycode) {
    case 'A': case 'C': case 'V': case 'X':
    case WXK_INSERT: case WXK_NUMPAD_INSERT:
    case WXK_BACK: case WXK_DELETE: case WXK_NUMPAD_DELETE:
    case WXK_HOME: case WXK_NUMPAD_HOME: case WXK_END: case WXK_NUMPAD_END:
    case WXK_LEFT: case WXK_NUMPAD_LEFT: case WXK_RIGHT: case WXK_NUMPAD_RIGHT:
    case WXK_UP: case WXK_NUMPAD_UP: case WXK_DOWN: case WXK_NUMPAD_DOWN:
        return true;
    default:
        return false;
    }
}

// A control the user types a text or a value into, or steps through with the keys.
bool is_input_control(wxWindow* window)
{
    return dynamic_cast<wxTextEntry*>(window) || wxDynamicCast(window, wxChoice) ||
           wxDynamicCast(window, wxSpinCtrl) || wxDynamicCast(window, wxSpinCtrlDouble) ||
           wxDynamicCast(window, wxSpinButton) || dynamic_cast<text_editor*>(window);
}

// The window a key is pressed in: the one the toolkit delivers it to. The focus the
// toolkit reports is not that window while a pop-up menu is handled (it names the
// window that opened the menu), and a dialog that a menu item opens gets its keys
// then.
wxWindow* key_window(const wxKeyEvent& event)
{
    if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow)) return window;
    return wxWindow::FindFocus();
}

// The command a key press runs. None in a dialog (the walk from the key's window
// ends there); none for what a field types or edits with: its characters, its moves
// and deletions and Ctrl with its editing keys; and none that the command manager
// refuses now (while a render reads the document from its threads): such a key is
// the focused window's. Other Ctrl keys are commands even in a field; in a view, a
// tree, a list or on the frame every key is.
std::optional<std::string> shortcut_command_for_key(const wxKeyEvent& event)
{
    wxWindow* window = key_window(event);
    if (window && is_input_control(window) && (!event.ControlDown() || edits_text_with_ctrl(event.GetKeyCode())))
        return std::nullopt;
    std::optional<std::string> command = shortcut_command_from(window, event);
    if (command && !command_manager::instance().may_run(*command, command_manager::origin::shortcut_key))
        return std::nullopt;
    return command;
}

// Whether a key opens a menu of the menu bar by its mnemonic, the letter its title
// underlines: Alt alone (the toolkit reports AltGr as Ctrl+Alt) with that letter, in a
// window of a frame whose menu bar has such a menu.
bool is_menu_mnemonic_key(const wxKeyEvent& event)
{
    if (event.GetModifiers() != wxMOD_ALT) return false;
    const int key = event.GetKeyCode();
    if (key <= 0 || key >= 128 || !wxIsalnum(key)) return false;
    wxWindow* window = key_window(event);
    auto* frame = window ? wxDynamicCast(wxGetTopLevelParent(window), wxFrame) : nullptr;
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar) return false;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
        const wxString title = bar->GetMenuLabel(i);
        for (std::size_t k = 0; k + 1 < title.length(); ++k) {
            if (title[k] != '&') continue;
            if (title[k + 1] == '&') {
                ++k;
                continue;
            }
            if (wxToupper(title[k + 1]) == wxToupper(key) && bar->IsEnabledTop(i)) return true;
            break;
        }
    }
    return false;
}

} // namespace

int filter_key_event(wxKeyEvent& event)
{
    if (event.GetEventType() == wxEVT_KEY_DOWN && take_shortcut_key(event)) return wxEventFilter::Event_Processed;
    // Neither the key press nor the character it types reaches the window: the
    // toolkit then offers the key to the menu bar, as it does where no window takes
    // it.
    if ((event.GetEventType() == wxEVT_KEY_DOWN || event.GetEventType() == wxEVT_CHAR) && is_menu_mnemonic_key(event))
        return wxEventFilter::Event_Ignore;
    return wxEventFilter::Event_Skip;
}

bool route_shortcut_key(wxKeyEvent& event)
{
    const std::optional<std::string> command = shortcut_command_for_key(event);
    if (command) command_manager::instance().exec(*command);
    return bool(command);
}

bool take_shortcut_key(const wxKeyEvent& event)
{
    const std::optional<std::string> command = shortcut_command_for_key(event);
    if (!command) return false;
    // The toolkit is still delivering the key to the focused widget; a command that
    // hides or replaces that widget there makes it deliver to an unrealized one.
    wxTheApp->CallAfter([name = *command] { command_manager::instance().exec(name); });
    return true;
}

pelarn_app::pelarn_app() { py::set_script_application(this, &exit); }

pelarn_app::~pelarn_app() { py::set_script_application(nullptr, nullptr); }

pelarn_app* pelarn_app::instance()
{
    return dynamic_cast<pelarn_app*>(wxTheApp);
}

void pelarn_app::set_arguments(const std::vector<std::string>& arguments)
{
    given_arguments() = arguments;
}

std::vector<std::string> pelarn_app::arguments() const
{
    if (!given_arguments().empty()) return given_arguments();
    std::vector<std::string> list;
    for (int i = 0; i < argc; ++i) list.push_back(to_std_string(argv[i]));
    return list;
}

bool pelarn_app::OnInit()
{
    // No failed toolkit check and no warning may open a modal box: either would stop
    // a script call, and the program, until someone answers it.
    py::gui::install_toolkit_assert_handler();
    keep_scroll_bars_shown();
    install_program_log();
    // A save under way when the session ends is finished, not cut off half-written.
    atomic_file_writer::finish_writes_on_termination();
    // The toolkit's own OnInit would parse the command line and refuse a document
    // name; the program reads its arguments itself.
    try {
        xml_ = std::make_unique<xml_initializer>();
        startup_options options;
        options.ask_language = &ask_language;
        start_up(locale_, options);
        if (program_log* log = installed_program_log()) log->name_in_language();
        // Closes itself; the start-up goes on meanwhile.
        new pelarn_splash(nullptr, true, 2000);
        // Material thumbnails are for the windows; the command line renders without them.
        thumbnail_renderer::install();
    } catch (const std::exception& e) {
        // The toolkit would end the program without a word.
        std::cerr << "error: " << text_for_user(e) << std::endl;
        show_start_up_error(text_for_user(e));
        return false;
    }
    mouse_drag_tracker::set_drag_distance(wxSystemSettings::GetMetric(wxSYS_DRAG_X),
                                          wxSystemSettings::GetMetric(wxSYS_DRAG_Y));

    main_window_ = create_main_window();
    SetTopWindow(main_window_);
    main_window_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == main_window_) main_window_ = nullptr;
        e.Skip();
    });
    register_model_editors();
    register_uv_editors();
    register_commands();
    document::instance().init();
    try {
        python_interpreter::instance().run_extension_scripts();
    } catch (const std::exception& e) {
        // Without Python the program still works; scripts report it when run.
        std::cerr << "error: " << e.what() << std::endl;
    }
    main_window_->Show();
    open_command_line_file(arguments(), &show_start_up_error);
    return true;
}

int pelarn_app::OnRun()
{
    try {
        return wxApp::OnRun();
    } catch (const std::exception& e) {
        show_crash_report(window_text(e.what()));
    } catch (...) {
        show_crash_report(unknown_exception_text);
    }
    return 1;
}

bool pelarn_app::OnExceptionInMainLoop()
{
    // Every exception that escapes a handler ends the loop and reaches OnRun.
    throw;
}

int pelarn_app::FilterEvent(wxEvent& event)
{
    if (filtering) return Event_Skip;
    scoped_flag guard(filtering);
    if (event.GetEventType() == wxEVT_KEY_DOWN || event.GetEventType() == wxEVT_CHAR)
        return filter_key_event(static_cast<wxKeyEvent&>(event));
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        wxMouseEvent& wheel = static_cast<wxMouseEvent&>(event);
        wxPoint pointer;
        if (scroll_by_wheel(wxFindWindowAtPointer(pointer), wheel)) return Event_Processed;
    }
    return Event_Skip;
}

int pelarn_app::OnExit()
{
    // Closing the window has done this already; after a crash report it has not, and
    // the static objects must not go while a render runs or the document's items
    // still point at them.
    prepare_shutdown();
    thumbnail_renderer::uninstall();
    const std::string error = shut_down([this] { exit(event_args(this)); });
    if (!error.empty()) std::cerr << "error: " << error << std::endl;
    // The log goes with the toolkit; later warnings reach standard error only.
    remove_program_log();
    return wxApp::OnExit();
}

void pelarn_app::on_idle(wxIdleEvent& event)
{
    if (idle_step()) event.RequestMore();
    // Nothing else to do: what a closed document left goes back to the system.
    else run_pending_kept_memory_release();
    event.Skip();
}

} // namespace pelarn
