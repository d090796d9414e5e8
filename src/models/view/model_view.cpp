/*
 * Keeps the display settings shared by the views, turns mouse drags and wheel steps into camera or
 * center changes, and converts between model space and window pixels for hit tests and dragging.
 * Most branches turn on camera(): a view with one takes its matrices, depth and scale from it,
 * while the six axis views look along fixed directions at a shared center with a shared scale.
 * Points go through the view or camera matrix and then window_matrix(); unprojection inverts that
 * path on the plane of a reference point. The drag methods read the tracker's start, previous and
 * current positions, so these must be up to date before the call, as must the client size.
 */
#include "models/view/model_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/geometry.h"
#include "core/history.h"
#include "models/camera_view_camera.h"
#include "models/camera_zoom.h"
#include "models/default_model_view_camera.h"
#include "models/default_model_view_light.h"
#include "models/grid_snap.h"
#include "models/model_view_camera.h"
#include "models/model_selection_operations.h"
#include "models/model_view_camera_impl.h"
#include "rendering/renderer_image_size.h"
#include "util/error.h"

namespace pelarn {

namespace {

// One set of values for the whole class: a change made through one view is what the others read
// next. The view type, face and wire flags and client size are kept per view instead.
struct model_view_class_settings {
    vector center;
    float mm_per_pixel = 10.0f;
    bool smooth_mode = true;
    bool hide_back = true;
    bool texture_shown = false;
    vector current_pos;
    vector cursor_pos;
    bool grid_shown = true;
    bool handle_shown = true;
    float grid_interval_pixels = 20.0f;
    float turn_camera_scale = 1.0f;
    float turn_focus_scale = 1.0f;
    model_view_turn_dir turn_camera_dir = model_view_turn_dir::move_scene;
    model_view_turn_dir turn_focus_dir = model_view_turn_dir::move_scene;
    bool do_hittest_by_opengl = true;
};

// The settings are built on the first call, so code that runs during static initialisation of
// another source can already use them.
model_view_class_settings& model_view_settings()
{
    static model_view_class_settings s;
    return s;
}

// The class-wide setter protocol: nothing for an equal value; store; fire with both
// values and the integer 0 as sender.
template <class T>
void model_view_set_class_value(T& member, const T& value, const char* name)
{
    // The new value is stored before the signal fires, so a listener that calls the getter already
    // sees it, and one that sets the same value again ends here instead of looping.
    if (member == value) return;
    const T old = member;
    member = value;
    model_view::class_property_changed(property_event_args(0, name, old, value));
}

// Passes the event on unchanged, so class-wide listeners get the name and values the camera's
// store put in it.
void forward_camera_event(property_event_args e) { model_view::class_property_changed(e); }

// Joins the chosen camera's own signal to class_property_changed, once.
void forward_camera_choice()
{
    // The static's initialiser runs once however often the function is called, so many views still
    // give a single connection and listeners hear each change once.
    static const bool connected = [] {
        camera_view_camera::changed().connect(&forward_camera_event);
        return true;
    }();
    (void)connected;
}

} // namespace

property_signal model_view::class_property_changed;

// Each view gets its own camera whatever its type, but camera() hands it out for the perspective
// type only; switching the type away and back therefore finds it as it was left.
model_view::model_view() : own_camera_(new model_view_camera_impl())
{
    forward_camera_choice();
    own_camera_->reset();
}

model_view::~model_view() = default;

// A per-view property: the event goes to this view's own signal with the view as sender, not to
// the class-wide one.
void model_view::set_type(const model_view_type& type)
{
    if (type_ == type) return;
    const model_view_type old = type_;
    type_ = type;
    property_changed(property_event_args(this, "type", old, type));
}

void model_view::set_face_rendered(const bool& value)
{
    if (face_rendered_ == value) return;
    face_rendered_ = value;
    // After the equality check the old value can only be the opposite, so !value stands for it
    // without a copy.
    property_changed(property_event_args(this, "face_rendered", !value, value));
}

void model_view::set_wire_shown(const bool& value)
{
    if (wire_shown_ == value) return;
    wire_shown_ = value;
    property_changed(property_event_args(this, "wire_shown", !value, value));
}

// Fires no event. The projection and hit test methods read this size on each call, so it has to
// follow the window before any of them is used.
void model_view::set_client_size(int width, int height)
{
    client_width_ = width;
    client_height_ = height;
}

vector model_view::center() { return model_view_settings().center; }

void model_view::set_center(const vector& center)
{
    model_view_set_class_value(model_view_settings().center, center, "center");
}

float model_view::mm_per_pixel() { return model_view_settings().mm_per_pixel; }

void model_view::set_mm_per_pixel(const float& value)
{
    // A non-finite scale would stick: NaN survives the clamp and no wheel step leaves it.
    if (!std::isfinite(value)) return;
    // Clamping comes before the comparison: at the limit, a further zoom step clamps to the stored
    // value and fires nothing.
    const float clamped = std::clamp(value, min_mm_per_pixel, max_mm_per_pixel);
    model_view_set_class_value(model_view_settings().mm_per_pixel, clamped, "mm_per_pixel");
}

// The chosen camera has one store, shared with renders and the document file; its
// changes reach the views' listeners as a class-wide property event, whoever makes
// them (the camera panel, a document being read, a removed camera).
model_view_camera* model_view::camera_view_camera()
{
    forward_camera_choice();
    return pelarn::camera_view_camera::get();
}

// Fires nothing itself; listeners hear of the change through the forwarded signal, which is why
// the connection is made before the store is touched.
void model_view::set_camera_view_camera(model_view_camera* const& camera)
{
    forward_camera_choice();
    pelarn::camera_view_camera::set(camera);
}


bool model_view::smooth_mode() { return model_view_settings().smooth_mode; }
void model_view::set_smooth_mode(const bool& value)
{
    model_view_set_class_value(model_view_settings().smooth_mode, value, "smooth_mode");
}

bool model_view::hide_back() { return model_view_settings().hide_back; }
void model_view::set_hide_back(const bool& value)
{
    model_view_set_class_value(model_view_settings().hide_back, value, "hide_back");
}

bool model_view::texture_shown() { return model_view_settings().texture_shown; }
void model_view::set_texture_shown(const bool& value)
{
    model_view_set_class_value(model_view_settings().texture_shown, value, "texture_shown");
}

vector model_view::current_pos() { return model_view_settings().current_pos; }
void model_view::set_current_pos(const vector& value)
{
    model_view_set_class_value(model_view_settings().current_pos, value, "current_pos");
}

vector model_view::cursor_pos() { return model_view_settings().cursor_pos; }
void model_view::set_cursor_pos(const vector& value)
{
    model_view_set_class_value(model_view_settings().cursor_pos, value, "cursor_pos");
}

bool model_view::grid_shown() { return model_view_settings().grid_shown; }
void model_view::set_grid_shown(const bool& value)
{
    model_view_set_class_value(model_view_settings().grid_shown, value, "grid_shown");
}

bool model_view::handle_shown() { return model_view_settings().handle_shown; }
void model_view::set_handle_shown(const bool& value)
{
    model_view_set_class_value(model_view_settings().handle_shown, value, "handle_shown");
}

// The float settings come from the configuration file as text: "nan" or "inf" there
// is ignored, the old value stays.
float model_view::grid_interval_pixels() { return model_view_settings().grid_interval_pixels; }
void model_view::set_grid_interval_pixels(const float& value)
{
    if (!std::isfinite(value)) return;
    model_view_set_class_value(model_view_settings().grid_interval_pixels, value, "grid_interval_pixels");
}

float model_view::turn_camera_scale() { return model_view_settings().turn_camera_scale; }
void model_view::set_turn_camera_scale(const float& value)
{
    if (!std::isfinite(value)) return;
    model_view_set_class_value(model_view_settings().turn_camera_scale, value, "turn_camera_scale");
}

float model_view::turn_focus_scale() { return model_view_settings().turn_focus_scale; }
void model_view::set_turn_focus_scale(const float& value)
{
    if (!std::isfinite(value)) return;
    model_view_set_class_value(model_view_settings().turn_focus_scale, value, "turn_focus_scale");
}

model_view_turn_dir model_view::turn_camera_dir() { return model_view_settings().turn_camera_dir; }
void model_view::set_turn_camera_dir(const model_view_turn_dir& value)
{
    model_view_set_class_value(model_view_settings().turn_camera_dir, value, "turn_camera_dir");
}

model_view_turn_dir model_view::turn_focus_dir() { return model_view_settings().turn_focus_dir; }
void model_view::set_turn_focus_dir(const model_view_turn_dir& value)
{
    model_view_set_class_value(model_view_settings().turn_focus_dir, value, "turn_focus_dir");
}

bool model_view::do_hittest_by_opengl() { return model_view_settings().do_hittest_by_opengl; }
// Unlike the other class-wide setters this one stores without comparing and without an event, so
// nothing is told of the change.
void model_view::set_do_hittest_by_opengl(bool value) { model_view_settings().do_hittest_by_opengl = value; }

// --- navigation ---

namespace {

// Radians per degree, for the turns that are reckoned in degrees per pixel.
constexpr float model_view_degree = 3.1415927f / 180.0f;

} // namespace

// Half a degree per pixel before scaling. A drag of 10 pixels to the right gives h = 5 degrees,
// turned to -5 for move_scene, and at scale 1 about -0.087 radians reaches the camera. Does
// nothing in a view without a camera.
void model_view::turn_camera()
{
    model_view_camera* c = camera();
    if (!c) return;
    float v = (tracker_.previous.y - tracker_.current.y) * 0.5f;
    float h = (tracker_.current.x - tracker_.previous.x) * 0.5f;
    if (turn_camera_dir() == model_view_turn_dir::move_scene) {
        v = -v;
        h = -h;
    }
    v *= turn_camera_scale();
    h *= turn_camera_scale();
    // A named local, so the history stays suspended until the method returns and the camera call
    // falls within it.
    history_suspend_scope suspended;
    c->turn_camera(v * model_view_degree, h * model_view_degree);
}

void model_view::turn_focus()
{
    model_view_camera* c = camera();
    if (!c) return;
    const vector focus = c->focus(), pos = c->pos();
    // The drag is measured at the depth of the focus, so what lies there moves by about as much as
    // the mouse.
    const float wx = pixels_to_world(static_cast<float>(tracker_.current.x - tracker_.previous.x), focus);
    const float wy = pixels_to_world(static_cast<float>(tracker_.current.y - tracker_.previous.y), focus);
    const bool scene = turn_focus_dir() == model_view_turn_dir::move_scene;
    history_suspend_scope suspended;
    // An orthogonal camera is shifted sideways instead of turned: position and focus move by the
    // same offset, which keeps the eye direction and distance. Directions and both points are read
    // beforehand, since set_pos alone would already change them. The turn_focus_scale setting
    // plays no part here.
    if (c->orthogonal()) {
        const vector dir = c->eye_dir(), up = c->up_dir();
        const vector right = cross_product(dir, up);
        // Window y grows downward, so a downward drag counts against the up direction.
        vector offset = right * wx + up * (-wy);
        if (scene) offset = -offset;
        c->set_pos(pos + offset);
        c->set_focus(focus + offset);
        return;
    }
    const float d = (focus - pos).length();
    // The angles under which the drag, laid at the focus, is seen from the eye: 100 units sideways
    // at a distance of 100 give 45 degrees. atan2 also copes with a distance of 0.
    float a = std::atan2(-wy, d), b = std::atan2(wx, d);
    if (scene) {
        a = -a;
        b = -b;
    }
    a *= turn_focus_scale();
    b *= turn_focus_scale();
    c->turn_focus(a, b);
}

void model_view::dolly_camera()
{
    model_view_camera* c = camera();
    if (!c) return;
    const float d = (c->pos() - c->focus()).length();
    const int dx = tracker_.current.x - tracker_.previous.x, dy = tracker_.current.y - tracker_.previous.y;
    // Right and up count as forward, in thousandths of the distance to the focus: 100 pixels to
    // the right at a distance of 2000 give 200. The step shrinks as the eye nears the focus.
    const float amount = static_cast<float>(dx - dy) / 1000.0f * d;
    history_suspend_scope suspended;
    c->move_forward(amount);
}

// Moves the shared center against the drag so that the scene follows the mouse, in all axis views
// at once. In the front view at 10 mm per pixel, 5 pixels to the right take 50 from x. The signs
// in each case follow from view_direction() and view_up(), so they have to change together.
void model_view::pan()
{
    if (camera()) return;
    const float s = mm_per_pixel();
    const float mx = (tracker_.current.x - tracker_.previous.x) * s;
    const float my = (tracker_.current.y - tracker_.previous.y) * s;
    vector c = center();
    switch (type_) {
    case model_view_type::left: c = vector(c.x, c.y + my, c.z - mx); break;
    case model_view_type::right: c = vector(c.x, c.y + my, c.z + mx); break;
    case model_view_type::bottom: c = vector(c.x - mx, c.y, c.z + my); break;
    case model_view_type::top: c = vector(c.x - mx, c.y, c.z - my); break;
    case model_view_type::back: c = vector(c.x + mx, c.y + my, c.z); break;
    case model_view_type::front: c = vector(c.x - mx, c.y + my, c.z); break;
    default: return;
    }
    set_center(c);
}

// Takes its speed from turn_camera_scale but ignores turn_camera_dir, so the signs are never
// flipped here.
void model_view::turn_light()
{
    const float v = (tracker_.previous.y - tracker_.current.y) * 0.5f * turn_camera_scale();
    const float h = (tracker_.current.x - tracker_.previous.x) * 0.5f * turn_camera_scale();
    default_model_view_light::instance()->turn(v * model_view_degree, h * model_view_degree);
}

// A camera view changes its camera's zoom, any other the shared scale, where fewer mm per pixel
// mean a larger picture; hence multiplying in one and dividing in the other. A rotation of 0 goes
// the same way as a negative one.
void model_view::zoom_by_wheel(int rotation)
{
    if (model_view_camera* c = camera()) {
        const float z = c->zoom();
        const float wanted = rotation > 0 ? z * wheel_factor : z / wheel_factor;
        history_suspend_scope suspended;
        c->set_zoom(bounded_camera_zoom(wanted, z));
        return;
    }
    const float s = mm_per_pixel();
    set_mm_per_pixel(rotation > 0 ? s / wheel_factor : s * wheel_factor);
}

// --- projection ---

bool model_view::is_perspective() const
{
    return type_ == model_view_type::perspective || type_ == model_view_type::camera;
}

// Null for the six axis types; the methods below take null to mean the shared center and scale.
// The view keeps ownership of its own camera.
model_view_camera* model_view::camera() const
{
    if (type_ == model_view_type::perspective) return own_camera_.get();
    if (type_ == model_view_type::camera) return camera_view_camera();
    return nullptr;
}

bool model_view::divides_by_depth() const
{
    const model_view_camera* c = camera();
    return c && !c->orthogonal();
}

// A camera's zoom is also the distance of its film plane from the eye, the same value unproject()
// uses as z.
float model_view::near_limit() const
{
    const model_view_camera* c = camera();
    return c ? c->zoom() : orthographic_near_limit;
}

// The direction points from the eye into the scene: the front view looks along -z. It must never
// be parallel to the result of view_up(), or look_at would have no sideways axis.
vector model_view::view_direction() const
{
    switch (type_) {
    case model_view_type::left: return vector(1, 0, 0);
    case model_view_type::right: return vector(-1, 0, 0);
    case model_view_type::bottom: return vector(0, 1, 0);
    case model_view_type::top: return vector(0, -1, 0);
    case model_view_type::back: return vector(0, 0, 1);
    case model_view_type::front: return vector(0, 0, -1);
    case model_view_type::perspective:
    case model_view_type::camera: return camera()->eye_dir();
    }
    PELARN_THROW(std::logic_error, "invalid model view type");
}

vector model_view::view_up() const
{
    switch (type_) {
    case model_view_type::left:
    case model_view_type::right:
    case model_view_type::back:
    case model_view_type::front: return vector(0, 1, 0);
    // The bottom and top views look along y, so their up direction has to come from z.
    case model_view_type::bottom: return vector(0, 0, 1);
    case model_view_type::top: return vector(0, 0, -1);
    case model_view_type::perspective:
    case model_view_type::camera: return camera()->up_dir();
    }
    PELARN_THROW(std::logic_error, "invalid model_view_type");
}

matrix model_view::view_matrix() const
{
    if (const model_view_camera* c = camera()) return c->view_matrix();
    const vector c = center();
    matrix m;
    // The eye stands one unit before the center. Without perspective that distance does not change
    // the picture, only the value depths are counted from.
    m.look_at(c - view_direction(), c, view_up());
    return m;
}

matrix model_view::inverse_view_matrix() const
{
    if (const model_view_camera* c = camera()) return c->inverse_view_matrix();
    return view_matrix().get_inverted();
}

// Writes aspect only when the render size is set; callers start it at 0 and keep that value
// otherwise.
bool model_view::render_aspect(float& aspect)
{
    const int w = renderer_image_size::width(), h = renderer_image_size::height();
    if (w <= 0 || h <= 0) return false;
    aspect = static_cast<float>(w) / static_cast<float>(h);
    return true;
}

// Whether the render image, enlarged to fit the window, touches its left and right edges rather
// than top and bottom. For an 800 x 800 window and a 640 x 480 image, 800 / 480 = 1.67 exceeds 800
// / 640 = 1.25, so the width is the limit.
bool model_view::render_frame_fits_width() const
{
    const int iw = renderer_image_size::width(), ih = renderer_image_size::height();
    if (iw == 0 || ih == 0) return true;
    return static_cast<double>(client_height()) / ih > static_cast<double>(client_width()) / iw;
}

// The vertical angle of the whole window in degrees, not of the render frame; 0 without a camera.
// When the frame fits the width, the film width film_height * aspect spans the window, so the
// window's height on the film is that times h / w.
float model_view::field_of_view() const
{
    const model_view_camera* c = camera();
    if (!c) return 0.0f;
    float aspect = 0.0f;
    render_aspect(aspect);
    const float w = static_cast<float>(client_width()), h = static_cast<float>(client_height());
    const float half_height = film_height / 2;
    const double radians = render_frame_fits_width() ? 2.0 * std::atan2(half_height * aspect * (h / w), c->zoom())
                                                     : 2.0 * std::atan2(half_height, c->zoom());
    return static_cast<float>(radians * 180.0 / 3.14159265358979323846);
}

// Pixels per model unit where one scale holds for the whole window: 10 mm per pixel give 0.1.
// Perspective has no such scale and returns 0, so test divides_by_depth() before dividing by it.
float model_view::pixels_per_unit() const
{
    const model_view_camera* c = camera();
    if (!c) return 1.0f / mm_per_pixel();
    if (!c->orthogonal()) return 0.0f;
    // An orthogonal camera shows things at the size perspective would give them at the focus: 800
    // pixels of height, a distance of 400 and a 90 degree field give 800 / (2 * 400 * 1) = 1.
    const float d = (c->pos() - c->focus()).length();
    const double half_angle = field_of_view() / 2.0 * 3.14159265358979323846 / 180.0;
    return static_cast<float>(client_height() / (2.0 * d * std::tan(half_angle)));
}

// Scales, puts the origin at the middle of the window and flips y, which grows downward there. In
// an 800 x 600 window at scale 0.1, the view point (100, 50) lands on (410, 295). In perspective
// the input is a place on the film, so the scale is pixels per film unit.
matrix model_view::window_matrix() const
{
    const float w = static_cast<float>(client_width()), h = static_cast<float>(client_height());
    float s = pixels_per_unit();
    if (divides_by_depth()) {
        float aspect = 0.0f;
        render_aspect(aspect);
        s = render_frame_fits_width() ? w / (film_height * aspect) : h / film_height;
    }
    matrix m;
    m(0, 0) = s;
    m(0, 3) = w / 2;
    m(1, 1) = -s;
    m(1, 3) = h / 2;
    return m;
}

// The right-hand matrix acts first: model to view or film coordinates, then to pixels.
matrix model_view::projection_view_matrix() const
{
    if (const model_view_camera* c = camera()) return window_matrix() * c->view_projection_matrix();
    return window_matrix() * view_matrix();
}

// Grows away from the viewer; the minus is there because the view looks along its own -z. In an
// axis view it can be negative for points that are still drawn, so project() tests the sign only
// in perspective.
float model_view::depth_of(const vector& p) const
{
    if (const model_view_camera* c = camera()) return c->depth_of(p);
    return -(view_matrix() * p).z;
}

bool model_view::project(const vector& p, screen_point& out) const
{
    // A perspective camera divides by the depth: a point behind the eye would come
    // out mirrored into the window.
    if (divides_by_depth() && !(depth_of(p) > 0.0f)) return false;
    const vector w = projection_view_matrix() * p;
    return to_screen_point(w.x, w.y, out);
}

// Maps window pixels onto the plane through q that is parallel to the window, as a pixel alone
// gives only a line of possible points.
matrix model_view::unprojection_matrix_at(const vector& q) const
{
    const matrix inverse_window = window_matrix().get_inverted();
    if (const model_view_camera* c = camera()) return c->inverse_view_projection_at(q) * inverse_window;
    matrix m = inverse_window;
    // Drops the incoming z and puts q's view depth in its place, so in axis views the z a caller
    // passes has no effect.
    m(2, 2) = 0.0f;
    m(2, 3) = (view_matrix() * q).z;
    return inverse_view_matrix() * m;
}

vector model_view::unproject(const screen_point& w, const vector& q) const
{
    const model_view_camera* c = camera();
    const float z = divides_by_depth() ? c->zoom() : depth_of(q);
    return unprojection_matrix_at(q) * vector(static_cast<float>(w.x), static_cast<float>(w.y), z);
}

// The model vector between two window positions, both taken at the depth of q. Snapping each end
// rather than the difference makes the result lead from one snapped position to another.
vector model_view::unprojected_between(const screen_point& from, const screen_point& to, const vector& q,
                                       bool snap) const
{
    const matrix m = unprojection_matrix_at(q);
    vector a = m * vector(static_cast<float>(from.x), static_cast<float>(from.y), 0.0f);
    vector b = m * vector(static_cast<float>(to.x), static_cast<float>(to.y), 0.0f);
    if (snap) {
        a = grid_snap::snap_to_grid(a);
        b = grid_snap::snap_to_grid(b);
    }
    return b - a;
}

vector model_view::drag_vector(const vector& q, bool snap) const
{
    return unprojected_between(tracker_.start, tracker_.current, q, snap);
}

// The part of the drag since the previous position. While the view and q stay the same and each
// step begins where the last ended, the steps add up to drag_vector(), snapped or not.
vector model_view::drag_step_vector(const vector& q, bool snap) const
{
    return unprojected_between(tracker_.previous, tracker_.current, q, snap);
}

screen_point model_view::snapped_cursor_position(const screen_point& w) const
{
    const model_view_camera* c = camera();
    const vector reference = c ? c->focus() : center();
    // Starts as the unsnapped position, which is what remains when project() turns down a snapped
    // point behind the eye.
    screen_point out = w;
    project(grid_snap::snap_to_grid(unproject(w, reference)), out);
    return out;
}

// In perspective a pixel is first turned into a film length and then widened by depth over zoom:
// at depth 1000 and zoom 50, a pixel covering 0.04 of the film spans 0.8 in the model. The scale
// must match the one in window_matrix(), and p should lie in front of the eye.
float model_view::pixels_to_world(float pixels, const vector& p) const
{
    if (!divides_by_depth()) return pixels / pixels_per_unit();
    const model_view_camera* c = camera();
    float aspect = 0.0f;
    render_aspect(aspect);
    const float d = c->depth_of(p), z = c->zoom();
    if (render_frame_fits_width()) return pixels * d / z * film_height * aspect / client_width();
    return pixels * d / z * film_height / client_height();
}

// The inverse of pixels_to_world() for the same p; a change to one formula needs the matching
// change in the other. In perspective it divides by the depth of p, which must not be 0.
float model_view::world_to_pixels(float length, const vector& p) const
{
    if (!divides_by_depth()) return length * pixels_per_unit();
    const model_view_camera* c = camera();
    float aspect = 0.0f;
    render_aspect(aspect);
    const float d = c->depth_of(p), z = c->zoom();
    if (render_frame_fits_width()) return length * z / d * client_width() / (film_height * aspect);
    return length * z / d * client_height() / film_height;
}

// Writes depth only on a hit, and depth may be null; the caller can compare the depths of several
// hits to find the nearest.
bool model_view::hit_test_point(const screen_point& q, int range, const vector& p, float* depth) const
{
    const float d = depth_of(p);
    screen_point w;
    if (!is_visible_depth(d) || !project(p, w)) return false;
    if (!is_within_distance_2d(w, q, effective_range(range))) return false;
    if (depth) *depth = d;
    return true;
}

// Both ends must be at a visible depth and project into the window's coordinates; a segment with
// only one such end is not hit, as it is not clipped.
bool model_view::hit_test_segment(const screen_point& q, int range, const vector& a, const vector& b,
                                  float* depth) const
{
    const float da = depth_of(a), db = depth_of(b);
    screen_point wa, wb;
    if (!is_visible_depth(da) || !is_visible_depth(db) || !project(a, wa) || !project(b, wb)) return false;
    float t = 0.0f;
    if (!is_near_segment_2d(wa, wb, q, effective_range(range), &t)) return false;
    // Mixes the end depths by the place of the hit along the segment: depths 100 and 200 with t =
    // 0.25 give 125.
    if (depth) *depth = (1.0f - t) * da + t * db;
    return true;
}

bool model_view::hit_test_triangle(const screen_point& q, const vector& a, const vector& b, const vector& c,
                                   float* depth) const
{
    const float da = depth_of(a), db = depth_of(b), dc = depth_of(c);
    screen_point wa, wb, wc;
    if (!is_visible_depth(da) || !is_visible_depth(db) || !is_visible_depth(dc)) return false;
    if (!project(a, wa) || !project(b, wb) || !project(c, wc)) return false;
    float u = 0.0f, v = 0.0f;
    if (!is_in_triangle_2d(wa, wb, wc, q, &u, &v)) return false;
    // u weighs b, v weighs c and a gets the rest: depths 100, 200 and 300 with u = 0.25 and v =
    // 0.5 give 25 + 50 + 150 = 225.
    if (depth) *depth = da * (1.0f - u - v) + db * u + dc * v;
    return true;
}

// With a camera only that camera's focus is set, and without a history_suspend_scope, unlike in
// the navigation methods; otherwise the shared center moves, and with it the other axis views.
void model_view::center_on_selection()
{
    const vector c = selection_center();
    if (model_view_camera* cam = camera())
        cam->set_focus(c);
    else
        set_center(c);
}

} // namespace pelarn
