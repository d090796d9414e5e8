// The least size a window can be laid out in: what its sizer or its own minimum asks,
// and beyond that what the toolkit itself needs to lay the window out (a scrolled
// window's scroll bars at their least length, a list's scroll bar, a text field's
// frame, a notebook's tab row above its pages). Given less, GTK allocates negative sizes inside and
// prints criticals ("gtk_box_gadget_distribute: assertion 'size >= 0' failed"),
// and a notebook loses its tabs.
#pragma once
#include <wx/gdicmn.h>

class wxSplitterWindow;
class wxWindow;

namespace pelarn {

wxSize least_size(const wxWindow& window);

// Gives both panes of a split splitter their least along the split as their
// minimum, which a dragged sash respects, and the splitter the sum with its sash
// (and across the split the larger of the two) as its own, which the windows
// around it respect. The panes' minimums are its
// own. Called again when the panes' least may have changed (pages added, a sizer
// whose rows wrap at another width): it counts what they hold at that time.
void keep_splitter_panes_least(wxSplitterWindow& splitter);

} // namespace pelarn
