/*
 * Hands the name to the shared command manager; a std::exception from exec becomes a modal box
 * over parent, worded by text_for_user.
 */
#include "rendering/ui/rendering_command.h"

#include <exception>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "commands/command_manager.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

void run_rendering_command(wxWindow* parent, const std::string& name)
{
    try {
        command_manager::instance().exec(name);
    } catch (const std::exception& e) {
        wxMessageBox(window_text(text_for_user(e)), _("Error"), wxOK | wxICON_ERROR, parent);
    }
}

} // namespace pelarn
