#include "app/ui/pelarn_app.h"

#include <exception>
#include <iostream>

#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "app/application_startup.h"
#include "app/ui/document_frame.h"
#include "app/ui/language_question.h"
#include "app/ui/wheel_scroll.h"
#include "commands/builtin_commands.h"
#include "core/document.h"
#include "core/idle_task_queue.h"
#include "core/mouse_drag_tracker.h"
#include "python/python_interpreter.h"
#include "python/script_application.h"
#include "rendering/thumbnail_renderer.h"
#include "util/scoped_flag.h"
#include "util/string_functions.h"
#include "util/warnings.h"
#include "util/xml_initializer.h"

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

void show_error(const std::string& text)
{
    wxMessageBox(wxString::Format(_("Error:\n%s"), to_wx_string(text)), _("Error"), wxOK | wxICON_ERROR, nullptr);
}

// The crash report's stand-in: the text, modal, with no parent.
void show_crash_report(const wxString& text)
{
    wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, nullptr);
}

} // namespace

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
    // The toolkit's own OnInit would parse the command line and refuse a document
    // name; the program reads its arguments itself.
    try {
        xml_ = std::make_unique<xml_initializer>();
        startup_options options;
        options.ask_language = &ask_language;
        start_up(locale_, options);
        // Beside standard error, the user sees what a file lost in the window's log.
        set_warning_receiver(
            [](const std::string& text) { wxLogWarning("%s", wxString::FromUTF8(text.c_str())); });
        // Material thumbnails are for the windows; the command line renders without them.
        thumbnail_renderer::install();
    } catch (const std::exception& e) {
        // The toolkit would end the program without a word.
        std::cerr << "error: " << e.what() << std::endl;
        show_error(e.what());
        return false;
    }
    mouse_drag_tracker::set_drag_distance(wxSystemSettings::GetMetric(wxSYS_DRAG_X),
                                          wxSystemSettings::GetMetric(wxSYS_DRAG_Y));

    document_frame* frame = new document_frame();
    SetTopWindow(frame);
    register_commands();
    document::instance().init();
    try {
        python_interpreter::instance().run_extension_scripts();
    } catch (const std::exception& e) {
        // Without Python the program still works; scripts report it when run.
        std::cerr << "error: " << e.what() << std::endl;
    }
    frame->Show();
    open_command_line_file(arguments(), &show_error);
    return true;
}

int pelarn_app::OnRun()
{
    try {
        return wxApp::OnRun();
    } catch (const std::exception& e) {
        show_crash_report(to_wx_string(e.what()));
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
    set_warning_receiver({});
    return wxApp::OnExit();
}

void pelarn_app::on_idle(wxIdleEvent& event)
{
    if (idle_step()) event.RequestMore();
    event.Skip();
}

} // namespace pelarn
