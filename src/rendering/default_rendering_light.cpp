/*
 * Lights surfaces directly through illuminate and sends out photons from a disc upstream of the
 * scene. prepare_emission must run after the direction or the scene bounds change and before
 * emitted_power or emit_photon, which read the radius, axes, power and density it stores.
 * illuminate needs only the direction and the colour.
 */
#include "rendering/default_rendering_light.h"

#include <cmath>

#include "core/angle.h"
#include "core/matrix.h"
#include "rendering/light_visibility.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"

namespace pelarn {

namespace {

float luminance(const color_t<float>& c)
{
    return 0.29891f * c.r + 0.58661f * c.g + 0.11448f * c.b;
}

// The view transform looking from -d at the origin has no up when d is vertical:
// the disc axes then come from a view whose up is along z.
vector disc_frame_up(const vector& d)
{
    const vector y_up(0.0f, 1.0f, 0.0f);
    return cross_product(d, y_up).length2() > 0.0f ? y_up : vector(0.0f, 0.0f, 1.0f);
}

} // namespace

default_rendering_light::default_rendering_light() : direction_(vector(-1.0f, -1.0f, -1.0f).get_normalized()) {}

color_t<float> default_rendering_light::illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction,
                                                   float& pdf) const
{
    direction = -direction_;
    // A single direction has no finite density, so 0 marks a value that is not to be divided by
    // the pdf.
    pdf = 0.0f;
    const color_t<float> t = trace_shadow_ray(scene, hit, direction, nullptr);
    // The factor pi cancels the 1 / pi of a normalised lambertian reflection.
    return t * color_ * pi;
}

void default_rendering_light::prepare_emission(rendering_scene& scene)
{
    const bounding_box& box = scene.bounding_box();
    const vector lo(box.min_x, box.min_y, box.min_z);
    const vector hi(box.max_x, box.max_y, box.max_z);
    // Half the box diagonal is the radius of the sphere around the box, so the disc covers the
    // scene from any direction. A 2 x 2 x 1 box gives 1.5, and the disc then stands 1.65 upstream
    // of the centre.
    radius_ = 0.5f * (hi - lo).length();
    scene_center_ = (lo + hi) * 0.5f;
    disc_center_ = scene_center_ - direction_ * (disc_offset_radii * radius_);

    matrix frame;
    frame.look_at(-direction_, vector(), disc_frame_up(direction_));
    // Inverted, the view matrix carries the view's x and y axes into world space, where they span
    // the disc.
    frame.invert();
    disc_u_ = frame.linear_transform(vector(1.0f, 0.0f, 0.0f)) * radius_;
    disc_v_ = frame.linear_transform(vector(0.0f, 1.0f, 0.0f)) * radius_;

    photon_power_ = color_ * pi;
    emission_pdf_ = 1.0f / (pi * radius_ * radius_);
}

float default_rendering_light::emitted_power() const
{
    // Equals the luminance of photon_power_ / emission_pdf_, so the two must change together.
    return luminance(color_) * pi * (pi * radius_ * radius_);
}

void default_rendering_light::emit_photon(rendering_scene& scene, vector& position, vector& direction,
                                          color_t<float>& power, float& pdf) const
{
    float a = 0.0f;
    float b = 0.0f;
    // Redrawing points outside the unit circle keeps the density uniform: (0.9, 0.9) gives 1.62
    // and is drawn again.
    do {
        a = 2.0f * scene.uniform() - 1.0f;
        b = 2.0f * scene.uniform() - 1.0f;
    } while (a * a + b * b > 1.0f);
    position = disc_center_ + disc_u_ * a + disc_v_ * b;
    direction = direction_;
    power = photon_power_;
    pdf = emission_pdf_;
}

} // namespace pelarn
