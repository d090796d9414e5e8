// The UV tool that turns the selected uvs about a centre: a drag turns them by the
// pointer's right-or-up distance in degrees (in steps of 15 while Shift is held), a
// Ctrl drag moves the centre instead. The centre follows the mean of the selected uvs
// on activation and on selection changes while the tool is current; the handle (with
// circles) stands on it.
#pragma once
#include "uv_editors/uv_handle.h"
#include "uv_editors/uv_move_editor.h"

namespace pelarn {

class uv_rotation_editor : public uv_move_editor {
public:
    PELARN_DECLARE_TYPE();

    uv_rotation_editor();

    std::string name() const override { return "uv_rotation_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void on_drag_begin(uv_view& view) override;
    void on_drag(uv_view& view) override;
    void on_drag_end(uv_view& view) override;
    void draw(uv_view_drawing& drawing) override;
    bool hit_test_handle(const screen_point& point, int range, uv_view& view, uv_view_click_info& entry) override;

    uv center() const { return followed_point(); }
    void set_center(const uv& value) { set_followed_point(value); }
    // Degrees, counter-clockwise in (u, v) for positive values.
    float angle() const { return angle_; }
    void set_angle(const float& value) { set_property(angle_, value, "angle"); }

    // Inside a transform: the selected uvs turn by "angle" about "center".
    void rotate_uvs();

    // The drag's angle, stepped to multiples of 15 (a remainder of 7 or more rounds up).
    static int step_angle(int degrees);

    uv_handle& handle() { return handle_; }

private:
    float angle_ = 0.0f;
    uv start_center_;
    uv_handle handle_;
};

} // namespace pelarn
