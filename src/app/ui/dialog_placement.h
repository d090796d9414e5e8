// Where the program's dialogs open: centred on the window their parent is in (the
// main window, also for a dialog of a list docked in it), every time they open.
//
// Each modal dialog is placed as its modal run starts, whoever made it: the
// program's own dialogs, the toolkit's (a choice, a text or a colour question),
// and those a command keeps between its runs, which would otherwise open where
// they were last, though the main window has moved or changed size since. Placed
// before it is shown, the dialog also keeps that place on its first show under a
// window manager (first_show.h). The toolkit's own dialogs (message boxes, which
// only exist once their run has started, files, folders, fonts, colours), which GTK
// places on the middle of their parent's inside, are moved there as soon as they are
// on the screen. Left alone: dialogs without a parent and the dialogs a script
// makes, which keep the place their script gave them (a script's file and folder
// dialogs, which it cannot place, are the toolkit's and go where the program's go).
#pragma once
#include "controls/registered_modal_hook.h"

class wxTopLevelWindow;
class wxWindow;

namespace pelarn {

// Moves the window, by its present size, to the middle of the top-level window that
// holds `over`, kept on that window's display.
void centre_on_top_level(wxTopLevelWindow& window, wxWindow& over);

// A window shown before comes back where it was last, whatever place it was given
// while hidden: called before it is shown again, this puts it at its present place
// once it is on the screen.
void keep_place_once_shown(wxTopLevelWindow& window);

// Active while the object lives.
class dialog_placement : public registered_modal_hook {
public:
    dialog_placement() = default;

protected:
    int Enter(wxDialog* dialog) override;
};

} // namespace pelarn
