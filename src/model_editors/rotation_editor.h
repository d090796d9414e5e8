// The editor that turns the selection about an axis through a centre: whole models in
// model mode, the selected elements in element mode. A drag turns by one degree per
// pixel (right or up positive), about the handle axis it started on or about the view
// direction; Shift steps by 15 degrees, Ctrl moves the centre, Ctrl+Alt turns the
// handle. The option panel applies a typed centre, axis and angle.
//
// An axis of length 0 or with a value that is not finite has no rotation: such a
// rotation does nothing, and the panel records nothing for it (the rotation about
// no axis would be a scale that collapses the selection).
#pragma once
#include "model_editors/handle_move_editor.h"

namespace pelarn {

class rotation_editor : public centered_move_editor {
public:
    PELARN_DECLARE_TYPE();

    rotation_editor();

    std::string name() const override { return "rotation_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;

    // Stored as given; normalised where the rotation uses it.
    vector axis() const { return axis_; }
    void set_axis(const vector& v) { set_property(axis_, v, "axis"); }
    // Degrees.
    float angle() const { return angle_; }
    void set_angle(const float& v) { set_property(angle_, v, "angle"); }
    bool rotate_with_handle() const { return rotate_with_handle_; }
    void set_rotate_with_handle(const bool& v) { set_property(rotate_with_handle_, v, "rotate_with_handle"); }

    // The axis, angle and centre define a rotation.
    bool rotation_defined() const;
    // Turns the targets of the running transform by "angle" about "axis" through
    // "center"; with "rotate_with_handle" the handle turns alike from its orientation
    // at the last handle drag. Nothing without a defined rotation.
    void rotate();

private:
    vector axis_{0.0f, 1.0f, 0.0f};
    float angle_ = 0.0f;
    bool rotate_with_handle_ = false;
};

} // namespace pelarn
