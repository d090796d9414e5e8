#include "rendering/ui/rendering_command.h"

#include <exception>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "commands/command_manager.h"
#include "util/error.h"

namespace pelarn {

void run_rendering_command(wxWindow* parent, const std::string& name)
{
    try {
        command_manager::instance().exec(name);
    } catch (const std::exception& e) {
        wxMessageBox(wxString::FromUTF8(text_for_user(e).c_str()), _("Error"), wxOK | wxICON_ERROR, parent);
    }
}

} // namespace pelarn
