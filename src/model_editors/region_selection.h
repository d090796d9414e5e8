// Selecting elements by a region of window pixels of one view, as the view's rubber
// band and the advanced selector do: in element mode, unless the selection is held,
// every visible selected model and its descendants set `value` on the elements of the
// selectable kinds whose window position the region contains; the others keep theirs.
#pragma once

namespace pelarn {

class model_view;
class selection_region;

void select_in_region(model_view& view, const selection_region& region, bool value);

} // namespace pelarn
