// The start-up and shutdown steps that run with or without windows. The window
// application calls them from OnInit and OnExit; the command-line render runs them
// with no display at all.
#pragma once
#include <functional>
#include <string>
#include <vector>

class wxLocale;

namespace pelarn {

struct startup_options {
    // Asks the one-time language question and returns a language code (see
    // app_language.h). Empty where nobody can be asked: the language is then English
    // unless "config.xml" names one.
    std::function<int()> ask_language;
};

// The argument that switches the windows off.
constexpr const char* render_argument = "--render";

// False when any element of the command line, the program path included, is exactly
// "--render".
bool is_gui_mode(const std::vector<std::string>& arguments);

// Before the toolkit starts: without a session message bus the toolkit's dialogs
// keep the settings they store (the file chooser's folder and size, the colour
// chooser's colours) in memory for the run, instead of failing to write them with a
// warning on standard error each time. A settings store the user chose stays.
void keep_toolkit_settings_in_memory_without_session();

// The start-up up to the point where windows would be built, in this order: the
// application name, the per-user folder and its configuration file, the image
// handlers, the language, the six static objects, the file handlers, the renderer's
// effects, the recent files and the undo capacity. The caller keeps the XML library
// initialised for the whole run (an xml_initializer) and owns `locale`. Returns the
// language code in effect. Call once per process.
int start_up(wxLocale& locale, const startup_options& options);

// Registers, in this order, the root model, the renderer, the material and texture
// source lists, the default view camera and the default view light; one already
// registered stays as it is.
void register_static_objects();
// The native document format.
void register_file_handlers();
// Appends the outline, depth-of-field (with its circle kernel) and fog effects to the
// renderer's list.
void register_rendering_effects();

// Opens the first argument (arguments[1]) as the document. A failure is handed to
// `report_error` with the exception's text and leaves the empty document. Returns
// whether a document was opened; false too when there is no argument.
bool open_command_line_file(const std::vector<std::string>& arguments,
                            const std::function<void(const std::string&)>& report_error);

// Before the main window closes: stops a running render (waiting up to
// `render_stop_wait_milliseconds`), drops the queued idle tasks unrun and deletes the
// document's items. The document keeps its file name; no new document starts.
constexpr int render_stop_wait_milliseconds = 10000;
void prepare_shutdown();

// The end of a windowed run: stores the recent files and the undo capacity in the
// configuration, calls `before_save` (the application's exit signal), writes
// "config.xml", deletes the static objects and finalises the script interpreter.
// Never throws: returns the text of the configuration file's save error, empty when
// it was written.
std::string shut_down(const std::function<void()>& before_save);

} // namespace pelarn
