#include "app/ui/dialog_placement.h"

#include <algorithm>
#include <memory>

#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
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

// The rectangle a shown top-level window covers, the window manager's border and
// title bar included, read from the display server. The toolkit's own record of a
// top-level window's position is, under a window manager, at some moves the inside
// area's corner or that corner relative to the border: centred on it, a window
// opens off the middle by as much. Without a window manager, or for a window not on
// the screen, it is the toolkit's rectangle.
wxRect frame_rect(const wxWindow& window)
{
    struct rectangle {
        int x, y, width, height;
    };
    using viewable_call = int (*)(void*);
    using extents_call = void (*)(void*, rectangle*);
    static const auto viewable = toolkit_symbol<viewable_call>("gdk_window_is_viewable");
    static const auto extents = toolkit_symbol<extents_call>("gdk_window_get_frame_extents");
    void* shown = toolkit_window_of(window.GetHandle());
    if (!shown || !viewable || !extents || !viewable(shown)) return window.GetScreenRect();
    rectangle r{};
    extents(shown, &r);
    return wxRect(r.x, r.y, r.width, r.height);
}

// The rectangle of a shown top-level window's inside on the screen, without the
// window manager's border and title bar; empty for a window not realized.
wxRect inside_rect(const wxWindow& window)
{
    using length_call = int (*)(void*);
    using origin_call = int (*)(void*, int*, int*);
    static const auto width = toolkit_symbol<length_call>("gdk_window_get_width");
    static const auto height = toolkit_symbol<length_call>("gdk_window_get_height");
    static const auto origin = toolkit_symbol<origin_call>("gdk_window_get_origin");
    void* shown = toolkit_window_of(window.GetHandle());
    if (!shown || !width || !height || !origin) return wxRect();
    wxRect r(0, 0, width(shown), height(shown));
    origin(shown, &r.x, &r.y);
    return r;
}

wxWindow& top_level_of(wxWindow& over)
{
    wxWindow* top = wxGetTopLevelParent(&over);
    return top ? *top : over;
}

// Where a frame of that size, border and title bar included, goes to be centred on
// the frame of `top`, kept on its display.
wxPoint centred_place(const wxSize& size, wxWindow& top)
{
    const wxRect area = frame_rect(top);
    wxPoint place(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    const int display = wxDisplay::GetFromWindow(&top);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // The top-left corner stays on the screen where the window is larger than it.
    place.x = std::max(screen.x, std::min(place.x, screen.GetRight() + 1 - size.x));
    place.y = std::max(screen.y, std::min(place.y, screen.GetBottom() + 1 - size.y));
    return place;
}

// True for a shown window the user can resize: the window manager gives it a grip
// at its foot, as it gives the main window.
bool resizable(const wxWindow& window)
{
    using resizable_call = int (*)(void*);
    static const auto get_resizable = toolkit_symbol<resizable_call>("gtk_window_get_resizable");
    return get_resizable && window.GetHandle() && get_resizable(window.GetHandle()) != 0;
}

// GTK places its own dialogs, the message box (made as its run starts) and the file
// dialogs, on the middle of their parent's inside: under a window manager, a title
// bar's height below the middle of the parent's frame. Run from the dialog's own
// event loop, once it is on the screen, this moves it where the program's dialogs
// go. Its frame is taken to be its inside with the main window's border and title
// bar, which the window manager may not have put round it yet; a dialog that cannot
// be resized has no grip at its foot, where its border is then as wide as at its
// sides.
void centre_shown_native_dialog(wxDialog& dialog, wxWindow& over)
{
    const wxSize inside = inside_rect(dialog).GetSize();
    if (inside.x <= 1 || inside.y <= 1) return;
    wxWindow& top = top_level_of(over);
    const wxRect top_frame = frame_rect(top);
    const wxRect top_inside = inside_rect(top);
    if (top_inside.IsEmpty()) return;
    const int side = top_inside.x - top_frame.x;
    const int title = top_inside.y - top_frame.y;
    const int foot = resizable(dialog) ? top_frame.GetBottom() - top_inside.GetBottom() : side;
    const wxSize frame = inside + wxSize(top_frame.width - top_inside.width, title + foot);
    move_shown_window(dialog, centred_place(frame, top));
}

// The toolkit learns how wide the window manager's border and title bar are from the
// first window of a kind that the manager frames while it is neither maximized nor
// full screen. Until then (the main window shown full screen, and this the first
// dialog), a dialog's size is its inside alone, it is centred by that, and the
// toolkit adds the border to its size once the manager has framed it: the dialog
// then sits half a title bar below the middle. Centred again by its framed size.
void centre_again_once_framed(wxDialog& dialog, wxWindow& over)
{
    if (dialog.GetSize() != dialog.GetClientSize()) return;
    const wxSize placed = dialog.GetSize();
    auto done = std::make_shared<bool>(false);
    dialog.Bind(wxEVT_SIZE, [&dialog, &over, placed, done](wxSizeEvent& event) {
        event.Skip();
        // Only the border added: a dialog resized by the user or by its own code, or
        // one without a window manager, keeps its place.
        if (*done || !dialog.IsShownOnScreen() || dialog.GetSize() == placed || dialog.GetClientSize() != placed)
            return;
        *done = true;
        const wxPoint place = centred_place(dialog.GetSize(), top_level_of(over));
        dialog.Move(place);
        move_shown_window(dialog, place);
        // Again after the move keep_place_once_shown may have queued, which would
        // otherwise put the dialog back where it was first placed.
        dialog.CallAfter([&dialog, place] { move_shown_window(dialog, place); });
    });
}

} // namespace

void centre_on_top_level(wxTopLevelWindow& window, wxWindow& over)
{
    // A move places the frame's corner, border and title bar included. The size is
    // the toolkit's record, border included: a window shown a moment ago (the About
    // picture, shown as it is made) still has its first size on the display server.
    window.Move(centred_place(window.GetSize(), top_level_of(over)));
}

void keep_place_once_shown(wxTopLevelWindow& window)
{
    // Run from the event loop, once the window is on the screen again.
    const wxPoint place = window.GetPosition();
    window.CallAfter([&window, place] { move_shown_window(window, place); });
}

int dialog_placement::Enter(wxDialog* dialog)
{
    if (is_native_dialog(dialog)) {
        if (wxWindow* over = dialog->GetParent())
            dialog->CallAfter([dialog, over] { centre_shown_native_dialog(*dialog, *over); });
        return wxID_NONE;
    }
    allocate_before_first_show(*dialog);
    if (!dialog->GetParent() || dynamic_cast<py::gui::py_window_events*>(dialog)) return wxID_NONE;
    // Not on the parent itself: a list docked at the side would put its dialogs at
    // the edge of the main window, away from every other.
    centre_on_top_level(*dialog, *dialog->GetParent());
    keep_place_once_shown(*dialog);
    centre_again_once_framed(*dialog, *dialog->GetParent());
    return wxID_NONE;
}

} // namespace pelarn
