/*
 * Turns the drag distance into a ratio and multiplies the scale saved at the begin by it. The
 * ratio passes through set_ratio, whose check keeps zero and non-finite factors away from scale.
 */
#include "model_editors/joint_scale_editor.h"

#include <cmath>

#include <wx/intl.h>

#include "model_editors/handle_editing.h"
#include "models/view/model_view.h"

namespace pelarn {

PELARN_REGISTER_TYPE(joint_scale_editor)

namespace joint_scale_detail {

bool usable_component(float c)
{
    return std::isfinite(c) && c != 0.0f;
}

} // namespace joint_scale_detail

joint_scale_editor::joint_scale_editor() : joint_editor_base(xyz_handle::cube_tips) {}

wxString joint_scale_editor::title() const
{
    return _("Joint scale");
}

wxString joint_scale_editor::help_text() const
{
    return _("LeftDrag: Scale a selected joint.");
}

void joint_scale_editor::set_ratio(const vector& r)
{
    using joint_scale_detail::usable_component;
    // One bad component refuses the whole ratio, so the usable ones are not taken over either.
    if (!usable_component(r.x) || !usable_component(r.y) || !usable_component(r.z)) return;
    set_property(ratio_, r, "ratio");
}

void joint_scale_editor::on_drag(model_view& view)
{
    if (!target_joint()) return;
    // 50 pixels give 1.5 and -50 give 0.5; below -100 the factor turns negative and mirrors the
    // joint.
    const float f = drag_pixels(view) / 100.0f + 1.0f;
    vector r(f, f, f);
    const int part = view.pressed_element();
    if (pressed_handle(view, handle()) && part >= xyz_handle::x_part && part <= xyz_handle::z_part) {
        r = vector(1.0f, 1.0f, 1.0f);
        if (part == 0) r.x = f;
        if (part == 1) r.y = f;
        if (part == 2) r.z = f;
    }
    // At f = 0 the ratio is refused and the step keeps the last usable one.
    set_ratio(r);
    scale();
}

void joint_scale_editor::scale()
{
    if (!target_skeleton() || !target_joint()) return;
    trs_transform t = saved_transform();
    // Starting from the saved scale keeps steps from compounding: a saved x of 2 becomes 3 at
    // ratio 1.5, then 4 at ratio 2, not 6.
    t.scale = vector(t.scale.x * ratio_.x, t.scale.y * ratio_.y, t.scale.z * ratio_.z);
    apply_transform(t, false);
}

} // namespace pelarn
