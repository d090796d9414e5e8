/*
 * Implements a rectangular light for the editing view and for the renderer. Position, direction,
 * roll and size give four corners, which are drawn as an outline and cut into two triangles for
 * sampling. The view itself gets only a point or spot light at the centre. For rendering, prepare
 * must run first, since prepare_emission, sampling and emitted_power read the values it stores;
 * prepare_emission must then run before emit_photon.
 */
#include "models/plane_light.h"

#include <algorithm>
#include <cmath>

#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "models/element_points.h"
#include "models/light_drawing.h"
#include "models/light_math.h"
#include "models/model_icon.h"
#include "rendering/ray_hit.h"

namespace pelarn {

PELARN_REGISTER_TYPE(plane_light)

namespace {

constexpr float two_pi = 2.0f * light_pi;
constexpr float both_sides_cutoff = 180.0f;
// Just below the 90 degrees OpenGL refuses: the view light shines into the front
// half space.
constexpr float one_side_cutoff = 89.0f;

} // namespace

plane_light::plane_light()
{
    connect_property_changed(this, &plane_light::on_property_changed);
}

plane_light::plane_light(const plane_light& other)
    : light_base(other), width_(other.width_), height_(other.height_), roll_(other.roll_),
      sampling_count_(other.sampling_count_), both_side_(other.both_side_)
{
    // The handler is bound to one object, so the copy connects its own. The cached render values
    // are not copied; prepare fills them.
    connect_property_changed(this, &plane_light::on_property_changed);
}

model* plane_light::clone() const
{
    return new plane_light(*this);
}

void plane_light::set_width(const float& value)
{
    set_property(this, width_, value, "width", &plane_light::width, &plane_light::set_width,
                 &value_rules::non_negative);
}

void plane_light::set_height(const float& value)
{
    set_property(this, height_, value, "height", &plane_light::height, &plane_light::set_height,
                 &value_rules::non_negative);
}

void plane_light::set_roll(const float& degrees)
{
    set_property(this, roll_, degrees, "roll", &plane_light::roll, &plane_light::set_roll);
}

void plane_light::set_sampling_count(const int& count)
{
    set_property(this, sampling_count_, count, "sampling_count", &plane_light::sampling_count,
                 &plane_light::set_sampling_count, &value_rules::clamped<1, max_sampling_count>);
}

void plane_light::set_both_side(const bool& value)
{
    set_property(this, both_side_, value, "both_side", &plane_light::both_side, &plane_light::set_both_side);
}

void plane_light::on_property_changed(property_event_args e)
{
    // The radii and the up vector follow the position, focus and matrix, so their change events
    // are raised from here.
    if (e.matches("pos_local") || e.matches("focus_local") || e.matches("transform_matrix")) {
        raise_property_changed("radius_local", radius_local());
        raise_property_changed("radius", radius());
        raise_property_changed("up_dir", up_dir());
    }
}

vector plane_light::up_dir() const
{
    // The direction is split into its angle from +y and its heading about y. Straight up or down
    // still gives a defined result, because atan2(0, 0) is 0.
    const vector d = dir();
    // Clamped: a normalised y rounded past ±1 would make the angle undefined.
    const float theta = std::acos(std::clamp(d.y, -1.0f, 1.0f));
    const float phi = std::atan2(d.x, d.z);
    const float ct = std::cos(theta), st = std::sin(theta);
    const float cp = std::cos(phi), sp = std::sin(phi);
    // Unit vector perpendicular to the direction, leaning towards +y; k is the direction rebuilt
    // from the two angles. For direction (0, 0, 1) v is (0, 1, 0), and a roll of 90 turns it to
    // (-1, 0, 0).
    const vector v(-ct * sp, st, -ct * cp);
    const vector k(st * sp, ct, st * cp);
    const float rho = roll_ * light_pi / 180.0f;
    const float cr = std::cos(rho), sr = std::sin(rho);
    // v turned about k by the roll (Rodrigues).
    return v * cr + cross_product(k, v) * sr + k * (dot_product(k, v) * (1.0f - cr));
}

std::array<vector, 4> plane_light::corners() const
{
    const vector p = pos();
    const vector u = up_dir();
    const vector s = cross_product(u, dir()).get_normalized();
    const vector w = s * (width_ * 0.5f);
    const vector h = u * (height_ * 0.5f);
    // The corners run round the edge, which both the line loop and the triangles in prepare rely
    // on. Width 4 and height 2, facing +z with no roll, give offsets (-2, -1), (2, -1), (2, 1),
    // (-2, 1).
    return {p - w - h, p + w - h, p + w + h, p - w + h};
}

void plane_light::serialize(document_serializer& s)
{
    // The same value rules as in the setters, so loaded values keep the same limits.
    s.property("width", width_, width_, &value_rules::non_negative);
    s.property("height", height_, height_, &value_rules::non_negative);
    s.property("roll", roll_, roll_);
    s.property("sampling_count", sampling_count_, sampling_count_, &value_rules::clamped<1, max_sampling_count>);
    s.property("both_side", both_side_, both_side_);
    light_base::serialize(s);
}

void plane_light::draw(model_view_drawing& d)
{
    d.set_matrix(matrix());
    d.enable_depth_test(false);
    d.set_point_size(element_point_size);
    d.set_layer(model_view_drawing::line_layer);
    d.set_drawn_element(this, position_element);
    d.set_color(pos_color());
    d.begin(model_view_drawing::line_loop);
    for (const vector& c : corners())
        d.vertex(c);
    d.end();
    draw_light(d, model_view_drawing::point_layer);
}

wxImage plane_light::icon() const
{
    static const wxImage image = load_model_icon("plane_light.png");
    return image;
}

void plane_light::setup_light(model_view_light_setting& setting)
{
    // A false return leaves the remaining fields of the setting as they were.
    if (!setup_light_colors(setting)) return;
    setting.set_directional(false);
    setting.set_pos(pos());
    setting.set_range(radius());
    setting.set_spot_cutoff(both_side_ ? both_sides_cutoff : one_side_cutoff);
    setting.set_spot_direction(dir());
}

void plane_light::prepare(rendering_scene&)
{
    render_dir_ = dir();
    // A zero or non-finite direction gives no usable plane to span the rectangle in.
    degenerate_ = !value_rules::is_finite(render_dir_) || render_dir_.length2() == 0.0f;
    if (degenerate_) {
        // Every number below would be NaN; NaN light would blacken every pixel.
        corners_.fill(pos());
        edges_ = {};
        render_dir_ = vector(0.0f, 0.0f, 1.0f);
        sampling_area_ = 1.0f;
        first_triangle_share_ = 0.5f;
        radius_sq_ = 0.0f;
        area_pdf_ = 1.0f;
        return;
    }
    corners_ = corners();
    const vector& c0 = corners_[0];
    // Two edge pairs from corner 0, one for each triangle on either side of the diagonal to corner
    // 2. For a 4 by 2 rectangle each triangle has area 4, so the share is 0.5 and the area pdf
    // 1/8.
    edges_ = {corners_[1] - c0, corners_[2] - c0, corners_[2] - c0, corners_[3] - c0};
    const float first_area = 0.5f * cross_product(edges_[0], edges_[1]).length();
    const float second_area = 0.5f * cross_product(edges_[2], edges_[3]).length();
    const float total_area = first_area + second_area;
    // A rectangle without area (a width or height of 0) would divide the samples by
    // zero. The samples' weights cancel against their pdf, so the light's strength
    // does not depend on the area: weighing by 1 instead lets a collapsed rectangle
    // shine as the limit of a shrinking one, from its segment or point.
    const bool has_area = total_area > 0.0f;
    sampling_area_ = has_area ? total_area : 1.0f;
    first_triangle_share_ = has_area ? first_area / total_area : 0.5f;
    const float r = radius();
    radius_sq_ = r * r;
    area_pdf_ = 1.0f / sampling_area_;
}

vector plane_light::sample_point(rendering_scene& scene) const
{
    const float u = scene.uniform();
    float s = 0.0f;
    float t = 0.0f;
    scene.next_halton_2d(s, t);
    // Choosing the triangle by its share of the area keeps the density even over the whole
    // rectangle.
    const bool first = first_triangle_share_ > u;
    const vector& q = first ? edges_[0] : edges_[2];
    const vector& p = first ? edges_[1] : edges_[3];
    // The root evens out the density; using s directly would crowd points towards c0 + q. With s =
    // 0.25 and t = 0.5 the point is c0 + 0.5 q + 0.25 p.
    const float root_s = std::sqrt(s);
    // Uniform over the triangle (c0 + q, c0, c0 + p).
    return corners_[0] + q * (1.0f - root_s) + p * (root_s * t);
}

color_t<float> plane_light::illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const
{
    const vector& x = hit.point;
    if (degenerate_) {
        direction = hit.normal;
        pdf = area_pdf_;
        // Direction and pdf are filled even though no light arrives, so the caller never reads
        // unset values.
        return color_t<float>::black();
    }
    const vector y = sample_point(scene);
    const vector d = y - x;
    const float dist2 = d.length2();
    // Points from the hit to the light, so a hit in front of the rectangle has a negative dot
    // product with render_dir_ in the test below.
    direction = d / std::sqrt(dist2);
    pdf = area_pdf_;
    // No cosine at the light: each sample point shines like a point light into the
    // half space in front of the rectangle.
    if (!both_side_ && dot_product(render_dir_, direction) >= 0.0f) return color_t<float>::black();
    // Inverse square falloff measured against the radius: the factor is 1 at that distance and
    // 0.25 at twice it.
    const float k = (radius_sq_ / dist2) * (intensity() * light_pi);
    // Divided by the area here, while pdf is 1 / area: dividing the result by pdf cancels the
    // area.
    return shadowed(color() * k / sampling_area_, scene, hit, direction, &y);
}

void plane_light::prepare_emission(rendering_scene&)
{
    const float q = intensity() * light_pi;
    photon_power_ = (color() * q) * radius_sq_ / sampling_area_;
    // Uniform density over the area times the half sphere's solid angle; lighting both sides
    // doubles the solid angle and halves the density. Area 8 gives about 0.0199, or 0.00995 for
    // both sides.
    photon_pdf_ = 1.0f / (sampling_area_ * two_pi);
    if (both_side_) photon_pdf_ *= 0.5f;
}

float plane_light::emitted_power() const
{
    if (degenerate_) return 0.0f;
    // The area cancels out, leaving 2 pi² times intensity, luminance and the squared radius, so
    // resizing the rectangle alone does not change the power.
    const float power =
        sampling_area_ * (light_pi * intensity() * light_luminance(color()) / sampling_area_ * radius_sq_) * two_pi;
    return both_side_ ? 2.0f * power : power;
}

void plane_light::emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                              float& pdf) const
{
    position = sample_point(scene);
    // A null axis asks for the full sphere, which must agree with the halved photon_pdf_ for
    // lights with both sides.
    direction = uniform_sphere_direction(scene, both_side_ ? nullptr : &render_dir_);
    // Position and direction are drawn uniformly, so one power and one pdf serve each photon.
    power = photon_power_;
    pdf = photon_pdf_;
}

} // namespace pelarn
