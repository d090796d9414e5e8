/*
 * Stores a viewpoint as local properties and keeps beside them a camera_state from which the view
 * matrices are worked out. Setters change a property; on_property_changed then copies it into the
 * state and announces the global values that depend on it. Steering takes a copy of the state with
 * global points, lets camera_state turn or move it, and writes the points back through the
 * setters. The renderer has to call update() before it asks for rays, since those read a cache.
 * Drawing and picking both use frustum(), so what is seen is what picks.
 */
#include "models/camera.h"

#include <cmath>

#include <wx/image.h>

#include "core/angle.h"
#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "models/camera_frustum.h"
#include "models/camera_zoom.h"
#include "models/element_points.h"
#include "models/model_drawing_colors.h"
#include "models/model_edit_mode.h"
#include "models/model_icon.h"
#include "models/model_view_services.h"
#include "models/position_focus_elements.h"
#include "rendering/renderer_image_size.h"

namespace pelarn {

PELARN_REGISTER_TYPE(camera)

namespace {

// The layer a hit reports is the point layer: a camera's elements are its points,
// although it draws them as lines.
constexpr int hit_layer = model_view_drawing::point_layer;

// One constant object serves all cameras and holds nothing about any of them, which is why each
// call passes the camera and why the start points of a move are members of the camera.
constexpr position_focus_elements<camera> points("not an element id of this camera");

} // namespace

camera::camera()
    : pos_local_(camera_state().pos), focus_local_(camera_state().focus), zoom_(camera_state().zoom),
      roll_(camera_state().roll)
{
    connect_own_handler();
}

// state_ is copied along with the properties because filling the members raises no change, so the
// handler that would bring it into line does not run.
camera::camera(const camera& other)
    : model(other), model_view_camera(other), rendering_camera(other), element_movable(other),
      pos_local_(other.pos_local_), focus_local_(other.focus_local_), zoom_(other.zoom_), roll_(other.roll_),
      orthogonal_(other.orthogonal_), pos_select_(other.pos_select_), focus_select_(other.focus_select_),
      state_(other.state_)
{
    connect_own_handler();
}

void camera::connect_own_handler()
{
    // After the model's own forwarding listener: the class-wide signal hears a change
    // before the derived global values are fired.
    connect_property_changed(this, &camera::on_property_changed);
}

model* camera::clone() const
{
    return new camera(*this);
}

// --- stored properties ---

void camera::set_pos_local(const vector& p)
{
    set_property(this, pos_local_, p, "pos_local", &camera::pos_local, &camera::set_pos_local);
}

void camera::set_focus_local(const vector& p)
{
    set_property(this, focus_local_, p, "focus_local", &camera::focus_local, &camera::set_focus_local);
}

void camera::set_zoom(const float& zoom)
{
    const float bounded = bounded_camera_zoom(zoom, zoom_);
    set_property(this, zoom_, bounded, "zoom", &camera::zoom, &camera::set_zoom);
}

void camera::set_roll(const float& roll)
{
    set_property(this, roll_, roll, "roll", &camera::roll, &camera::set_roll);
}

void camera::set_orthogonal(const bool& orthogonal)
{
    if (orthogonal_ == orthogonal) return;
    orthogonal_ = orthogonal;
    raise_property_changed("orthogonal", !orthogonal, orthogonal);
}

void camera::set_pos_select(const bool& value)
{
    set_selection_flag(*this, pos_select_, value, "pos_select");
}

void camera::set_focus_select(const bool& value)
{
    set_selection_flag(*this, focus_select_, value, "focus_select");
}

void camera::on_property_changed(property_event_args e)
{
    const bool pos_changed = e.matches("pos_local");
    const bool focus_changed = e.matches("focus_local");
    const bool matrix_changed = e.matches("transform_matrix");
    // The state is brought up to date before anything is raised, because a listener may ask for
    // the view matrix at once and would otherwise get the one from before the change.
    if (pos_changed && state_.pos != pos_local_) state_.pos = pos_local_;
    if (focus_changed && state_.focus != focus_local_) state_.focus = focus_local_;
    if (e.matches("zoom") && state_.zoom != zoom_) state_.zoom = zoom_;
    if (e.matches("roll") && state_.roll != roll_) state_.roll = roll_;
    if (e.matches("orthogonal") && state_.orthogonal != orthogonal_) state_.orthogonal = orthogonal_;

    if (pos_changed || matrix_changed) raise_property_changed("pos", pos());
    if (focus_changed || matrix_changed) raise_property_changed("focus", focus());
    // Yaw and pitch come from the two points alone, so a change of zoom, roll or projection ends
    // here.
    if (!pos_changed && !focus_changed && !matrix_changed) return;
    raise_property_changed("yaw", yaw());
    raise_property_changed("pitch", pitch());
}

// --- global values ---

vector camera::pos() const
{
    return globalization_matrix() * pos_local_;
}

void camera::set_pos(const vector& p)
{
    set_pos_local(localization_matrix() * p);
}

vector camera::focus() const
{
    return globalization_matrix() * focus_local_;
}

void camera::set_focus(const vector& p)
{
    set_focus_local(localization_matrix() * p);
}

vector camera::eye_dir_local() const
{
    return state_.direction();
}

vector camera::up_dir_local() const
{
    return state_.up();
}

vector camera::eye_dir() const
{
    // linear_transform leaves out the shift, which a direction must not take on, and normalising
    // undoes any scaling: under a matrix that doubles sizes the unit direction would come out 2
    // long.
    return globalization_matrix().linear_transform(state_.direction()).get_normalized();
}

camera_state camera::global_state() const
{
    camera_state s = state_;
    s.pos = pos();
    s.focus = focus();
    return s;
}

vector camera::up_dir() const
{
    return global_state().up();
}

vector camera::right_dir() const
{
    return global_state().right();
}

float camera::yaw() const
{
    const vector d = pos() - focus();
    return to_degrees(std::atan2(d.x, d.z));
}

float camera::pitch() const
{
    const vector d = pos() - focus();
    return to_degrees(std::atan2(d.y, d.length_zx()));
}

void camera::set_yaw(const float& degrees)
{
    const vector f = focus();
    const vector d = pos() - f;
    // Height and horizontal distance are kept, so the pitch stays. With the focus at the origin,
    // (0, 3, 4) turned to yaw 90 has h = 4 and becomes (4, 3, 0). Straight above the focus h is 0
    // and the camera does not move.
    const float h = d.length_zx();
    const float r = to_radians(degrees);
    set_pos(f + vector(h * std::sin(r), d.y, h * std::cos(r)));
}

void camera::set_pitch(const float& degrees)
{
    const vector f = focus();
    const vector d = pos() - f;
    // Distance and yaw are kept. From (0, 0, 5) about the origin a pitch of 30 gives (0, 2.5,
    // 4.33). The angle is taken as given: 120 carries the camera over the top to (0, 4.33, -2.5),
    // which reads back as pitch 60 and yaw 180.
    const float l = d.length();
    const float y = std::atan2(d.x, d.z);
    const float q = to_radians(degrees);
    set_pos(f + vector(l * std::cos(q) * std::sin(y), l * std::sin(q), l * std::cos(q) * std::cos(y)));
}

// --- model_view_camera ---

matrix camera::view_matrix() const
{
    return state_.view_matrix() * localization_matrix();
}

matrix camera::inverse_view_matrix() const
{
    return globalization_matrix() * state_.inverse_view_matrix();
}

matrix camera::view_projection_matrix() const
{
    return state_.projection_matrix() * view_matrix();
}

matrix camera::inverse_view_projection_at(const vector& point) const
{
    return inverse_view_matrix() * state_.projection_matrix_at(localization_matrix() * point);
}

float camera::depth_of(const vector& point) const
{
    // The view looks down negative z, so a point 10 in front has z = -10 and a depth of 10; a
    // point behind the camera has a negative depth.
    return -(view_matrix() * point).z;
}

bool camera::turn_camera(float vertical, float horizontal)
{
    camera_state s = global_state();
    const bool unclamped = s.turn_camera(vertical, horizontal);
    set_pos(s.pos);
    set_focus(s.focus);
    return unclamped;
}

bool camera::turn_focus(float vertical, float horizontal)
{
    camera_state s = global_state();
    const bool unclamped = s.turn_focus(vertical, horizontal);
    set_pos(s.pos);
    set_focus(s.focus);
    return unclamped;
}

void camera::move_forward(float distance)
{
    camera_state s = global_state();
    s.move_forward(distance);
    set_pos(s.pos);
    set_focus(s.focus);
}

// --- rendering_camera ---

void camera::update()
{
    // These values hold for the matrix and points of this moment, while zoom_ and orthogonal_ are
    // read anew for each ray, so the camera must stay unchanged until the rays are done.
    render_matrix_ = inverse_view_matrix();
    render_distance_ = (focus() - pos()).length();
    render_pos_ = pos();
    render_up_ = up_dir();
    render_right_ = right_dir();
}

vector camera::ray_origin(float x, float y) const
{
    if (!orthogonal_) return render_pos_;
    // The orthogonal film shows at every depth what the perspective film shows at the
    // focus distance.
    const float scale = render_distance_ / zoom_;
    // With a focus 100 away and a zoom of 50 the scale is 2, so film x = 12 starts 24 to the
    // right. A perspective ray through the same film point is also 24 off the axis at depth 100.
    return render_pos_ + render_right_ * (x * scale) + render_up_ * (y * scale);
}

vector camera::ray_direction(float x, float y) const
{
    // The film stands zoom_ in front of the eye, so x = 0, y = 12 at zoom 12 looks up 45 degrees.
    // Orthogonal rays share one direction and differ in their origin.
    const vector d = orthogonal_ ? vector(0.0f, 0.0f, -1.0f) : vector(x, y, -zoom_);
    return render_matrix_.linear_transform(d).get_normalized();
}

// --- model slots ---

void camera::serialize(document_serializer& s)
{
    // Position and focus are written as local values. By the time a loaded zoom is bounded it has
    // overwritten zoom_, so the default zoom is passed as the second value, where set_zoom passes
    // the present one.
    s.property("pos", pos_local_, pos_local_);
    s.property("focus", focus_local_, focus_local_);
    s.property("zoom", zoom_, zoom_);
    s.property("roll", roll_, roll_);
    s.property("orthogonal", orthogonal_, orthogonal_);
    // A file may hold a zoom no setter would store.
    if (s.is_deserializing()) zoom_ = bounded_camera_zoom(zoom_, camera_state().zoom);
    model::serialize(s);
}

void camera::reset_matrix()
{
    points.reset_matrix(*this, "camera::reset_matrix");
}

camera_frustum camera::frustum() const
{
    const vector p = pos();
    return camera_frustum::make(p, eye_dir(), roll_, (focus() - p).length(), zoom_, renderer_image_size::width(),
                                renderer_image_size::height());
}

void camera::draw(model_view_drawing& d)
{
    d.set_point_size(element_point_size);
    d.set_layer(model_view_drawing::line_layer);
    const bool element_mode = model_edit_mode::current() != model_edit_mode::models;
    const color_t<float> pos_color = model_drawing_color(*this, pos_select_);
    const color_t<float> focus_color = model_drawing_color(*this, focus_select_);
    const camera_frustum f = frustum();

    // The two groups of segments are drawn as separate batches, since each has its own element and
    // colour. Point 0 of the figure is the position, point 5 the focus.
    d.set_drawn_element(this, position_element);
    d.set_color(pos_color);
    if (element_mode) draw_element_point(d, f.points[0]);
    d.begin(model_view_drawing::lines);
    for (const auto& s : camera_frustum::position_segments) {
        d.vertex(f.points[s[0]]);
        d.vertex(f.points[s[1]]);
    }
    d.end();

    d.set_drawn_element(this, focus_element);
    d.set_color(focus_color);
    d.begin(model_view_drawing::lines);
    for (const auto& s : camera_frustum::focus_segments) {
        d.vertex(f.points[s[0]]);
        d.vertex(f.points[s[1]]);
    }
    d.end();
    if (element_mode) draw_element_point(d, f.points[5]);
}

bool camera::hit_test(const screen_point& point, int range, int, model_view& view, int* element_id, int* layer,
                      float* depth)
{
    const camera_frustum f = frustum();
    // The first segment that passes near the point wins, not the nearest one.
    float hit_depth = 0.0f;
    // Where both groups run close together on the screen the position is picked, as its segments
    // are tried before those of the focus.
    for (const auto& s : camera_frustum::position_segments) {
        if (model_view_services::hit_test_segment(view, point, range, f.points[s[0]], f.points[s[1]], &hit_depth))
            return report_element_hit(position_element, hit_layer, hit_depth, element_id, layer, depth);
    }
    for (const auto& s : camera_frustum::focus_segments) {
        if (model_view_services::hit_test_segment(view, point, range, f.points[s[0]], f.points[s[1]], &hit_depth))
            return report_element_hit(focus_element, hit_layer, hit_depth, element_id, layer, depth);
    }
    return false;
}

void camera::select_element(int element_id, bool value)
{
    points.select_element(*this, element_id, value);
}

bool camera::is_element_selected(int element_id) const
{
    return points.is_element_selected(*this, element_id);
}

void camera::select_all_elements(bool value, int element_kinds)
{
    points.select_all_elements(*this, value, element_kinds);
}

void camera::select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                       int element_kinds)
{
    points.select_elements_in_region(*this, region, view, value, element_kinds);
}

void camera::invert_element_selection(int element_kinds)
{
    points.invert_element_selection(*this, element_kinds);
}

vector camera::element_position(int element_id) const
{
    return points.element_position(*this, element_id);
}

vector camera::selection_center(bool elements, int* count) const
{
    return points.selection_center(*this, elements, count);
}

pelarn::bounding_box camera::bounding_box() const
{
    return points.bounding_box(*this);
}

vector camera::selection_normal(int* count) const
{
    if (count) *count = 0;
    return vector();
}

wxImage camera::icon() const
{
    static const wxImage image = load_model_icon("camera.png");
    return image;
}

// --- element_movable ---

void camera::begin_move()
{
    // Has to run before move_elements, which works from the start points kept here; these are not
    // copied with a camera, so a copy needs its own begin_move.
    points.begin_move(*this, move_start_pos_, move_start_focus_);
}

void camera::move_elements(mover& m, bool selected_only)
{
    points.move_elements(*this, m, selected_only, move_start_pos_, move_start_focus_);
}

} // namespace pelarn
