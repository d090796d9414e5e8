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
#include <boost/signals2/connection.hpp>

#include "core/vector.h"
#include "model_editors/move_editor.h"
#include "model_editors/xyz_handle.h"

namespace pelarn {

class rotation_editor : public move_editor {
public:
    PELARN_DECLARE_TYPE();

    rotation_editor();

    std::string name() const override { return "rotation_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void deactivate() override;
    void on_right_click(model_view& view) override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;
    void on_handle_menu(model_view& view, int id) override;

    vector center() const { return center_; }
    void set_center(const vector& v) { set_property(center_, v, "center"); }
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

    xyz_handle& handle() { return handle_; }

private:
    void on_property_changed(const property_event_args& e);
    void on_model_property_changed(const property_event_args& e);

    vector center_;
    vector axis_{0.0f, 1.0f, 0.0f};
    float angle_ = 0.0f;
    bool rotate_with_handle_ = false;
    vector center_at_drag_start_;
    xyz_handle handle_{xyz_handle::sphere_tips};
    boost::signals2::scoped_connection own_connection_;
    boost::signals2::scoped_connection model_connection_;
};

} // namespace pelarn
