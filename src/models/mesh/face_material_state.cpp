/*
 * Splits the work in two: `apply` compares the face's need with the remembered state, and
 * `apply_change` sets the material and remembers it. The comparison holds only while nothing else
 * changes the context's material between calls.
 */
#include "models/mesh/face_material_state.h"

#include "core/model_view_drawing.h"
#include "materials/material.h"
#include "models/model_drawing_colors.h"

namespace pelarn {

face_material_state::face_material_state(model_view_drawing& d)
    : selected_color_(d.configured_color(config_color::selected_element))
{
}

void face_material_state::apply(model_view_drawing& d, const material* m, bool selected, bool textured)
{
    if (selected) {
        if (state_ == state::selected) return;
    } else if (m) {
        // Materials compare by address, and `textured` is not compared: a different value alone
        // changes nothing until the next switch.
        if (state_ == state::material && m == last_material_) return;
    } else if (state_ == state::plain) {
        return;
    }
    const int open = d.primitive();
    if (open != model_view_drawing::no_primitive) d.end();
    apply_change(d, m, selected, textured);
    if (open != model_view_drawing::no_primitive) d.begin(open);
}

void face_material_state::apply_change(model_view_drawing& d, const material* m, bool selected, bool textured)
{
    if (m && !selected) {
        state_ = state::material;
        last_material_ = m;
        m->set_gl_material(d, textured);
        return;
    }
    // Selection wins over a material. Forgetting the material makes the next unselected face that
    // has one set it again.
    state_ = selected ? state::selected : state::plain;
    last_material_ = nullptr;
    if (textured) d.enable_texture(false);
    d.set_flat_material(selected ? selected_color_ : color_t<float>(1.0f, 1.0f, 1.0f));
}

} // namespace pelarn
