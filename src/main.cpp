// Program entry. With "--render" anywhere on the command line the program runs without
// any window: only the toolkit's base services start, so no display is needed. Every
// other run hands over to the toolkit, which creates the application object.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "app/application_startup.h"
#include "app/command_line_render.h"
#include "app/toolkit_arguments.h"
#include "app/ui/pelarn_app.h"
#include "materials/picture_decoder.h"

wxIMPLEMENT_APP_NO_MAIN(pelarn::pelarn_app);

int main(int argc, char** argv)
{
    // Past a file size limit (a quota, or a limit set by whoever started the program)
    // a write then fails with EFBIG and is reported as on a full disk, the old file
    // kept; the signal's default action would end the program with the user's work.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> arguments(argv, argv + argc);
    // Before anything else starts: a signal while the program starts ends the render
    // run as one during the render does. The picture decoders' template is a program
    // of its own, which the system starts with the signals' default actions.
    if (!pelarn::is_gui_mode(arguments)) pelarn::catch_render_interrupts();
    // The picture decoders' template starts beside the program, not waited for: by the
    // first picture it is ready to fork a decoder.
    pelarn::start_picture_decoder_template();
    pelarn::toolkit_arguments toolkit(argc, argv);
    if (pelarn::is_gui_mode(arguments)) {
        pelarn::pelarn_app::set_arguments(arguments);
        pelarn::keep_toolkit_settings_in_memory_without_session();
        return wxEntry(toolkit.argc(), toolkit.argv());
    }
    // Without this the toolkit would create the windowed application, which opens
    // the display.
    wxApp::SetInitializerFunction(nullptr);
    wxInitializer base(toolkit.argc(), toolkit.argv());
    if (!base.IsOk()) {
        std::cerr << "error: the toolkit could not start" << std::endl;
        return pelarn::render_failed;
    }
    return pelarn::render_from_command_line(arguments, std::cerr);
}
