// One model view on screen: a GL canvas over the headless view geometry. It draws a
// frame (background, lights, grid and axes, the editor's overlay, the models, the
// rubber band), picks with the GL selection buffer or the models' software hit tests,
// and turns mouse and key events into selection changes, navigation and calls on the
// current model editor.
//
// Rules it keeps beyond the plain event road: a lost mouse capture counts as a left
// release (the editor's drag ends, the history is not left suspended); an overflowing
// selection buffer is grown and the pick run again, and the record walk never reads
// past the buffer; the grid is counted by integer index and capped, so a NaN or tiny
// spacing cannot hang a paint; a view with either side 0 draws nothing.
#pragma once
#include <vector>

#include "core/screen_point.h"
#include "models/view/model_view.h"
#include "models/view/ui/gl_model_view_drawing.h"
#include "models/view/ui/shared_gl_window.h"
#include "util/disconnector.h"

namespace pelarn {

class document_data;
class gl_model_view_drawing;
class object;
class selection_region;

class model_view_window : public shared_gl_window, public model_view {
public:
    // Grid lines per direction at most; more than a window can show apart.
    static constexpr int max_grid_lines = 1000;
    static constexpr float min_grid_spacing = 0.05f;
    static constexpr int initial_select_buffer_size = 3072;
    // The pick never grows the buffer beyond this (about 100 MB of records).
    static constexpr int max_select_buffer_size = 1 << 25;

    explicit model_view_window(wxWindow* parent);
    ~model_view_window() override;

    int client_width() const override;
    int client_height() const override;

    // Every live window view in creation order, and the one the view commands act on.
    static const std::vector<model_view_window*>& views();
    static model_view_window* current();
    // Every view: now, a pass each; else deferred repaints.
    static void refresh_model_views(bool now);
    // True while a mouse handler runs: display passes are dropped until its end.
    static bool in_handler();
    // Held, the views draw nothing (a file operation is replacing what they show);
    // released, each view that was asked to draw in between is repainted once.
    static void hold_drawing(bool hold);
    static bool drawing_held();

    int redraw_now();
    // One pass into the drawing context: hit records for a picking pass, else 0.
    int render(gl_model_view_drawing& d);
    // The spacing of the grid for the current scale: the first of 0.1, 0.5, 1, 5, ...
    // that is at least the world length of grid_interval_pixels; a non-finite or
    // tiny length gives the minimum.
    float grid_spacing() const;

    bool hit_test_by_opengl(const screen_point& point, object*& hit, int& element);
    bool hit_test_by_software(const screen_point& point, object*& hit, int& element);
    void click_select(const screen_point& point, bool add, object*& hit, int& element, bool& already_selected);
    void select_in_region(const selection_region& region, bool value);

    bool rubber_band() const { return rubber_band_; }
    bool editor_drag() const { return editor_drag_; }

    // The selection buffer size the last pick needed.
    static int select_buffer_size();

    // The mouse handlers, public so tests drive them with synthetic events.
    void on_mouse_down(wxMouseEvent& e);
    void on_mouse_up(wxMouseEvent& e);
    void on_motion(wxMouseEvent& e);
    void on_mouse_wheel(wxMouseEvent& e);
    void on_capture_lost(wxMouseCaptureLostEvent& e);
    void on_key_down(wxKeyEvent& e);

private:
    void on_paint(wxPaintEvent& e);
    void on_left_double_click(wxMouseEvent& e);
    void on_menu(wxCommandEvent& e);
    void on_set_focus(wxFocusEvent& e);
    void end_left_drag();

    // Listeners: a change of a setting shows at once, a change of the scene at the
    // next repaint the window system merges.
    void on_property_changed(const property_event_args& e);
    void on_data_list_changed(const collection_changed_args<document_data*>& e);
    void on_scene_changed();
    void on_editor_manager_changed(const property_event_args& e);

    void clear(bool picking);
    void setup_lights();
    void draw_grid(gl_model_view_drawing& d);
    void draw_models(gl_model_view_drawing& d);
    void draw_rubber_band(gl_model_view_drawing& d);

    bool rubber_band_ = false;
    bool editor_drag_ = false;
    gl_model_view_drawing::view_state drawing_kept_;
    disconnector connections_;
};

} // namespace pelarn
