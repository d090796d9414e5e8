/*
 * Lights a scene from a single point, either all round or through a cone with an optional soft
 * rim, and draws the light's figure in the editor. For rendering, prepare first freezes position,
 * direction and squared radius, and illuminate then reads them for direct light. Photons need
 * prepare, then prepare_emission, then emit_photon, since each step uses fields set by the one
 * before. Direct light, photon power and total power share the same strength formula and the same
 * spot falloff, so a change to one must be carried into the others.
 */
#include "models/point_light.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "models/light_drawing.h"
#include "models/light_math.h"
#include "models/model_icon.h"
#include "rendering/ray_hit.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(point_light)

namespace {

// OpenGL refuses spot cutoffs of 90 degrees and more other than 180.
constexpr float max_gl_spot_cutoff = 89.999f;
// The cutoff value with which OpenGL lights in all directions instead of a cone.
constexpr float no_spot_cutoff = 180.0f;
constexpr float degrees_per_radian = 180.0f / light_pi;

} // namespace

point_light::point_light()
{
    connect_property_changed(this, &point_light::on_property_changed);
}

point_light::point_light(const point_light& other)
    : light_base(other), is_spot_light_(other.is_spot_light_), spot_angle_(other.spot_angle_),
      spot_softness_(other.spot_softness_)
{
    // A copy constructor does not run the default one, so the copy has to connect its own
    // listener.
    connect_property_changed(this, &point_light::on_property_changed);
}

model* point_light::clone() const
{
    return new point_light(*this);
}

void point_light::set_is_spot_light(const bool& value)
{
    set_property(this, is_spot_light_, value, "is_spot_light", &point_light::is_spot_light,
                 &point_light::set_is_spot_light);
}

void point_light::set_spot_angle(const float& degrees)
{
    set_property(this, spot_angle_, degrees, "spot_angle", &point_light::spot_angle, &point_light::set_spot_angle);
}

void point_light::set_spot_softness(const float& value)
{
    set_property(this, spot_softness_, value, "spot_softness", &point_light::spot_softness,
                 &point_light::set_spot_softness);
}

// The radius is derived from position and focus and not stored, so whatever moves either of them
// must announce both forms of it as well.
void point_light::on_property_changed(property_event_args e)
{
    if (e.matches("pos_local") || e.matches("focus_local") || e.matches("transform_matrix")) {
        raise_property_changed("radius_local", radius_local());
        raise_property_changed("radius", radius());
    }
}

void point_light::serialize(document_serializer& s)
{
    s.property("is_spot_light", is_spot_light_, is_spot_light_);
    s.property("spot_angle", spot_angle_, spot_angle_);
    s.property("spot_softness", spot_softness_, spot_softness_);
    light_base::serialize(s);
}

void point_light::draw(model_view_drawing& d)
{
    draw_light(d, model_view_drawing::line_layer);
    const float r = radius();
    const vector direction = dir();
    // Without a direction (the focus on the position) the figure has no size either:
    // it is left out rather than drawn from undefined points.
    if (direction == vector()) return;
    if (!is_spot_light_) {
        const matrix sphere = matrix().equally_scale(r).transform_of(vector::y_dir(), direction).translate(pos());
        draw_light_bulb(d, sphere, light_figure_divisions);
        return;
    }
    // Half the opening angle, in radians: 90 degrees gives about 0.785.
    const float h = spot_angle_ / degrees_per_radian * 0.5f;
    // Shifts the unit figure one step down the y axis, sizes it, then turns -y onto the light's
    // direction. The plane y = 0 lands r·cos h in front of the light and its unit circle gets the
    // radius r·sin h, so the rim lies exactly r from the position. With r = 10 and a 90 degree
    // spot both are about 7.07.
    const matrix cone = matrix()
                            .translate(-vector::y_dir())
                            .scale(vector::x_dir(), r * std::sin(h))
                            .scale(vector::y_dir(), r * std::cos(h))
                            .scale(vector::z_dir(), r * std::sin(h))
                            .transform_of(-vector::y_dir(), direction)
                            .translate(pos());
    draw_circle(d, cone, light_figure_divisions);
}

wxImage point_light::icon() const
{
    static const wxImage image = load_model_icon("point_light.png");
    return image;
}

void point_light::setup_light(model_view_light_setting& setting)
{
    if (!setup_light_colors(setting)) return;
    setting.set_directional(false);
    setting.set_pos(pos());
    setting.set_range(radius());
    if (is_spot_light_) {
        // The cutoff is measured from the axis, hence half the opening angle.
        setting.set_spot_cutoff(std::min(spot_angle_ * 0.5f, max_gl_spot_cutoff));
        setting.set_spot_direction(dir());
    } else {
        setting.set_spot_cutoff(no_spot_cutoff);
    }
}

int point_light::sampling_count() const
{
    PELARN_THROW(std::logic_error, "this is a delta light");
}

void point_light::prepare(rendering_scene&)
{
    render_pos_ = pos();
    render_dir_ = dir();
    const float r = radius();
    radius_sq_ = r * r;
}

