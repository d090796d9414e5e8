// One 3D view of the scene as the models, the tools and the tests see it: its type
// (six axis views, a perspective view through its own camera, the camera view), the
// per-view and class-wide display settings that the models read when they draw,
// and the mapping between global coordinates and window pixels.
//
// The window that shows a view (GL canvas, input, picking pass) derives from this
// class and reports its client size; nothing here needs a display, so models are
// drawn, picked and sculpted against a view without any window.
//
// Every mapping is recomputed from the camera, the window size and the renderer's
// image size at each call; nothing is cached, so a change of any of them shows at
// once. Window pixels have x to the right and y down; depths are distances in front
// of the view, and only depths in [near_limit, depth_limit] are visible and hittable.
#pragma once
#include <memory>

#include "core/event_args.h"
#include "core/matrix.h"
#include "core/mouse_drag_tracker.h"
#include "core/screen_point.h"
#include "core/vector.h"

namespace pelarn {

class model_view_camera;
class model_view_camera_impl;
class object;

// How a drag turns the view: 0 moves the viewpoint toward the drag, 1 moves the
// scene with the mouse.
enum class model_view_turn_dir : int { move_viewpoint = 0, move_scene = 1 };

enum class model_view_type : int {
    left = 0,
    right = 1,
    bottom = 2,
    top = 3,
    back = 4,
    front = 5,
    perspective = 6,
    camera = 7,
};

class model_view {
public:
    static constexpr float orthographic_near_limit = -50000.0f;
    static constexpr float far_limit = 50000.0f;
    // The film of the perspective views: 24 units high, as the renderer's camera has.
    static constexpr float film_height = 24.0f;
    static constexpr float min_mm_per_pixel = 0.01f;
    static constexpr float max_mm_per_pixel = 100.0f;
    // The client size of a view that no window has sized yet.
    static constexpr int default_client_width = 400;
    static constexpr int default_client_height = 300;

    // Type Front, faces not rendered, wireframe shown, its own camera reset.
    model_view();
    model_view(const model_view&) = delete;
    model_view& operator=(const model_view&) = delete;
    virtual ~model_view();

    // --- per-view settings; each change fires property_changed (sender: the view) ---
    model_view_type type() const { return type_; }
    void set_type(const model_view_type& type);
    bool face_rendered() const { return face_rendered_; }
    void set_face_rendered(const bool& value);
    bool wire_shown() const { return wire_shown_; }
    void set_wire_shown(const bool& value);
    property_signal property_changed;

    // The client area in pixels. A window overrides these with its own size; a view
    // without a window keeps the size given to set_client_size.
    virtual int client_width() const { return client_width_; }
    virtual int client_height() const { return client_height_; }
    void set_client_size(int width, int height);

    mouse_drag_tracker& tracker() { return tracker_; }
    const mouse_drag_tracker& tracker() const { return tracker_; }
    // What the current left press picked (a model, an editor's handle, or null) and
    // its element or handle part; written by the window at the press and the release,
    // read by the editors during the drag.
    object* pressed_object() const { return pressed_object_; }
    int pressed_element() const { return pressed_element_; }
    void set_pressed(object* o, int element)
    {
        pressed_object_ = o;
        pressed_element_ = element;
    }
    // The modifier keys (the tracker's bits) held at the latest mouse event. The
    // tracker keeps those of the press; tools that step while Shift is held read
    // these, so letting Shift go during a drag takes effect at once.
    int held_modifiers() const { return held_modifiers_; }
    void set_held_modifiers(int modifiers) { held_modifiers_ = modifiers; }
    // The camera of the Perspective type.
    model_view_camera_impl& own_camera() { return *own_camera_; }

    // --- class-wide settings; each change fires class_property_changed (sender 0) ---
    // The look-at centre of the axis views.
    static vector center();
    static void set_center(const vector& center);
    // The scale of the axis views; clamped to [min_mm_per_pixel, max_mm_per_pixel].
    static float mm_per_pixel();
    static void set_mm_per_pixel(const float& value);
    // The camera of the Camera type; null stands for the default view camera.
    static model_view_camera* camera_view_camera();
    static void set_camera_view_camera(model_view_camera* const& camera);
    static bool smooth_mode();
    static void set_smooth_mode(const bool& value);
    // Faces turned away from the viewer are culled, and in perspective views the
    // vertices only they use count as hidden for drawing, picking and the brushes.
    static bool hide_back();
    static void set_hide_back(const bool& value);
    static bool texture_shown();
    static void set_texture_shown(const bool& value);
    // The world point of the last left press, and the one under the mouse.
    static vector current_pos();
    static void set_current_pos(const vector& value);
    static vector cursor_pos();
    static void set_cursor_pos(const vector& value);
    static bool grid_shown();
    static void set_grid_shown(const bool& value);
    static bool handle_shown();
    static void set_handle_shown(const bool& value);
    static float grid_interval_pixels();
    static void set_grid_interval_pixels(const float& value);
    static float turn_camera_scale();
    static void set_turn_camera_scale(const float& value);
    static float turn_focus_scale();
    static void set_turn_focus_scale(const float& value);
    static model_view_turn_dir turn_camera_dir();
    static void set_turn_camera_dir(const model_view_turn_dir& value);
    static model_view_turn_dir turn_focus_dir();
    static void set_turn_focus_dir(const model_view_turn_dir& value);
    // Picks with the GL selection buffer (true) or the software hit tests; no event.
    static bool do_hittest_by_opengl();
    static void set_do_hittest_by_opengl(bool value);
    static property_signal class_property_changed;

