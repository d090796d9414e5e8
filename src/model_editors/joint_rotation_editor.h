// Turns the target joint of a skeleton: a drag turns it by one degree per pixel (in
// steps of 15 degrees while Shift is held) about the pressed handle axis, or about
// the view direction carried into the joint's frame; the option panel's "Rotate"
// applies "axis" and "angle" once. The skins bound to the skeleton follow.
//
// When the joint's total matrix at the begin has no inverse (a zero scale somewhere
// up its chain), the view direction is taken as it is: carrying it through that
// matrix would give an axis of NaNs, which would spread to every skinned vertex.
#pragma once
#include "core/vector.h"
#include "model_editors/joint_editor_base.h"

namespace pelarn {

class joint_rotation_editor : public joint_editor_base {
public:
    PELARN_DECLARE_TYPE();

    joint_rotation_editor();

    std::string name() const override { return "joint_rotation_editor"; }
    wxString title() const override;
    wxString help_text() const override;
    void on_drag(model_view& view) override;

    vector axis() const { return axis_; }
    void set_axis(const vector& v) { set_property(axis_, v, "axis"); }
    float angle() const { return angle_; }
    void set_angle(const float& a) { set_property(angle_, a, "angle"); }

    // The saved transform turned by "angle" degrees about "axis" (in the joint's own
    // frame); translation and scale stay. An axis of length 0 turns nothing.
    void rotate();

private:
    vector axis_ = vector(0.0f, 0.0f, 1.0f);
    float angle_ = 0.0f;
};

} // namespace pelarn
