// Mouse-wheel turns scroll the scrolled panel under the pointer, whichever of its
// children the pointer is over.
#pragma once

class wxMouseEvent;
class wxWindow;

namespace pelarn {

// From `window` up through its parents, the first scrolled window (wxScrolledWindow)
// scrolls by one unit: up or left for a positive rotation, down or right otherwise;
// horizontally while Ctrl is held. False, with nothing scrolled, when `window` is null
// or lies in no scrolled window.
bool scroll_by_wheel(wxWindow* window, const wxMouseEvent& wheel);

} // namespace pelarn
