#include "app/ui/dialog_placement.h"

#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>

#include "controls/first_show.h"
#include "python/gui/py_window.h"
#include "util/toolkit_symbol.h"

namespace pelarn {

namespace {

// The dialogs GTK makes itself: a message box has no window before its run starts.
bool is_native_dialog(wxDialog* dialog)
{
    return !dialog->GetHandle() || dynamic_cast<wxMessageDialogBase*>(dialog) ||
           dynamic_cast<wxFileDialogBase*>(dialog) || dynamic_cast<wxDirDialogBase*>(dialog) ||
           dynamic_cast<wxFontDialogBase*>(dialog) || wxDynamicCast(dialog, wxColourDialog);
}

// Moves the window on the screen through GTK: the window's own record holds the new
// place already, so a move through wxWidgets would do nothing.
void move_shown_window(wxWindow& window, const wxPoint& place)
{
    using move_call = void (*)(void*, int, int);
    static const auto move = toolkit_symbol<move_call>("gtk_window_move");
    if (move && window.GetHandle()) move(window.GetHandle(), place.x, place.y);
}

} // namespace

int dialog_placement::Enter(wxDialog* dialog)
{
    if (is_native_dialog(dialog)) return wxID_NONE;
    allocate_before_first_show(*dialog);
    if (!dialog->GetParent() || dynamic_cast<py::gui::py_window_events*>(dialog)) return wxID_NONE;
    dialog->CentreOnParent(wxBOTH);
    // A dialog shown before comes back where it was last, whatever place it was given
    // while hidden: it is put there again once it is on the screen, from the modal
    // run's event loop.
    const wxPoint place = dialog->GetPosition();
    dialog->CallAfter([dialog, place] { move_shown_window(*dialog, place); });
    return wxID_NONE;
}

} // namespace pelarn
