/*
 * Shows command errors in a modal box, which returns once the user closes it.
 */
#include "commands/command_error_box.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "util/string_functions.h"
#include "util/error.h"

namespace pelarn {

void show_command_error(const wxString& text) { wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, nullptr); }

void show_command_exception(const std::exception& e)
{
    // The message is an argument, not the format, so a percent sign in it is shown as it stands.
    show_command_error(wxString::Format(_("Error:\n%s"), window_text(text_for_user(e))));
}

} // namespace pelarn