    // --- navigation, from the tracker's previous to its current point ---
    // A change of a camera runs with the history suspended, also for a camera model
    // of the document: looking around is no edit.
    // Perspective types: the eye turns around the focus.
    void turn_camera();
    // Perspective types: the focus turns around the eye (or moves with it in the view
    // plane for an orthogonal camera).
    void turn_focus();
    // Perspective types: the eye moves toward the focus by the drag amount.
    void dolly_camera();
    // Orthographic types: the shared centre follows the mouse.
    void pan();
    // Any type: turns the default view light.
    void turn_light();
    // One wheel step: a positive rotation zooms in (a longer focal length, or fewer
    // world units per pixel), zero or a negative one zooms out. The camera keeps its
    // zoom within its finite positive range, mm_per_pixel within its own.
    void zoom_by_wheel(int rotation);
    static constexpr float wheel_factor = 1.2f;
    // Moves the view onto the selection centre of the current edit mode: the camera's
    // focus for a perspective type (recorded, for a camera of the document, like any
    // edit of it), the shared centre for an axis type.
    void center_on_selection();

    // --- projection and screen mapping ---
    bool is_perspective() const;
    // The camera of a perspective type (its own, or the camera view's); null for the
    // axis types.
    model_view_camera* camera() const;
    // Perspective types project through a perspective (not orthogonal) camera: only
    // they divide by the depth, so only they can mirror a point behind the eye.
    bool divides_by_depth() const;
    float near_limit() const;
    float depth_limit() const { return far_limit; }
    bool is_visible_depth(float depth) const { return depth >= near_limit() && depth <= depth_limit(); }
    // From the eye toward what the view looks at; std::logic_error for a bad type.
    vector view_direction() const;
    vector view_up() const;
    // Global to the view's eye space (the eye at the origin looking along -z).
    matrix view_matrix() const;
    matrix inverse_view_matrix() const;
    bool render_frame_fits_width() const;
    // Vertical angle in degrees; 0 for the axis types.
    float field_of_view() const;
    // Window pixels per world unit; 0 for a perspective camera, whose scale depends on
    // the depth.
    float pixels_per_unit() const;
    // Film (perspective camera) or view coordinates to window pixels.
    matrix window_matrix() const;
    // Global coordinates to window pixels, applied with the w divide.
    matrix projection_view_matrix() const;
    float depth_of(const vector& p) const;
    // The window pixel of a global point; false when it has none (behind the eye of a
    // perspective camera, or not finite). Far points are clamped to the int range.
    bool project(const vector& p, screen_point& out) const;
    // Window (x, y, z) to global, at the depth of the reference point q: z is the
    // camera's zoom for a perspective camera, the depth of q otherwise.
    matrix unprojection_matrix_at(const vector& q) const;
    // The global point under a window point at the depth of q.
    vector unproject(const screen_point& w, const vector& q) const;
    // The global vector of the drag from the press point (or the previous point) to the
    // current point of the tracker, at the depth of q; both ends snapped to the grid
    // when `snap` is set.
    vector drag_vector(const vector& q, bool snap) const;
    vector drag_step_vector(const vector& q, bool snap) const;
    // The window pixel of the grid-snapped global point under the window point w.
    screen_point snapped_cursor_position(const screen_point& w) const;
    float pixels_to_world(float pixels, const vector& p) const;
    float world_to_pixels(float length, const vector& p) const;

    // Screen-space hit tests of global points, segments and triangles; a range below
    // 1 counts as 1. `depth` (when given) receives the depth at the point.
    bool hit_test_point(const screen_point& q, int range, const vector& p, float* depth) const;
    bool hit_test_segment(const screen_point& q, int range, const vector& a, const vector& b, float* depth) const;
    bool hit_test_triangle(const screen_point& q, const vector& a, const vector& b, const vector& c,
                           float* depth) const;

    // The pick range actually used for a configured one: at least 1 pixel.
    static int effective_range(int range) { return range < 1 ? 1 : range; }

private:
    vector unprojected_between(const screen_point& a, const screen_point& b, const vector& q, bool snap) const;
    // The renderer's image aspect (width / height) and whether it has one.
    static bool render_aspect(float& aspect);

    model_view_type type_ = model_view_type::front;
    bool face_rendered_ = false;
    bool wire_shown_ = true;
    int client_width_ = default_client_width;
    int client_height_ = default_client_height;
    std::unique_ptr<model_view_camera_impl> own_camera_;
    mouse_drag_tracker tracker_;
    object* pressed_object_ = nullptr;
    int pressed_element_ = -1;
    int held_modifiers_ = 0;
};

} // namespace pelarn
