// The UV tool that scales the selected uvs about a centre: a drag sets the ratio from
// the pointer's right-or-up distance (100 pixels double, 100 pixels the other way
// give 0), along u or v alone from the handle's u or v part, on both axes otherwise;
// a Ctrl drag moves the centre. The centre follows the selection as the rotation
// tool's does; the handle (with squares) stands on it.
#pragma once
#include "uv_editors/uv_handle.h"
#include "uv_editors/uv_move_editor.h"

namespace pelarn {

class uv_scale_editor : public uv_move_editor {
public:
    PELARN_DECLARE_TYPE();

    uv_scale_editor();

    std::string name() const override { return "uv_scale_editor"; }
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
    // The direction of one-axis scaling; any length but 0.
    uv dir() const { return dir_; }
    void set_dir(const uv& value) { set_property(dir_, value, "dir"); }
    float ratio() const { return ratio_; }
    void set_ratio(const float& value) { set_property(ratio_, value, "ratio"); }
    // Both axes by "ratio" (true) or only along "dir".
    bool equally_scaling() const { return equally_scaling_; }
    void set_equally_scaling(const bool& value) { set_property(equally_scaling_, value, "equally_scaling"); }

    // Inside a transform: the selected uvs scale about "center".
    void scale_uvs();

    uv_handle& handle() { return handle_; }

private:
    uv dir_ = uv(1.0f, 0.0f);
    float ratio_ = 1.0f;
    bool equally_scaling_ = false;
    uv start_center_;
    uv_handle handle_;
};

} // namespace pelarn
