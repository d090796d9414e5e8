// The UV tool that drags uvs with a smooth falloff: a drag moves the uvs within
// "range" of the handle by the drag, fully at the handle and less with distance; a
// Ctrl drag moves the handle alone; a Ctrl+Shift drag sets the range to the drag's
// length and shows the range circle meanwhile. A press with Shift alone (or Shift or
// Ctrl with Alt) opens no transaction and moves nothing.
#pragma once
#include "uv_editors/uv_handle.h"
#include "uv_editors/uv_move_editor.h"

namespace pelarn {

class uv_magnet_editor : public uv_move_editor {
public:
    PELARN_DECLARE_TYPE();

    static constexpr int circle_vertices = 64;
    static constexpr int circle_layer = 1;

    uv_magnet_editor();

    std::string name() const override { return "uv_magnet_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void on_drag_begin(uv_view& view) override;
    void on_drag(uv_view& view) override;
    void on_drag_end(uv_view& view) override;
    void draw(uv_view_drawing& drawing) override;
    bool hit_test_handle(const screen_point& point, int range, uv_view& view, uv_view_click_info& entry) override;

    // The offset of the magnet centre in the running drag.
    uv move() const { return move_; }
    void set_move(const uv& value) { set_property(move_, value, "move"); }
    // The magnet centre, where the handle stands.
    uv pos() const { return followed_point(); }
    void set_pos(const uv& value) { set_followed_point(value); }
    // The radius of influence in uv units.
    float range() const { return range_; }
    void set_range(const float& value) { set_property(range_, value, "range"); }
    // Only the selected uvs move (true), or every uv of the selected meshes in range.
    bool selection_only() const { return selection_only_; }
    void set_selection_only(const bool& value) { set_property(selection_only_, value, "selection_only"); }

    // Inside a transform: the uvs around the last drag's start move by "move" with
    // the falloff; then "pos" is that start plus "move".
    void magnet_move();

    bool resizing() const { return resizing_; }
    uv drag_start_pos() const { return drag_start_pos_; }
    uv_handle& handle() { return handle_; }

protected:
    // Not during a move drag: the handle goes with the moved uvs.
    bool follows_selection() const override { return !dragging_; }

private:
    uv move_;
    float range_ = 0.3f;
    bool selection_only_ = false;
    uv drag_start_pos_;
    bool dragging_ = false;
    bool resizing_ = false;
    uv_handle handle_;
};

} // namespace pelarn
