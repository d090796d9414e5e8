// A top-level window's first show under a window manager, without toolkit criticals
// and at the place it was given.
//
// Under a window manager that reports window borders, the toolkit defers a
// top-level window's first show until the manager has said how wide its border
// is. Meanwhile the window is realized at GTK's placeholder allocation of 1 x 1,
// and whatever lays itself out in that time is given that size: the menu bar's box
// prints "gtk_distribute_natural_allocation: assertion 'extra_space >= 0'", a text
// view's scrolled window "Negative content height -1" and its scroll bars
// "gtk_box_gadget_distribute" criticals. Once the border is known (a window of the
// kind was shown before, such as another dialog), the toolkit does not wait, and a
// window realized at the placeholder is placed at the top-left corner of the
// screen, whatever position it was given or the toolkit would have centred it at.
// Handed the window's own size as its allocation before the first show, GTK lays
// the window out at that size and places it where it was asked to; the window
// manager's size follows as usual.
// Without a window manager nothing is deferred and this changes nothing.
//
// Header only: the main window, the program's log, the dialogs (dialog_placement)
// and the windows of scripts are its users. GTK is reached through the symbols the
// toolkit already loaded, as the script text boxes do.
#pragma once
#include <wx/toplevel.h>

#include "util/toolkit_symbol.h"

namespace pelarn {

inline void allocate_before_first_show(wxTopLevelWindow& window)
{
    struct gtk_rectangle {
        int x;
        int y;
        int width;
        int height;
    };
    using get_call = void (*)(void*, gtk_rectangle*);
    using set_call = void (*)(void*, const gtk_rectangle*);
    static const auto get_allocation = toolkit_symbol<get_call>("gtk_widget_get_allocation");
    static const auto set_allocation = toolkit_symbol<set_call>("gtk_widget_set_allocation");
    void* widget = window.GetHandle();
    if (!get_allocation || !set_allocation || !widget || window.IsShown()) return;
    gtk_rectangle now{};
    get_allocation(widget, &now);
    // A window GTK has laid out before keeps its allocation: only the placeholder is replaced.
    if (now.width > 1 && now.height > 1) return;
    const wxSize size = window.GetSize();
    if (size.x <= 1 || size.y <= 1) return;
    const gtk_rectangle wanted{0, 0, size.x, size.y};
    set_allocation(widget, &wanted);
}

} // namespace pelarn
