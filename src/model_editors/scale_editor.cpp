/*
 * Turns the drag distance into a ratio and scales the selection about the centre, along one axis
 * or in all directions. The press either starts a centre move or a handle turn, or opens a
 * transform that the moves update and the release ends.
 */
#include "model_editors/scale_editor.h"

#include <wx/intl.h>

#include "model_editors/handle_editing.h"

namespace pelarn {

PELARN_REGISTER_TYPE(scale_editor)

scale_editor::scale_editor() : centered_move_editor(xyz_handle::cube_tips) {}

wxString scale_editor::title() const
{
    return _("Scale");
}

wxString scale_editor::help_text() const
{
    return _("LeftDrag: Scale.  Ctrl+Left-Drag: Move scaling center.  Ctrl+Alt+LeftDrag: Rotate handle.");
}

void scale_editor::on_drag_begin(model_view& view)
{
    if (begin_center_drag(view)) return;
    if (press_code(view) == ctrl_alt_code) {
        handle_.begin_drag();
        return;
    }
    set_ratio(1.0f);
    begin_transform();
}

void scale_editor::on_drag(model_view& view)
{
    if (!pressed_handle_or_model(view, handle_) || drag_center(view)) return;
    if (press_code(view) == ctrl_alt_code) {
        handle_.rotate_by_drag(view);
        return;
    }
    // No movement gives 1, the unchanged size; pixels_per_ratio pixels add 1, and as many the
    // other way bring the ratio to 0.
    const float ratio = static_cast<float>(view.tracker().drag_amount()) / pixels_per_ratio + 1.0f;
    const vector d = handle_.drag_axis(view);
    const int part = view.pressed_element();
    // Only a drag on one of the three axis parts stretches along that axis; the handle's centre or
    // a model scales evenly.
    const bool on_axis = pressed_handle(view, handle_) && part >= xyz_handle::x_part && part <= xyz_handle::z_part;
    set_equally_scaling(!on_axis);
    set_ratio(ratio);
    set_dir(d);
    scale();
}

void scale_editor::on_drag_end(model_view&)
{
    // Outside a transform (a centre move, a handle turn) this does nothing.
    end_transform();
}

matrix scale_editor::scaling() const
{
    matrix t;
    if (equally_scaling_)
        t.equally_scale_at(ratio_, center());
    else
        t.scale_at(dir_.get_normalized(), ratio_, center());
    return t;
}

void scale_editor::scale()
{
    const matrix t = scaling();
    // A ratio of 0 has no inverse, so that step is skipped for whole models, while elements may be
    // flattened.
    if (transform_mode() == edit_mode::models && !t.is_regular()) return;
    apply_transform(t);
}

} // namespace pelarn
