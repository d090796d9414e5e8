// How the program's scrolled areas scroll: mouse-wheel turns scroll the scrolled
// panel under the pointer, whichever of its children the pointer is over, and the
// scroll bars stay on screen.
//
// The toolkit (GTK 3) draws scroll bars over the content and shows them only while
// the pointer moves there: a panel or a log holding more than fits then gives no
// sign that it scrolls, and its lower rows look cut off. That is turned off once
// for the whole program through the toolkit's own setting, not its environment
// variable, which would reach every program this one starts (the help browser).
// Each scrolled area then gives its scroll bars their own room.
#pragma once

class wxMouseEvent;
class wxWindow;

namespace pelarn {

// From `window` up through its parents, the first scrolled window (wxScrolledWindow)
// scrolls by one unit: up or left for a positive rotation, down or right otherwise;
// horizontally while Ctrl is held. False, with nothing scrolled, when `window` is null
// or lies in no scrolled window.
bool scroll_by_wheel(wxWindow* window, const wxMouseEvent& wheel);

// Call after the toolkit is initialised, before the first window; does nothing with
// a toolkit that has no such setting.
void keep_scroll_bars_shown();

} // namespace pelarn
