// The UV view on screen: a GL canvas over the headless UV view. It draws a frame
// (background texture, grid, the current UV tool's overlay, the uvs of the selected
// meshes, the rubber band), picks with the GL selection buffer or the software hit
// tests, applies the click selection rules, and turns mouse and key events into
// selection, panning, zooming and calls on the current UV tool. It also draws the uv
// layout into an offscreen bitmap.
//
// Rules it keeps beyond the plain event road:
// - a drag ends on the tool that began it: a tool switch during the drag (a start
//   key) ends it at once, and so does a lost mouse capture, so the tool's undo group
//   and the meshes' moves never stay open;
// - an overflowing selection buffer is grown and the pick run again (a press on a
//   stack of unified uvs is not a press on empty space), and the record walk never
//   reads past the buffer;
// - grid lines are counted by integer index, and a pass whose lines would lie closer
//   than a pixel is left out, so no zoom or centre makes a paint endless;
// - a view with either side 0, or hidden, draws nothing;
// - while a rubber band is dragged nothing under it changes, so the frame without the
//   band is kept in a texture when it is drawn, and each move of the band draws that
//   picture and the band over it: the same pixels as a whole frame, at the cost of
//   one window-sized copy instead of every uv of a dense mesh. Every other repaint
//   (a Refresh, a paint event, paint_now) draws the whole frame and keeps it anew.
#pragma once
#include <vector>

#include <boost/signals2/connection.hpp>

#include "core/screen_point.h"
#include "models/view/uv_view.h"
#include "models/view/ui/shared_gl_window.h"
#include "util/disconnector.h"

class wxMouseCaptureLostEvent;

namespace pelarn {

class gl_bitmap;
class gl_uv_view_drawing;
class selection_region;
class texture_source;
class uv_editor;

class uv_view_window : public shared_gl_window, public uv_view {
public:
    static constexpr int initial_select_buffer_size = 3072;
    static constexpr int max_select_buffer_size = 1 << 25;

    explicit uv_view_window(wxWindow* parent);
    ~uv_view_window() override;

    int client_width() const override;
    int client_height() const override;
    void refresh(bool now) override;

    // One frame into the context over lo..hi: the hit count in a picking pass (-1
    // when the selection buffer overflowed), else 0.
    int paint(gl_uv_view_drawing& d);
    void paint_now();
    // The kept frame and the band over it (a whole frame when none is kept): what a
    // move of the rubber band draws.
    void paint_band_move();
    // Any later band move has to draw the whole frame first.
    void Refresh(bool erase_background = true, const wxRect* rect = nullptr) override;

    // Fills the click entries from a press at the point, then applies the click
    // selection rules (`add`: Shift or Ctrl held).
    void pick(const screen_point& point, bool add);
    void pick_by_opengl(const screen_point& point);
    void pick_by_software(const screen_point& point);
    // Every uv of the shown selected meshes inside the region gets the state.
    void select_in_region(const selection_region& region, bool state);
    // The uvs of the selected meshes, lo..hi filling the bitmap, over the background
    // colour; nothing else of the view.
    void render_uv_image(gl_bitmap& bitmap, const uv& lo, const uv& hi);

    bool rubber_band_active() const { return rubber_band_active_; }
    bool editor_drag_allowed() const { return editor_drag_allowed_; }
    // The tool whose drag is running; null between drags.
    uv_editor* drag_editor() const { return drag_editor_; }
    // The selection buffer size the last pick needed.
    static int select_buffer_size();

    // The input handlers, public so tests drive them with synthetic events.
    void on_mouse_down(wxMouseEvent& e);
    void on_mouse_up(wxMouseEvent& e);
    void on_motion(wxMouseEvent& e);
    void on_mouse_wheel(wxMouseEvent& e);
    void on_capture_lost(wxMouseCaptureLostEvent& e);
    void on_key_down(wxKeyEvent& e);
    void on_left_double_click(wxMouseEvent& e);

private:
    void on_paint(wxPaintEvent& e);
    void on_own_property(const property_event_args& e);
    void on_manager_property(const property_event_args& e);
    void on_texture_list_changed(const collection_changed_args<texture_source*>& e);
    void on_texture_property(const property_event_args& e);
    void apply_click_rules(bool add);
    // Ends the running editor drag on the tool that began it.
    void end_editor_drag();

    void draw_background(gl_uv_view_drawing& d, unsigned int texture);
    void draw_grid(gl_uv_view_drawing& d);
    void draw_rubber_band(gl_uv_view_drawing& d);
    static void draw_meshes(gl_uv_view_drawing& d);

    // Copies the back buffer (the frame without the band) into the kept texture.
    void keep_band_base(int w, int h);

    bool rubber_band_active_ = false;
    // The frame under the band: its texture (0 before the first), its size, and
    // whether it still shows the view as it is.
    unsigned int band_base_texture_ = 0;
    int band_base_width_ = 0;
    int band_base_height_ = 0;
    bool band_base_valid_ = false;
    bool editor_drag_allowed_ = false;
    uv_editor* drag_editor_ = nullptr;
    disconnector connections_;
};

} // namespace pelarn
