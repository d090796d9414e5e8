#include "rendering/ui/rendering_command.h"

#include <exception>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "commands/command_manager.h"

namespace pelarn {

void run_rendering_command(wxWindow* parent, const std::string& name)
{
    try {
        command_manager::instance().exec(name);
    } catch (const std::exception& e) {
        wxMessageBox(wxString::FromUTF8(e.what()), _("Error"), wxOK | wxICON_ERROR, parent);
    }
}

} // namespace pelarn
