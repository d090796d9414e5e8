// The colours in which the model kinds draw themselves, read from the configuration
// (storing the default when a key is missing) at every call, so a change of
// selection, edit mode or configuration shows at the next redraw.
#pragma once
#include "core/color.h"

namespace pelarn {

class model;

// True when m's elements are edited: m or an ancestor is selected and the editors are
// in element mode. Kinds show their element points only then.
bool is_element_edit_target(const model& m);

// The colour of one part of m: "color.unselected_model" when neither m nor an
// ancestor is selected; "color.selected_model" for such a model in model mode; in
// element mode "color.selected_element" or "color.unselected_element" by
// `element_selected`.
color_t<float> model_drawing_color(const model& m, bool element_selected);

color_t<float> selected_model_color();
color_t<float> unselected_model_color();
color_t<float> selected_element_color();
color_t<float> unselected_element_color();
// What the editing tools draw in the model view.
color_t<float> editor_drawing_color();

} // namespace pelarn
