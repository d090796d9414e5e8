// The help document that ships beside the program ("index.html" in the help folder,
// core/app_directories.h), opened in the user's web browser from Help > Help index.
//
// The browser is started through a replaceable launcher so that the choice of file
// can be checked without starting one. Whatever goes wrong, the user is told where
// the document is: a missing document and a browser that cannot be started each end
// in a message naming the file, never in silence.
#pragma once
#include <functional>
#include <string>

class wxWindow;

namespace pelarn {

// Starts a browser on `url`; false when none could be started.
using browser_launcher = std::function<bool(const std::string& url)>;

// The path of the help document's first page.
std::string help_document_path();

// Replaces the launcher (tests); an empty function restores the system's browser.
void set_browser_launcher(browser_launcher launcher);

// Opens the help document in a new browser window, or shows a message box over
// `parent` naming the file when it is missing or no browser could be started.
// Returns true when a browser was started.
bool open_help_document(wxWindow* parent);

} // namespace pelarn
