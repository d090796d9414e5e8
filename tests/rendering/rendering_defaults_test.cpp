// The renderer's stand-ins for a scene without camera or light: the default camera,
// the default directional light with its photon disc, the default ambient light, and
// the shadow blend.
#include <gtest/gtest.h>

#include <cmath>

#include "core/angle.h"
#include "core/value_test_helpers.h"
#include "rendering/default_ambient_light.h"
#include "rendering/default_rendering_camera.h"
#include "rendering/default_rendering_light.h"
#include "rendering/light_visibility.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"

namespace pelarn::test {
namespace {

// Compares each channel with an absolute tolerance, so a failure shows which channel is off.
void expect_color_near(const color_t<float>& a, const color_t<float>& b)
{
    EXPECT_NEAR(a.r, b.r, 1e-6f);
    EXPECT_NEAR(a.g, b.g, 1e-6f);
    EXPECT_NEAR(a.b, b.b, 1e-6f);
}

TEST(default_rendering_camera_test, the_film_centre_looks_at_the_focus_from_the_eye)
{
    default_rendering_camera cam;
    // The rays are asked for only after update(), here and in the next test, where the eye is
    // moved first.
    cam.update();
    EXPECT_VECTOR_NEAR(cam.ray_direction(0, 0), vector(-1, -1, -1).get_normalized());
    // Film point (5, 5) still starts at the eye: in this perspective camera the film point changes
    // the direction and not the origin.
    EXPECT_EQ(cam.ray_origin(5, 5), vector(1000, 1000, 1000));
    EXPECT_EQ(cam.zoom(), 35.0f);
}

TEST(default_rendering_camera_test, the_film_top_edge_is_up_by_atan_12_over_zoom)
{
    default_rendering_camera cam;
    cam.state().pos = vector(0, 0, 10);
    cam.update();
    const vector d = cam.ray_direction(0, 12);
    // From (0, 0, 10) the view runs along -z, so film point (0, 12) at zoom 35 leaves in direction
    // (0, 12, -35), about 18.9 degrees upwards.
    EXPECT_NEAR(std::atan2(d.y, -d.z), std::atan(12.0f / 35.0f), 1e-6f);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
}

TEST(default_rendering_light_test, lights_unshadowed_along_its_direction_with_pi_times_its_colour)
{
    default_rendering_light light;
    rendering_scene scene(1u);
    ray_hit hit;
    vector direction;
    // Starts at an impossible value, so the 0 expected below can only have been written by
    // illuminate().
    float pdf = -1;
    const color_t<float> c = light.illuminate(hit, scene, direction, pdf);
    EXPECT_VECTOR_NEAR(direction, vector(1, 1, 1).get_normalized());
    EXPECT_EQ(pdf, 0.0f);
    expect_color_near(c, color_t<float>(0.7f, 0.7f, 0.7f) * pi);
    EXPECT_EQ(light.light_type(), rendering_light::delta_light_type);
}

TEST(default_rendering_light_test, photons_start_on_a_disc_upstream_of_the_scene_box)
{
    default_rendering_light light;
    light.set_direction(vector(0, 0, -1));
    rendering_scene scene(99u, 1);
    // The box has sides 2, 4 and 4 and is centred on the origin. Its diagonal is 6, so the disc
    // radius is 3 and its centre lies at z = 3.3, just outside the sphere around the box.
    scene.set_bounding_box(bounding_box{-1, -2, -2, 1, 2, 2});
    light.prepare_emission(scene);
    const float r = 0.5f * std::sqrt(4.0f + 16.0f + 16.0f);
    EXPECT_FLOAT_EQ(light.disc_radius(), r);
    EXPECT_VECTOR_NEAR(light.disc_center(), vector(0, 0, 1.1f * r));
    EXPECT_NEAR(light.disc_u().length(), r, 1e-5f);
    // The disc's axes must be perpendicular to the light and to each other, or the sampled points
    // would leave the plane or form an ellipse.
    EXPECT_NEAR(light.disc_u() * vector(0, 0, 1), 0.0f, 1e-5f);
    EXPECT_NEAR(light.disc_u() * light.disc_v(), 0.0f, 1e-4f);
    const float luminance = 0.29891f * 0.7f + 0.58661f * 0.7f + 0.11448f * 0.7f;
    // The light's strength of pi times its colour, taken as luminance, times the disc area pi * r
    // * r: about 0.7 * 9.87 * 9, or 62.2.
    EXPECT_NEAR(light.emitted_power(), luminance * pi * pi * r * r, 1e-3f);
    // Start points are sampled, so many are drawn and each is checked against the disc. The
    // density is uniform, one over the area, about 0.0354 for r = 3.
    for (int i = 0; i < 200; ++i) {
        vector p;
        vector d;
        color_t<float> power;
        float pdf = 0;
        light.emit_photon(scene, p, d, power, pdf);
        EXPECT_LE((p - light.disc_center()).length(), r * 1.0001f);
        EXPECT_NEAR(p.z, 1.1f * r, 1e-4f);
        EXPECT_EQ(d, vector(0, 0, -1));
        EXPECT_NEAR(pdf, 1.0f / (pi * r * r), 1e-7f);
    }
}

TEST(default_rendering_light_test, a_vertical_light_still_gets_a_finite_disc)
{
    default_rendering_light light;
    // Parallel to the y axis, where a cross product with that axis is zero and could not be
    // normalised into a disc axis. Axes of length r at right angles to y show that another way was
    // found; a NaN would fail these checks too.
    light.set_direction(vector(0, -1, 0));
    rendering_scene scene(5u);
    scene.set_bounding_box(bounding_box{-1, -1, -1, 1, 1, 1});
    light.prepare_emission(scene);
    const float r = light.disc_radius();
    EXPECT_NEAR(light.disc_u().length(), r, 1e-5f);
    EXPECT_NEAR(light.disc_v().length(), r, 1e-5f);
    EXPECT_NEAR(light.disc_u() * vector(0, 1, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(light.disc_v() * vector(0, 1, 0), 0.0f, 1e-5f);
}

TEST(default_ambient_light_test, gives_its_grey_from_no_direction)
{
    default_ambient_light light;
    rendering_scene scene(1u);
    ray_hit hit;
    // Direction and pdf start with values other than the expected ones, so the checks show that
    // illuminate() overwrites both.
    vector direction(1, 1, 1);
    float pdf = 0;
    expect_color_near(light.illuminate(hit, scene, direction, pdf), color_t<float>(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(direction, vector());
    EXPECT_EQ(pdf, 1.0f);
    EXPECT_EQ(light.light_type(), rendering_light::ambient_light_type);
}

TEST(light_visibility_test, strength_blends_between_no_shadow_and_the_full_filter)
{
    const color_t<float> c(0.5f, 1.0f, 2.0f);
    // At strength 0 even a black filter takes nothing away, and at strength 1 it takes everything.
    expect_color_near(attenuate_by_filter(c, color_t<float>(), 0.0f), c);
    expect_color_near(attenuate_by_filter(c, color_t<float>(), 1.0f), color_t<float>());
    // Half strength moves the factor halfway from 1 to the filter's 0.5, which is 0.75: 0.5, 1 and
    // 2 become 0.375, 0.75 and 1.5.
    expect_color_near(attenuate_by_filter(c, color_t<float>(0.5f, 0.5f, 0.5f), 0.5f),
                      color_t<float>(0.375f, 0.75f, 1.5f));
}

TEST(light_visibility_test, with_shadows_off_every_light_arrives)
{
    rendering_scene scene(1u);
    scene.settings().show_shadow = false;
    const vector light_pos(0, 10, 0);
    const ray_hit origin;
    // Checked both with a light position and with none, since trace_shadow_ray() accepts a null
    // pointer for it; white means nothing is filtered out.
    expect_color_near(trace_shadow_ray(scene, origin, vector(0, 1, 0), &light_pos), color_t<float>::white());
    expect_color_near(trace_shadow_ray(scene, origin, vector(0, 1, 0), nullptr), color_t<float>::white());
}

} // namespace
} // namespace pelarn::test
