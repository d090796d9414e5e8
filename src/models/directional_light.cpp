/*
 * Lights points from one fixed direction and shoots photons in parallel from a disc beside the
 * scene. prepare stores the direction towards the light, which both illuminate and
 * prepare_emission read, so it has to run first. prepare_emission then derives the disc, power and
 * density from the scene's bounding box; emitted_power and emit_photon only read those results.
 */
#include "models/directional_light.h"

#include <stdexcept>

#include "core/model_view_drawing.h"
#include "models/light_math.h"
#include "models/model_icon.h"
#include "rendering/ray_hit.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(directional_light)

namespace {

// The emission disc stands this many scene radii from the scene's centre, outside
// the sphere around the scene.
constexpr float disc_distance = 1.1f;

} // namespace

// Only the base is copied, so a clone needs its own prepare before it can illuminate, even if its
// source was prepared.
directional_light::directional_light(const directional_light& other) : light_base(other) {}

model* directional_light::clone() const
{
    return new directional_light(*this);
}

void directional_light::draw(model_view_drawing& d)
{
    draw_light(d, model_view_drawing::line_layer);
}

wxImage directional_light::icon() const
{
    static const wxImage image = load_model_icon("directional_light.png");
    return image;
}

void directional_light::setup_light(model_view_light_setting& setting)
{
    // When this returns false, the setting gets no direction from this light.
    if (!setup_light_colors(setting)) return;
    setting.set_directional(true);
    setting.set_pos(-dir());
}

int directional_light::sampling_count() const
{
    PELARN_THROW(std::logic_error, "this is a delta light");
}

void directional_light::prepare(rendering_scene&)
{
    light_dir_ = (-dir()).get_normalized();
}

color_t<float> directional_light::illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction,
                                             float& pdf) const
{
    direction = light_dir_;
    pdf = 0.0f;
    // Parallel rays: no distance term, and the shadow ray has no end.
    const color_t<float> l = color() * (intensity() * light_pi);
    return shadowed(l, scene, hit, direction, nullptr);
}

void directional_light::prepare_emission(rendering_scene& scene)
{
    const pelarn::bounding_box& box = scene.bounding_box();
    const vector min(box.min_x, box.min_y, box.min_z);
    const vector max(box.max_x, box.max_y, box.max_z);
    // Half the box's diagonal, so the sphere reaches the corners. A box from (0, 0, 0) to (2, 4,
    // 4) has the diagonal 6: r is 3 and the disc's centre lies 3.3 from (1, 2, 2).
    const float r = 0.5f * (max - min).length();
    scene_radius_ = r;
    scene_center_ = (min + max) * 0.5f;
    disc_origin_ = scene_center_ + light_dir_ * (disc_distance * r);
    // The frame of a view from the light towards the scene, back in world space:
    // its x and y axes span the disc.
    matrix frame;
    frame.look_at(light_dir_, vector(), vector::y_dir());
    frame.invert();
    disc_u_ = frame.linear_transform(vector::x_dir()) * r;
    disc_v_ = frame.linear_transform(vector::y_dir()) * r;
    photon_power_ = color() * (intensity() * light_pi);
    // One over the disc's area, as points are spread evenly over it; about 0.035 for r = 3.
    photon_pdf_ = 1.0f / (r * (r * light_pi));
}

float directional_light::emitted_power() const
{
    const float r = scene_radius_;
    // The luminance of photon_power_ times the disc's area, which equals that of photon_power_ /
    // photon_pdf_. A change to one of these formulas has to be made in the others too.
    return (intensity() * light_pi * light_luminance(color())) * (r * light_pi * r);
}

void directional_light::emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                                    float& pdf) const
{
    float a = 0.0f;
    float b = 0.0f;
    // Pairs outside the unit circle are drawn again, which keeps the spread even as the constant
    // density requires: (0.9, 0.9) gives 1.62 and is rejected, (0.6, 0.6) gives 0.72 and is kept.
    do {
        a = signed_uniform(scene);
        b = signed_uniform(scene);
    } while (a * a + b * b > 1.0f);
    // The half axes already have the length r, so a and b need no further scaling.
    position = disc_origin_ + disc_u_ * a + disc_v_ * b;
    direction = -light_dir_;
    power = photon_power_;
    pdf = photon_pdf_;
}

} // namespace pelarn
