// The one way a command that reads or writes files reports a failure: a message box
// titled "Error", without a parent, after which the command ends.
#pragma once
#include <exception>

#include <wx/string.h>

namespace pelarn {

// The text as given.
void show_command_error(const wxString& text);
// "Error:\n" followed by the exception's text.
void show_command_exception(const std::exception& e);

} // namespace pelarn
