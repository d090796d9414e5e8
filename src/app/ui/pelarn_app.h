// The one application object of a windowed run. The toolkit creates it and calls its
// hooks: OnInit runs the start-up, OnRun wraps the main loop in the crash handler,
// FilterEvent sees every event before any window does, and OnExit saves the per-user
// state and deletes the static objects. A run with "--render" never makes one.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/intl.h>

#include "core/event_args.h"
#include "core/object.h"

class wxIdleEvent;
class wxKeyEvent;

namespace pelarn {

class main_window;
class xml_initializer;

// What the application does with a key press before any window sees it: while no
// render runs, the shortcut managers of the window the key is pressed in and its
// parents up to a dialog are asked in turn (a text, number, spin or combo box keeps
// what it types and edits with, Ctrl with A, C, X, V and the moves included). True
// when one ran a command.
bool route_shortcut_key(wxKeyEvent& event);
// The same choice for a key the toolkit is delivering: true when a command takes the
// key; the command runs once the delivery is over, from the event loop.
bool take_shortcut_key(const wxKeyEvent& event);
// The application's event filter's verdict on a key press or a character the toolkit
// is delivering: a shortcut's key is taken (Event_Processed); a menu's mnemonic that
// no shortcut binds (Alt with the letter a menu title underlines) is kept from every
// window (Event_Ignore), so the toolkit opens that menu as it would in any program,
// whatever window has the focus; any other key goes on to the window (Event_Skip).
int filter_key_event(wxKeyEvent& event);

// The box of an error the start-up stops at, or of a document named on the command
// line that does not open: fitted to the screen by itself, since it may come before
// the main window that fits every other box.
void show_start_up_error(const std::string& text);

class pelarn_app : public wxApp, public object {
public:
    PELARN_DECLARE_TYPE();

    pelarn_app();
    // Terminates the XML library.
    ~pelarn_app() override;
    pelarn_app(const pelarn_app&) = delete;
    pelarn_app& operator=(const pelarn_app&) = delete;

    // The application of the process, null when there is none (a run without windows).
    static pelarn_app* instance();

    // The program entry hands over the command line as given, so that file names
    // reach the document byte for byte. Without it the toolkit's copy is used.
    static void set_arguments(const std::vector<std::string>& arguments);

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;
    bool OnExceptionInMainLoop() override;

    // Null before the start-up made it and after it closed.
    pelarn::main_window* main_window() const { return main_window_; }

    // The user-interface language.
    const wxLocale& locale() const { return locale_; }

    // Fired once by OnExit before the configuration is written; the sender is the
    // application (pelarn_app*).
    event_signal exit;

private:
    std::vector<std::string> arguments() const;
    void on_idle(wxIdleEvent& event);

    std::unique_ptr<xml_initializer> xml_;
    pelarn::main_window* main_window_ = nullptr;
    wxLocale locale_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn

wxDECLARE_APP(pelarn::pelarn_app);
