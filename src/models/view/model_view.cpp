#include "models/view/model_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/geometry.h"
#include "models/default_model_view_camera.h"
#include "models/model_view_camera.h"
#include "models/model_view_camera_impl.h"
#include "rendering/renderer_image_size.h"
#include "util/error.h"

namespace pelarn {

namespace {

struct model_view_class_settings {
    vector center;
    float mm_per_pixel = 10.0f;
    model_view_camera* camera_view_camera = nullptr;
    bool smooth_mode = true;
    bool hide_back = true;
    bool texture_shown = false;
};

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
    if (member == value) return;
    const T old = member;
    member = value;
    model_view::class_property_changed(property_event_args(0, name, old, value));
}

} // namespace

property_signal model_view::class_property_changed;

model_view::model_view() : own_camera_(new model_view_camera_impl())
{
    own_camera_->reset();
}

model_view::~model_view() = default;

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
    property_changed(property_event_args(this, "face_rendered", !value, value));
}

void model_view::set_wire_shown(const bool& value)
{
    if (wire_shown_ == value) return;
    wire_shown_ = value;
    property_changed(property_event_args(this, "wire_shown", !value, value));
}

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
    const float clamped = std::clamp(value, min_mm_per_pixel, max_mm_per_pixel);
    model_view_set_class_value(model_view_settings().mm_per_pixel, clamped, "mm_per_pixel");
}

model_view_camera* model_view::camera_view_camera()
{
    model_view_camera* c = model_view_settings().camera_view_camera;
    return c ? c : default_model_view_camera::instance();
}

void model_view::set_camera_view_camera(model_view_camera* const& camera)
{
    model_view_set_class_value(model_view_settings().camera_view_camera, camera, "camera_view_camera");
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

// --- projection ---

bool model_view::is_perspective() const
{
    return type_ == model_view_type::perspective || type_ == model_view_type::camera;
}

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

float model_view::near_limit() const
{
    const model_view_camera* c = camera();
    return c ? c->zoom() : orthographic_near_limit;
}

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
    m.look_at(c - view_direction(), c, view_up());
    return m;
}

matrix model_view::inverse_view_matrix() const
{
    if (const model_view_camera* c = camera()) return c->inverse_view_matrix();
    return view_matrix().get_inverted();
}

bool model_view::render_aspect(float& aspect)
{
    const int w = renderer_image_size::width(), h = renderer_image_size::height();
    if (w <= 0 || h <= 0) return false;
    aspect = static_cast<float>(w) / static_cast<float>(h);
    return true;
}

bool model_view::render_frame_fits_width() const
{
    const int iw = renderer_image_size::width(), ih = renderer_image_size::height();
    if (iw == 0 || ih == 0) return true;
    return static_cast<double>(client_height()) / ih > static_cast<double>(client_width()) / iw;
}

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

float model_view::pixels_per_unit() const
{
    const model_view_camera* c = camera();
    if (!c) return 1.0f / mm_per_pixel();
    if (!c->orthogonal()) return 0.0f;
    const float d = (c->pos() - c->focus()).length();
    const double half_angle = field_of_view() / 2.0 * 3.14159265358979323846 / 180.0;
    return static_cast<float>(client_height() / (2.0 * d * std::tan(half_angle)));
}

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

matrix model_view::projection_view_matrix() const
{
    if (const model_view_camera* c = camera()) return window_matrix() * c->view_projection_matrix();
    return window_matrix() * view_matrix();
}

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

bool model_view::hit_test_point(const screen_point& q, int range, const vector& p, float* depth) const
{
    const float d = depth_of(p);
    screen_point w;
    if (!is_visible_depth(d) || !project(p, w)) return false;
    if (!is_within_distance_2d(w, q, effective_range(range))) return false;
    if (depth) *depth = d;
    return true;
}

bool model_view::hit_test_segment(const screen_point& q, int range, const vector& a, const vector& b,
                                  float* depth) const
{
    const float da = depth_of(a), db = depth_of(b);
    screen_point wa, wb;
    if (!is_visible_depth(da) || !is_visible_depth(db) || !project(a, wa) || !project(b, wb)) return false;
    float t = 0.0f;
    if (!is_near_segment_2d(wa, wb, q, effective_range(range), &t)) return false;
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
    if (depth) *depth = da * (1.0f - u - v) + db * u + dc * v;
    return true;
}

} // namespace pelarn