color_t<float> point_light::illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const
{
    // A point is reached by one direction only, so there is no density to report and the pdf stays
    // 0.
    pdf = 0.0f;
    const vector& x = hit.point;
    const vector d = render_pos_ - x;
    const float dist2 = d.length2();
    direction = d / std::sqrt(dist2);
    // Inverse square falloff scaled to the radius: at the radius the ratio is 1, at twice the
    // radius 1/4.
    color_t<float> l = color() * ((radius_sq_ / dist2) * (intensity() * light_pi));
    if (is_spot_light_) {
        // Clamped: a cosine rounded past ±1 would make the angle undefined.
        const float c = std::clamp(dot_product(direction, render_dir_), -1.0f, 1.0f);
        // The direction runs from the surface to the light, against the spot's axis, so the cosine
        // is negated: a point on the axis has c = -1 and angle 0.
        const float f = spot_factor(std::acos(-c) * degrees_per_radian);
        // Outside the cone the shadow test is skipped.
        if (f == 0.0f) return color_t<float>::black();
        l = l * f;
    }
    return shadowed(l, scene, hit, direction, &render_pos_);
}

// The spot's attenuation at angle a (degrees) from its axis: 1 inside the hard
// core, ramping down to 0 at the half angle h over the soft rim.
float point_light::spot_factor(float a) const
{
    const float h = spot_angle_ * 0.5f;
    if (a > h) return 0.0f;
    // Handled apart because a hard edge would divide by zero below.
    if (spot_softness_ == 0.0f) return 1.0f;
    // With a 90 degree spot and softness 0.2, h is 45 and the rim 9 degrees wide: full light up to
    // 36, half at 40.5, none at 45.
    return std::min((h - a) / (h * spot_softness_), 1.0f);
}

// The fraction of the full sphere of directions that a spot light's cone sends out,
// weighted by its soft rim: photons carry only the light that illuminate gives.
float point_light::spot_sphere_fraction() const
{
    const float h = std::min(spot_angle_ * 0.5f, 180.0f) / degrees_per_radian;
    // Written as a negation so that a NaN angle also ends here.
    if (!(h > 0.0f)) return 0.0f;
    constexpr int steps = 512;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        // Takes the middle of each step. A hard 90 degree spot sums to (1 - cos 45°) / 2, about
        // 0.146 of the sphere.
        const double a = (i + 0.5) * h / steps;
        sum += spot_factor(static_cast<float>(a * degrees_per_radian)) * std::sin(a);
    }
    // 2π ∫ f(a) sin a da over the cone, divided by the sphere's 4π
    return static_cast<float>(sum * h / steps * 0.5);
}

// Relies on the squared radius from prepare. The power is left undivided by the pdf; averaged over
// the directions, power / pdf matches emitted_power.
void point_light::prepare_emission(rendering_scene&)
{
    const float q = intensity() * light_pi;
    photon_power_ = (color() * q) * radius_sq_;
    photon_pdf_ = 1.0f / (4.0f * light_pi);
    if (is_spot_light_) {
        const float h = std::min(spot_angle_ * 0.5f, 180.0f) / degrees_per_radian;
        spot_cos_half_angle_ = std::cos(h);
        // Solid angle of the cone: about 1.84 for a 90 degree spot, and the full 4π at a half
        // angle of 180. A closed cone gets pdf 0 instead of a division by zero.
        const float solid_angle = 2.0f * light_pi * (1.0f - spot_cos_half_angle_);
        photon_pdf_ = solid_angle > 0.0f ? 1.0f / solid_angle : 0.0f;
    }
}

float point_light::emitted_power() const
{
    const float full = light_luminance(color()) * intensity() * light_pi * (radius_sq_ * 4.0f * light_pi);
    return is_spot_light_ ? full * spot_sphere_fraction() : full;
}

void point_light::emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                              float& pdf) const
{
    position = render_pos_;
    if (is_spot_light_) {
        // Uniform over the cone around the axis; the soft rim weighs the power, so
        // indirect light never comes from where the spot does not shine.
        const float cos_t = 1.0f - scene.uniform() * (1.0f - spot_cos_half_angle_);
        // Rounding can push the difference just below zero, which would make the root NaN.
        const float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
        const float phi = 2.0f * light_pi * scene.uniform();
        const vector axis = render_dir_.get_normalized();
        // The helper must not be parallel to the axis, or the cross product vanishes. Once
        // |axis.x| reaches 0.9, the y part is at most about 0.44, so y is a sound choice.
        const vector helper = std::fabs(axis.x) < 0.9f ? vector::x_dir() : vector::y_dir();
        const vector u = cross_product(helper, axis).get_normalized();
        const vector v = cross_product(axis, u);
        direction = (u * (sin_t * std::cos(phi)) + v * (sin_t * std::sin(phi)) + axis * cos_t).get_normalized();
        const float a = std::acos(std::clamp(cos_t, -1.0f, 1.0f)) * degrees_per_radian;
        // The pdf stays uniform over the cone, so the rim's falloff has to go into the power.
        power = photon_power_ * spot_factor(a);
        pdf = photon_pdf_;
        return;
    }
    direction = uniform_sphere_direction(scene, nullptr);
    power = photon_power_;
    pdf = photon_pdf_;
}

} // namespace pelarn
