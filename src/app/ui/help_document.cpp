/*
 * Checks that the help page exists, turns its path into a URL and hands that to a launcher,
 * reporting failure of either step in a message box. The launcher sits in one function-local
 * static that the setter overwrites and the opening code reads on each call.
 */
#include "app/ui/help_document.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "core/app_directories.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

bool launch_system_browser(const std::string& url)
{
    // The toolkit would add a log dialog of its own on failure; the caller's message
    // says more, so that one is suppressed.
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(to_wx_string(url), wxBROWSER_NEW_WINDOW);
}

browser_launcher& current_launcher()
{
    static browser_launcher launcher;
    return launcher;
}

} // namespace

std::string help_document_path()
{
    // Plain joining: the directory must already end in a separator.
    return help_directory() + "index.html";
}

void set_browser_launcher(browser_launcher launcher)
{
    current_launcher() = std::move(launcher);
}

bool open_help_document(wxWindow* parent)
{
    const std::string path = help_document_path();
    const wxString shown_path = to_wx_string(path);
    if (!wxFileName::FileExists(shown_path)) {
        wxMessageBox(wxString::Format(_("The help document was not found:\n%s"), shown_path), _("Help"),
                     wxOK | wxICON_ERROR, parent);
        return false;
    }
    // The conversion escapes characters with a meaning in URLs: a # in a folder name becomes %23
    // instead of starting a fragment.
    const std::string url = to_std_string(wxFileSystem::FileNameToURL(wxFileName(shown_path)));
    const browser_launcher& launcher = current_launcher();
    // An empty std::function tests false, which selects the system browser.
    const bool started = launcher ? launcher(url) : launch_system_browser(url);
    if (!started) {
        wxMessageBox(wxString::Format(_("No web browser could be started. The help document is:\n%s"), shown_path),
                     _("Help"), wxOK | wxICON_INFORMATION, parent);
    }
    return started;
}

} // namespace pelarn
