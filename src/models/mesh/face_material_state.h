// The material state of one call that draws mesh faces: it changes the drawing
// context's material only when a face needs another one than the face before it
// (the selected colour, a document material, or plain white), so a run of faces of
// one material costs one change. A change inside an open primitive closes the
// primitive first and opens one of the same kind after it, since materials and
// textures cannot change between the points of one primitive.
#pragma once
#include "core/color.h"

namespace pelarn {

class material;
class model_view_drawing;

class face_material_state {
public:
    // Takes the selected colour from the pass's configured colours.
    explicit face_material_state(model_view_drawing& d);

    void apply(model_view_drawing& d, const material* m, bool selected, bool textured);

private:
    enum class state { none, plain, material, selected };

    void apply_change(model_view_drawing& d, const material* m, bool selected, bool textured);

    state state_ = state::none;
    const material* last_material_ = nullptr;
    color_t<float> selected_color_;
};

} // namespace pelarn
