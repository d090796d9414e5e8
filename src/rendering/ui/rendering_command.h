// Runs a named command for a panel's button. The command's own failure is shown in
// an error box rather than thrown back into the window library's event loop.
#pragma once
#include <string>

class wxWindow;

namespace pelarn {

void run_rendering_command(wxWindow* parent, const std::string& name);

} // namespace pelarn
