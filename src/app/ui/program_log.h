// The program's log: what the user reads of warnings (a file that lost objects, a
// picture that could not be written) and of failed toolkit checks.
//
// Rule: nothing logged opens a modal box. The toolkit's own log shows warnings in a
// modal box at the next idle time, which stops a running script and swallows the
// next close request while it is up; this log is a window of its own, hidden until
// a warning or an error arrives and then shown without taking the input. Every
// warning of `warn` (util/warnings.h) reaches it after standard error.
//
// Header only: the application object and its tests are its only users.
#pragma once
#include <string>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/ui/dialog_placement.h"
#include "controls/first_show.h"
#include "util/string_functions.h"
#include "util/warnings.h"

namespace pelarn {

class program_log : public wxLogWindow {
public:
    // Columns and lines of text the window shows at its first size.
    static constexpr int shown_columns = 100;
    static constexpr int shown_lines = 16;

    program_log() : wxLogWindow(nullptr, _("Log"), false, false) { size_to_text(); }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        // The toolkit's notes to its own developers ("window ... lost focus even
        // though it didn't have it") tell the user nothing, and the program's
        // standard error holds its warnings only.
        if (level == wxLOG_Debug || level == wxLOG_Trace) return;
        wxLogWindow::DoLogTextAtLevel(level, text);
        wxFrame* frame = GetFrame();
        if (level <= wxLOG_Warning && frame && !frame->IsShown()) {
            // Over the main window, as the dialogs open, not where the toolkit puts
            // a window without a parent.
            wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
            if (main && main != frame && main->IsShown()) {
                centre_on_top_level(*frame, *main);
                keep_place_once_shown(*frame);
            }
            allocate_before_first_show(*frame);
            frame->ShowWithoutActivating();
        }
    }

public:
    // The log is made before the language is known, so that start-up's warnings reach
    // it: once the language is set, its title and its menu (the toolkit's own texts,
    // found in the toolkit's catalog) are named again in it. The language is set once
    // a run, so the texts looked up are those the toolkit gave in English.
    void name_in_language()
    {
        wxFrame* frame = GetFrame();
        if (!frame) return;
        frame->SetTitle(_("Log"));
        wxMenuBar* bar = frame->GetMenuBar();
        if (!bar) return;
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
            bar->SetMenuLabel(i, wxGetTranslation(bar->GetMenuLabel(i)));
            for (wxMenuItem* item : bar->GetMenu(i)->GetMenuItems()) {
                if (item->IsSeparator()) continue;
                item->SetItemLabel(wxGetTranslation(item->GetItemLabel()));
                item->SetHelp(wxGetTranslation(item->GetHelp()));
            }
        }
    }

private:
    // The toolkit's log frame comes at a default size too small for its menu, its
    // text and its status line (the text is not seen, and the toolkit complains of
    // negative heights each time it is shown): sized from the text's font instead,
    // within two thirds of the screen. Its text does not wrap either: made to.
    void size_to_text()
    {
        wxFrame* frame = GetFrame();
        if (!frame) return;
        wxWindow* text = nullptr;
        for (wxWindow* child : frame->GetChildren())
            if (child->IsKindOf(wxCLASSINFO(wxTextCtrl))) text = child;
        if (!text) return;
        // Warnings are sentences, some longer than the window is wide: they wrap to
        // its width instead of running off its right edge.
        text->SetWindowStyleFlag((text->GetWindowStyleFlag() & ~wxTE_DONTWRAP) | wxTE_WORDWRAP);
        // The client area is what the menu bar and the status line leave to the text.
        wxSize wanted(shown_columns * text->GetCharWidth(), shown_lines * text->GetCharHeight());
        wanted += frame->GetSize() - frame->GetClientSize();
        const int display = wxDisplay::GetFromWindow(frame);
        const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
        wanted.DecTo(wxSize(area.width * 2 / 3, area.height * 2 / 3));
        frame->SetSize(wanted);
    }
};

namespace program_log_detail {

struct installed_log {
    program_log* log = nullptr;
};

inline installed_log& installed()
{
    static installed_log state;
    return state;
}

} // namespace program_log_detail

// Null when none is installed.
inline program_log* installed_program_log() { return program_log_detail::installed().log; }

// Makes the log the toolkit's log target and the receiver of warnings, on the GUI
// thread; `remove_program_log` restores the previous target. The toolkit's log
// window makes itself the target when it is made and puts the previous one back
// when it is deleted.
inline void install_program_log()
{
    program_log_detail::installed_log& state = program_log_detail::installed();
    if (state.log) return;
    state.log = new program_log();
    set_warning_receiver([](const std::string& text) { wxLogWarning("%s", window_text(text)); });
}

inline void remove_program_log()
{
    program_log_detail::installed_log& state = program_log_detail::installed();
    if (!state.log) return;
    // Later warnings reach standard error only.
    set_warning_receiver({});
    delete state.log;
    state = program_log_detail::installed_log();
}

} // namespace pelarn
