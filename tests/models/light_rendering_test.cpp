// What the renderer gets from the lights: the closed forms of the directional and
// point lights, the plane and line lights' estimates converging to the irradiance
// they stand for, and photons that carry the power the lights report.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "models/directional_light.h"
#include "models/light_math.h"
#include "models/light_test_fixture.h"
#include "models/line_light.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "rendering/radical_inverse.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Checks what the lights return from illuminate and emit_photon against separate calculations:
// closed forms, midpoint sums over a plane or line, and the flux through a large sphere. A light
// is configured, given to prepare, and for photons also to prepare_emission, before it is sampled;
// a setting changed later is followed by another prepare. The scene passed to these calls carries
// the sample sequence, so repeated calls on an area light give different points. A sample counts
// as its colour divided by its pdf, except that delta lights report a pdf of 0 and their colour
// counts undivided.
constexpr double pi = 3.14159265358979323846;
// Three different channels, so a swapped or dropped one shows. The values are exact in binary and
// add no rounding.
const color_t<float> tint(1.0f, 0.5f, 0.25f);

void expect_color_near(const color_t<float>& actual, const color_t<double>& expected, double relative)
{
    // The tolerance scales with each channel. The tiny constant keeps the bound above zero when
    // the expected channel is 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], relative * std::fabs(expected[i]) + 1e-30) << "channel " << i;
}

color_t<double> scaled_tint(double k)
{
    return color_t<double>(tint.r * k, tint.g * k, tint.b * k);
}

class light_rendering_test : public light_test {
protected:
    // The test framework builds a new fixture for each test, so each one starts with a scene of
    // the same seed and its results repeat.
    rendering_scene scene_{light_test_seed};
};

// --- closed forms of the delta lights ---

TEST_F(light_rendering_test, a_directional_light_lights_every_point_alike_along_its_direction)
{
    directional_light light;
    light.set_color(tint);
    light.set_intensity(2.0f);
    light.prepare(scene_);
    for (const vector& x : {vector(0, 0, 0), vector(1e4f, -3, 7), vector(0, 0, 5000)}) {
        vector wi;
        // Starts at an impossible value, so the check for 0 proves that illuminate wrote it.
        float pdf = -1.0f;
        const color_t<float> l = light.illuminate(light_test_hit(x), scene_, wi, pdf);
        // wi points from the surface to the light, against the light's direction: a light shining
        // along +z gives (0, 0, -1).
        EXPECT_EQ(wi, vector(0, 0, -1));
        EXPECT_EQ(pdf, 0.0f);
        // The value is colour × intensity × π, with no distance in it. Blue, for example, gives
        // 0.25 × 2 × π, about 1.571.
        EXPECT_FLOAT_EQ(l.r, 1.0f * 2.0f * light_pi);
        EXPECT_FLOAT_EQ(l.g, 0.5f * 2.0f * light_pi);
        EXPECT_FLOAT_EQ(l.b, 0.25f * 2.0f * light_pi);
    }
}

TEST_F(light_rendering_test, moving_a_directional_light_without_turning_it_changes_nothing)
{
    directional_light light;
    light.set_pos_local(vector(100, -40, 7));
    // Position and focus are offset alike, so their difference stays (0, 0, 1000) and with it the
    // direction.
    light.set_focus_local(vector(100, -40, 1007));
    light.prepare(scene_);
    vector wi;
    float pdf = 0.0f;
    const color_t<float> l = light.illuminate(light_test_hit(vector(3, 3, 3)), scene_, wi, pdf);
    EXPECT_EQ(wi, vector(0, 0, -1));
    EXPECT_EQ(l, color_t<float>::white() * light_pi);
}

TEST_F(light_rendering_test, delta_lights_have_no_sampling_count)
{
    // A delta light offers a single direction per point, so there is nothing to count. Callers
    // have to look at light_type before they ask for a sampling count, because asking here throws.
    EXPECT_THROW_MESSAGE(directional_light().sampling_count(), std::logic_error, "this is a delta light");
    EXPECT_THROW_MESSAGE(point_light().sampling_count(), std::logic_error, "this is a delta light");
    EXPECT_EQ(directional_light().light_type(), rendering_light::delta_light_type);
    EXPECT_EQ(point_light().light_type(), rendering_light::delta_light_type);
    EXPECT_EQ(plane_light().light_type(), rendering_light::area_light_type);
    EXPECT_EQ(plane_light().sampling_count(), 32);
}

TEST_F(light_rendering_test, a_point_light_falls_off_with_the_square_of_the_distance)
{
    point_light light;
    light.set_color(tint);
    light.set_pos_local(vector(10, 20, 30));
    light.set_focus_local(vector(10, 20, 1030));
    // The radius is the distance from position to focus, 1030 - 30. At that distance the light
    // gives exactly colour × intensity × π, which makes it the reference for the falloff.
    EXPECT_EQ(light.radius(), 1000.0f);
    light.prepare(scene_);
    vector wi;
    float pdf = -1.0f;
    const color_t<float> at_radius = light.illuminate(light_test_hit(vector(10, 20, 1030)), scene_, wi, pdf);
    EXPECT_EQ(wi, vector(0, 0, -1));
    EXPECT_EQ(pdf, 0.0f);
    expect_color_near(at_radius, scaled_tint(pi), 1e-6);
    // From z = 30 to z = -1970 is 2000, twice the radius, so a quarter remains. The point is on
    // the other side, hence the reversed wi.
    const color_t<float> twice = light.illuminate(light_test_hit(vector(10, 20, -1970)), scene_, wi, pdf);
    EXPECT_EQ(wi, vector(0, 0, 1));
    expect_color_near(twice, scaled_tint(pi / 4), 1e-6);
    const vector x(-300, 500, 800);
    const double d2 = (vector(10, 20, 30) - x).length2();
    // 1e6 is the radius squared. The offset to the light is (310, -480, -770), so d2 is 919400 and
    // the factor on π about 1.088.
    expect_color_near(light.illuminate(light_test_hit(x), scene_, wi, pdf), scaled_tint(pi * 1e6 / d2), 1e-5);
    EXPECT_NEAR((wi - (vector(10, 20, 30) - x).get_normalized()).length(), 0.0f, 1e-6f);
}

// A point at the radius's distance from a spot light, the given angle off its axis.
vector off_axis(float degrees)
{
    // Fits a light at the origin that looks along +z with radius 1000. The distance stays at the
    // radius for any angle, so only the cone can change the result.
    const float a = degrees * light_pi / 180.0f;
    return vector(1000.0f * std::sin(a), 0.0f, 1000.0f * std::cos(a));
}

TEST_F(light_rendering_test, a_spot_light_shines_only_inside_its_cone)
{
    point_light light;
    light.set_is_spot_light(true);
    light.prepare(scene_);
    vector wi;
    float pdf = 0.0f;
    // 46 and 44 degrees bracket the default rim at 45, half of a 90 degree spot angle. Inside it
    // the light is as bright as a plain point light at its radius, π per channel.
    EXPECT_EQ(light.illuminate(light_test_hit(off_axis(46.0f)), scene_, wi, pdf), color_t<float>::black());
    expect_color_near(light.illuminate(light_test_hit(off_axis(44.0f)), scene_, wi, pdf), color_t<double>(pi, pi, pi),
                      1e-5);
}

TEST_F(light_rendering_test, a_soft_spot_fades_towards_its_edge)
{
    point_light light;
    light.set_is_spot_light(true);
    light.set_spot_softness(1.0f);
    light.prepare(scene_);
    vector wi;
    float pdf = 0.0f;
    const color_t<float> axis = light.illuminate(light_test_hit(off_axis(0.0f)), scene_, wi, pdf);
    // With softness 1 the fade fills the whole cone from the axis to 45 degrees, so 22.5 is its
    // middle and gives half. Only this middle is fixed here, not the shape of the curve.
    const color_t<float> half_way = light.illuminate(light_test_hit(off_axis(22.5f)), scene_, wi, pdf);
    EXPECT_NEAR(half_way.g, axis.g * 0.5f, axis.g * 1e-5f);
    light.set_spot_softness(0.5f);
    light.prepare(scene_);
    // Softness 0.5 limits the fade to the outer half of the cone, from 22.5 to 45 degrees. At 22
    // the light is still at full strength.
    EXPECT_NEAR(light.illuminate(light_test_hit(off_axis(22.0f)), scene_, wi, pdf).g, axis.g, axis.g * 1e-6f);
}

// --- the plane light's rectangle ---

TEST_F(light_rendering_test, the_default_rectangle_lies_around_the_position_across_the_direction)
{
    plane_light light;
    const auto c = light.corners();
    // The corners run round the rectangle: 0 to 1 and 0 to 3 are its edges and 2 lies opposite 0.
    // The sampling and irradiance checks further down index them in this order.
    const vector expected[] = {vector(-250, -250, 0), vector(250, -250, 0), vector(250, 250, 0), vector(-250, 250, 0)};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((c[i] - expected[i]).length(), 0.0f, 1e-3f) << "corner " << i;
    EXPECT_NEAR((light.up_dir() - vector(0, 1, 0)).length(), 0.0f, 1e-6f);
    light.prepare(scene_);
    EXPECT_EQ(light.sampling_area(), 250000.0f);
}

TEST_F(light_rendering_test, the_roll_turns_the_rectangle_about_the_direction)
{
    plane_light light;
    light.set_roll(90.0f);
    EXPECT_NEAR((light.up_dir() - vector(-1, 0, 0)).length(), 0.0f, 1e-6f);
    // A quarter turn about +z maps (x, y) to (-y, x). Corner 0 goes from (-250, -250) to (250,
    // -250), and up from (0, 1) to (-1, 0).
    EXPECT_NEAR((light.corners()[0] - vector(250, -250, 0)).length(), 0.0f, 1e-3f);
}

TEST_F(light_rendering_test, a_light_looking_straight_down_keeps_a_defined_rectangle)
{
    plane_light light;
    // The direction is now parallel to the y axis. A cross product of the two has no length, and
    // normalising it would spread NaN into the corners.
    light.set_focus_local(vector(0, -1000, 0));
    for (const vector& c : light.corners()) {
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
        // Corners lie about 353.6 from the centre, so |x| + |z| reaches 500 only when the edges
        // run along x and z. A rectangle rolled by 45 degrees would give 353.6.
        EXPECT_NEAR(std::fabs(c.x) + std::fabs(c.z), 500.0f, 1e-2f);
    }
}

TEST_F(light_rendering_test, a_one_sided_plane_light_leaves_the_back_dark_without_a_shadow_ray)
{
    plane_light light;
    light.prepare(scene_);
    vector wi;
    float pdf = 0.0f;
    EXPECT_EQ(light.illuminate(light_test_hit(vector(0, 0, -100)), scene_, wi, pdf), color_t<float>::black());
    // Even the dark side reports the density of the sampled point, one over the area. A caller
    // that divides by the pdf thus gets black and not 0 / 0.
    EXPECT_EQ(pdf, 1.0f / 250000.0f);
    EXPECT_GT(light.illuminate(light_test_hit(vector(0, 0, 100)), scene_, wi, pdf).r, 0.0f);
    light.set_both_side(true);
    light.prepare(scene_);
    EXPECT_GT(light.illuminate(light_test_hit(vector(0, 0, -100)), scene_, wi, pdf).r, 0.0f);
}

TEST_F(light_rendering_test, a_wider_rectangle_gives_each_sample_less_colour_and_less_density)
{
    plane_light narrow;
    plane_light wide;
    wide.set_width(1000.0f);
    narrow.prepare(scene_);
    wide.prepare(scene_);
    // So far away that where on the rectangle the sample lies does not matter.
    const ray_hit far = light_test_hit(vector(0, 0, 1e6f));
    vector wi;
    float narrow_pdf = 0.0f;
    float wide_pdf = 0.0f;
    const color_t<float> narrow_l = narrow.illuminate(far, scene_, wi, narrow_pdf);
    const color_t<float> wide_l = wide.illuminate(far, scene_, wi, wide_pdf);
    // Doubling the width doubles the area, so colour and pdf both halve. Their quotient, which is
    // what gets summed, stays the same: a larger rectangle spreads its light without adding any.
    EXPECT_NEAR(wide_l.r, narrow_l.r * 0.5f, narrow_l.r * 1e-5f);
    EXPECT_FLOAT_EQ(wide_pdf, narrow_pdf * 0.5f);
}

TEST_F(light_rendering_test, the_samples_of_one_scene_follow_the_halton_sequence_from_index_one)
{
    plane_light light;
    light.set_sampling_count(1);
    light.prepare(scene_);
    const vector x(0, 0, 1000);
    const auto c = light.corners();
    // Each illuminate takes the next index from the scene, so the loop must call it exactly once
    // per k, and nothing may draw a sample before.
    for (int k = 1; k <= 6; ++k) {
        vector wi;
        float pdf = 0.0f;
        light.illuminate(light_test_hit(x), scene_, wi, pdf);
        // The square root makes the points uniform over a triangle; without it they would crowd at
        // corner 0. For k = 1 the inverses are 1/2 and 1/3, so s is about 0.707 and the two edge
        // weights below are 0.293 and 0.236.
        const float s = std::sqrt(radical_inverse(k, 2));
        const float t = radical_inverse(k, 3);
        // The rectangle is split along the diagonal from corner 0 to corner 2. The same s and t
        // give one candidate point in each triangle.
        const vector first = c[0] + (c[1] - c[0]) * (1.0f - s) + (c[2] - c[0]) * (s * t);
        const vector second = c[0] + (c[2] - c[0]) * (1.0f - s) + (c[3] - c[0]) * (s * t);
        const float to_first = (wi - (first - x).get_normalized()).length();
        const float to_second = (wi - (second - x).get_normalized()).length();
        // Which triangle the light picks is left open, so the nearer candidate counts. Only
        // directions are compared, as illuminate does not return the point.
        EXPECT_LT(std::fmin(to_first, to_second), 1e-6f) << "index " << k;
    }
}

// --- convergence of the area lights ---

// Where the light shines and how the shaded surface faces it.
struct irradiance_case {
    const char* name;
    // Returns a new light that the caller owns; the test puts it into a unique_ptr.
    std::function<model*()> make;
    vector point;
    vector normal;
};

// The test framework finds this overload by its name and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const irradiance_case& c, std::ostream* os)
{
    *os << c.name;
}

// The irradiance at the point as the renderer sums it: the average over the sampled
// points of L |n·w| / pdf. Every sample point shines with colour × intensity × π ×
// radius² / d², so this is that value times the cosine, averaged over the light.
color_t<double> integrated_irradiance(const model& m, const vector& x, const vector& n)
{
    // Maps two parameters between 0 and 1 to a point on the light. A line uses only the first, so
    // steps_b stays at 1 for it.
    std::function<vector(double, double)> point_at;
    int steps_a = 1;
    int steps_b = 1;
    double radius2 = 0.0;
    double intensity = 0.0;
    color_t<float> c;
    vector dir;
    bool one_sided = false;
    if (const auto* plane = dynamic_cast<const plane_light*>(&m)) {
        const auto k = plane->corners();
        point_at = [k](double a, double b) { return k[0] + (k[1] - k[0]) * float(a) + (k[3] - k[0]) * float(b); };
        steps_a = steps_b = 600;
        radius2 = double(plane->radius()) * plane->radius();
        intensity = plane->intensity();
        c = plane->color();
        dir = plane->dir();
        one_sided = !plane->both_side();
    } else {
        // The cast is used without a check, so a case added to the suite must make a plane or a
        // line light.
        const auto* line = dynamic_cast<const line_light*>(&m);
        const vector a = line->first_pos();
        const vector b = line->second_pos();
        point_at = [a, b](double t, double) { return a + (b - a) * float(t); };
        steps_a = 200000;
        radius2 = double(line->radius()) * line->radius();
        intensity = line->intensity();
        c = line->color();
    }
    double sum = 0.0;
    for (int i = 0; i < steps_a; ++i) {
        for (int j = 0; j < steps_b; ++j) {
            // Samples the middle of each cell, which keeps the sum off the edges and makes it more
            // accurate than sampling cell borders would.
            const vector y = point_at((i + 0.5) / steps_a, (j + 0.5) / steps_b);
            const double dx = y.x - x.x, dy = y.y - x.y, dz = y.z - x.z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            const double d = std::sqrt(d2);
            // The offset runs from the shaded point to the light, so in front of the light its
            // product with dir is negative. With dir +z and a point at z = 300, dz is -300 and the
            // cell counts.
            if (one_sided && dir.x * dx + dir.y * dy + dir.z * dz >= 0.0) continue;
            // The absolute value makes the sign of the normal irrelevant. There is no cosine on
            // the light's side, so a sample point shines equally in all directions of its lit
            // side.
            const double cosine = std::fabs(n.x * dx + n.y * dy + n.z * dz) / d;
            sum += pi * intensity * radius2 / d2 * cosine;
        }
    }
    // Divides by all cells, including those skipped as behind the light: they are part of the
    // average and contribute zero.
    const double mean = sum / (double(steps_a) * steps_b);
    return color_t<double>(c.r * mean, c.g * mean, c.b * mean);
}

class area_light_convergence_test : public light_rendering_test,
                                    public ::testing::WithParamInterface<irradiance_case> {};

TEST_P(area_light_convergence_test, the_sampled_irradiance_converges_to_the_integral)
{
    std::unique_ptr<model> m(GetParam().make());
    auto* light = dynamic_cast<rendering_light*>(m.get());
    light->prepare(scene_);
    const vector n = GetParam().normal.get_normalized();
    const ray_hit hit = light_test_hit(GetParam().point, n);
    // 65536 samples for a tolerance of one percent. The sequence continues from call to call, so
    // the estimate improves with the count.
    constexpr int samples = 1 << 16;
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < samples; ++i) {
        vector wi;
        float pdf = 0.0f;
        const color_t<float> l = light->illuminate(hit, scene_, wi, pdf);
        // The pdf is the divisor just below, and an area light has to report a positive one even
        // where its light is black.
        ASSERT_GT(pdf, 0.0f);
        const double weight = std::fabs(dot_product(n, wi)) / pdf;
        for (int ch = 0; ch < 3; ++ch)
            sum[ch] += l[ch] * weight;
    }
    const color_t<float> estimate(float(sum[0] / samples), float(sum[1] / samples), float(sum[2] / samples));
    expect_color_near(estimate, integrated_irradiance(*m, GetParam().point, n), 0.01);
}

model* default_plane()
{
    auto* light = new plane_light();
    light->set_color(tint);
    return light;
}

model* turned_plane()
{
    // Looks along (600, -400, 200), parallel to no axis, with unequal sides and a roll, so a
    // mistake in the rectangle's frame cannot hide behind symmetry.
    auto* light = new plane_light();
    light->set_pos_local(vector(100, 200, 300));
    light->set_focus_local(vector(700, -200, 500));
    light->set_width(800.0f);
    light->set_height(200.0f);
    light->set_roll(30.0f);
    light->set_intensity(2.0f);
    return light;
}

model* two_sided_plane()
{
    auto* light = new plane_light();
    // The case that uses this looks from z = -200, behind a light that faces +z. One-sided, it
    // would be black there.
    light->set_both_side(true);
    light->set_focus_local(vector(0, 0, 300));
    return light;
}

model* default_line()
{
    auto* light = new line_light();
    light->set_color(tint);
    return light;
}

model* tilted_line()
{
    auto* light = new line_light();
    light->set_first_pos_local(vector(-100, -200, 50));
    light->set_second_pos_local(vector(400, 300, -250));
    light->set_focus_local(vector(0, 500, 0));
    light->set_intensity(0.5f);
    return light;
}

// The points are close to the lights on purpose, where 1 / d² varies strongly over the light and a
// wrong sampling density shows. The end of the tilted line, for example, is (50, 50, 100) from its
// point, about 122.
INSTANTIATE_TEST_SUITE_P(
    cases, area_light_convergence_test,
    ::testing::Values(
        irradiance_case{"plane_in_front", default_plane, vector(100, 50, 300), vector(0, 0, -1)},
        irradiance_case{"plane_near_a_corner", default_plane, vector(240, -200, 60), vector(-1, 1, -2)},
        irradiance_case{"plane_turned_and_rolled", turned_plane, vector(900, -300, 900), vector(-1, 1, -1)},
        irradiance_case{"plane_seen_from_behind", two_sided_plane, vector(-80, 30, -200), vector(0, 0, 1)},
        irradiance_case{"line_above", default_line, vector(200, 300, 400), vector(-1, -1, -1)},
        irradiance_case{"line_close", default_line, vector(0, 0, 100), vector(0, 0, -1)},
        irradiance_case{"line_tilted_near_an_end", tilted_line, vector(450, 350, -150), vector(1, 0, 0)}),
    [](const ::testing::TestParamInfo<irradiance_case>& info) { return std::string(info.param.name); });

// --- photons ---

struct photon_case {
    const char* name;
    std::function<model*()> make;
};

void PrintTo(const photon_case& c, std::ostream* os)
{
    *os << c.name;
}

class photon_power_test : public light_rendering_test, public ::testing::WithParamInterface<photon_case> {
protected:
    photon_power_test()
    {
        // The box has three different sides and its centre at (100, 0, 0), so the directional
        // light cannot pass by assuming a cube or a scene about the origin. Half its diagonal is
        // about 458.3.
        pelarn::bounding_box box;
        box.min_x = -300;
        box.min_y = -100;
        box.min_z = -200;
        box.max_x = 500;
        box.max_y = 100;
        box.max_z = 200;
        scene_.set_bounding_box(box);
    }
};

// The flux of the direct light through a sphere about the origin so large that the
// lights near the origin are points at its centre, from what illuminate gives on it:
// the power that the photons must carry away.
double direct_flux(const rendering_light& light, rendering_scene& scene)
{
    // The farthest light centre used, (100, 200, 300), is about 374 from the origin, below 0.4
    // percent of this radius. Where on a light the sample lies then hardly matters, and one sample
    // per direction is enough.
    constexpr double r = 1e5;
    // Each ring spans 2 degrees about the y axis, along which the spot lights shine. The hard rim
    // at 30 degrees falls exactly between two rings, so no ring is partly lit.
    constexpr int rings = 90;
    constexpr int segments = 180;
    double flux = 0.0;
    for (int i = 0; i < rings; ++i) {
        const double theta = (i + 0.5) * pi / rings;
        for (int j = 0; j < segments; ++j) {
            const double phi = (j + 0.5) * 2.0 * pi / segments;
            const vector out(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                             float(std::sin(theta) * std::sin(phi)));
            vector wi;
            float pdf = 0.0f;
            const color_t<float> l = light.illuminate(light_test_hit(out * float(r), -out), scene, wi, pdf);
            // Delta lights report a pdf of 0. Dividing by 1 instead takes their colour as it is.
            const double weight = std::fabs(dot_product(out, wi)) / (pdf > 0.0f ? pdf : 1.0f);
            // The patch of the sphere is r² sin(theta) times the two angle steps. The sine shrinks
            // the patches towards the poles; without it the poles would weigh too much.
            const double area = r * r * std::sin(theta) * (pi / rings) * (2.0 * pi / segments);
            flux += light_luminance(l) * weight * area;
        }
    }
    return flux;
}

TEST_P(photon_power_test, photons_carry_the_emitted_power_that_the_direct_light_gives)
{
    // One object is used through two interfaces found by casts. The unique_ptr owns it, and the
    // other two pointers must not outlive it.
    std::unique_ptr<model> m(GetParam().make());
    auto* light = dynamic_cast<rendering_light*>(m.get());
    auto* emittor = dynamic_cast<photon_emittor*>(m.get());
    light->prepare(scene_);
    emittor->prepare_emission(scene_);
    const float power = emittor->emitted_power();
    ASSERT_GT(power, 0.0f);

    constexpr int photons = 20000;
    double carried = 0.0;
    for (int i = 0; i < photons; ++i) {
        vector position;
        vector direction;
        color_t<float> photon;
        float pdf = 0.0f;
        emittor->emit_photon(scene_, position, direction, photon, pdf);
        ASSERT_NEAR(direction.length(), 1.0f, 1e-5f);
        carried += light_luminance(photon) / pdf;
    }
    // Each photon divided by its pdf is an estimate of the whole power, so the mean is compared
    // and not the sum.
    EXPECT_NEAR(carried / photons, power, power * 0.01);

    double flux = 0.0;
    // A directional light has no position and shines alike everywhere, so its flux through the big
    // sphere would grow with the sphere. Its photons cover only the disc, and the flux is taken
    // through that.
    if (auto* directional = dynamic_cast<directional_light*>(m.get())) {
        // Parallel light through the emission disc.
        const float r = directional->scene_radius();
        vector wi;
        float pdf = 0.0f;
        // One point stands for the whole disc because the light is the same at each point. The
        // flux is that value times π r².
        flux = light_luminance(light->illuminate(light_test_hit(vector()), scene_, wi, pdf)) * pi * r * r;
    } else {
        flux = direct_flux(*light, scene_);
    }
    EXPECT_NEAR(flux, power, power * 0.01);
}

model* coloured_directional()
{
    auto* light = new directional_light();
    light->set_color(tint);
    light->set_focus_local(vector(300, -1000, 200));
    return light;
}

model* strong_point()
{
    auto* light = new point_light();
    light->set_color(tint);
    light->set_intensity(4.0f);
    // Sets the radius to 300 and the direction to +y, the polar axis of direct_flux. The spot
    // lights built from this light rely on that for their rims to follow the rings.
    light->set_focus_local(vector(0, 300, 0));
    return light;
}

// Spot lights send photons only where they shine: the flux through the big sphere
// and the photons' power agree also at a soft rim.
model* hard_spot()
{
    // Holds only as long as strong_point returns a point_light, since a static_cast does not
    // check.
    auto* light = static_cast<point_light*>(strong_point());
    light->set_is_spot_light(true);
    light->set_spot_angle(60.0f);
    light->set_spot_softness(0.0f);
    return light;
}

model* soft_spot()
{
    auto* light = static_cast<point_light*>(strong_point());
    light->set_is_spot_light(true);
    light->set_spot_angle(120.0f);
    // Half of 120 is 60 degrees, and softness 0.5 puts the fade between 30 and 60. The photon
    // distribution has to follow the same fade as illuminate for the two powers to agree.
    light->set_spot_softness(0.5f);
    return light;
}

INSTANTIATE_TEST_SUITE_P(
    cases, photon_power_test,
    ::testing::Values(photon_case{"directional", coloured_directional}, photon_case{"point", strong_point},
                      photon_case{"hard_spot", hard_spot}, photon_case{"soft_spot", soft_spot},
                      photon_case{"plane_one_side", turned_plane}, photon_case{"plane_both_sides", two_sided_plane},
                      photon_case{"line", tilted_line}),
    [](const ::testing::TestParamInfo<photon_case>& info) { return std::string(info.param.name); });

TEST_F(light_rendering_test, a_two_sided_plane_emits_twice_the_power)
{
    plane_light one;
    plane_light two;
    two.set_both_side(true);
    for (plane_light* light : {&one, &two}) {
        light->prepare(scene_);
        light->prepare_emission(scene_);
    }
    EXPECT_FLOAT_EQ(two.emitted_power(), 2.0f * one.emitted_power());
}

TEST_F(light_rendering_test, one_sided_photons_leave_the_front_of_the_rectangle)
{
    plane_light light;
    light.prepare(scene_);
    light.prepare_emission(scene_);
    for (int i = 0; i < 2000; ++i) {
        vector position;
        vector direction;
        color_t<float> power;
        float pdf = 0.0f;
        light.emit_photon(scene_, position, direction, power, pdf);
        // The light faces +z, so the front is z >= 0. Zero itself is allowed for a photon that
        // grazes the plane.
        ASSERT_GE(direction.z, 0.0f);
        ASSERT_NEAR(position.z, 0.0f, 1e-3f);
        ASSERT_LE(std::fabs(position.x), 250.0f);
        ASSERT_LE(std::fabs(position.y), 250.0f);
    }
}

TEST_F(light_rendering_test, directional_photons_start_on_a_disc_beyond_the_scene)
{
    pelarn::bounding_box box;
    box.min_x = box.min_y = box.min_z = -1;
    box.max_x = box.max_y = box.max_z = 1;
    scene_.set_bounding_box(box);
    // Straight down is among the directions because the disc's axes need a defined frame there
    // too.
    for (const vector& focus : {vector(0, 0, 1000), vector(0, -1000, 0), vector(300, 400, -500)}) {
        directional_light light;
        light.set_focus_local(focus);
        light.prepare(scene_);
        light.prepare_emission(scene_);
        // Half the diagonal of a cube that reaches from -1 to 1, the radius of the sphere around
        // the scene.
        const float r = std::sqrt(3.0f);
        const vector towards_light = -light.dir();
        EXPECT_NEAR(light.scene_radius(), r, 1e-6f);
        // The disc's centre lies 1.1 × 1.732, about 1.905, from the box's centre on the side the
        // light comes from. That is outside the sphere, so no part of the scene is behind the
        // photons' start.
        EXPECT_NEAR((light.disc_origin() - towards_light * (1.1f * r)).length(), 0.0f, 1e-5f);
        EXPECT_NEAR(light.disc_u().length(), r, 1e-5f);
        EXPECT_NEAR(light.disc_v().length(), r, 1e-5f);
        // Two axes of length r, at right angles to each other and to the direction, span a disc
        // that covers the sphere's whole cross-section.
        EXPECT_NEAR(dot_product(light.disc_u(), towards_light), 0.0f, 1e-5f);
        EXPECT_NEAR(dot_product(light.disc_v(), towards_light), 0.0f, 1e-5f);
        EXPECT_NEAR(dot_product(light.disc_u(), light.disc_v()), 0.0f, 1e-5f);
        for (int i = 0; i < 500; ++i) {
            vector position;
            vector direction;
            color_t<float> power;
            float pdf = 0.0f;
            light.emit_photon(scene_, position, direction, power, pdf);
            ASSERT_LE((position - light.disc_origin()).length(), r * 1.00001f);
            ASSERT_NEAR(dot_product(position - light.disc_origin(), towards_light), 0.0f, 1e-5f);
            ASSERT_EQ(direction, light.dir());
            // Uniform over the disc: one over π r², and r² is 3 here.
            ASSERT_FLOAT_EQ(pdf, 1.0f / (3.0f * light_pi));
        }
    }
}

// --- lights without extent ---

TEST_F(light_rendering_test, a_rectangle_without_area_shines_as_the_limit_of_a_shrinking_one)
{
    plane_light flat;
    // No width means no area, so one over the area would be infinite. The thin light beside it,
    // with an area of 0.01 × 500 = 5, shows the limit to be met.
    flat.set_width(0.0f);
    plane_light thin;
    thin.set_width(0.01f);
    for (plane_light* light : {&flat, &thin}) {
        light->prepare(scene_);
        light->prepare_emission(scene_);
    }
    const ray_hit far = light_test_hit(vector(0, 0, 1e5f), vector(0, 0, -1));
    vector wi;
    float flat_pdf = 0.0f;
    float thin_pdf = 0.0f;
    const color_t<float> flat_l = flat.illuminate(far, scene_, wi, flat_pdf);
    const color_t<float> thin_l = thin.illuminate(far, scene_, wi, thin_pdf);
    ASSERT_TRUE(std::isfinite(flat_l.r) && std::isfinite(flat_pdf));
    // Only the quotient is compared. Colour and pdf each depend on the area and need not match the
    // thin light's.
    EXPECT_NEAR(flat_l.r / flat_pdf, thin_l.r / thin_pdf, thin_l.r / thin_pdf * 1e-4f);
    EXPECT_FLOAT_EQ(flat.emitted_power(), thin.emitted_power());
    vector position;
    color_t<float> power;
    float pdf = 0.0f;
    flat.emit_photon(scene_, position, wi, power, pdf);
    ASSERT_TRUE(std::isfinite(power.r) && std::isfinite(pdf) && pdf > 0.0f);
    // A single photon already stands for the full power, so the tolerance can be much tighter than
    // for the averaged photons.
    EXPECT_NEAR(light_luminance(power) / pdf, flat.emitted_power(), flat.emitted_power() * 1e-5f);
}

TEST_F(light_rendering_test, a_segment_without_length_shines_as_the_limit_of_a_shrinking_one)
{
    line_light point;
    point.set_first_pos_local(vector(0, 0, 0));
    point.set_second_pos_local(vector(0, 0, 0));
    point.prepare(scene_);
    point.prepare_emission(scene_);
    const ray_hit hit = light_test_hit(vector(0, 0, 2000), vector(0, 0, -1));
    vector wi;
    float pdf = 0.0f;
    const color_t<float> l = point.illuminate(hit, scene_, wi, pdf);
    ASSERT_TRUE(std::isfinite(l.r) && std::isfinite(pdf) && pdf > 0.0f);
    EXPECT_EQ(wi, vector(0, 0, -1));
    // The radius is the focus's distance from the point, 1000; the point is 2000 away.
    EXPECT_FLOAT_EQ(l.r / pdf, light_pi / 4.0f);
    const float power = point.emitted_power();
    ASSERT_TRUE(std::isfinite(power));
    // The point sends colour × π × radius² into each unit of solid angle, here π × 1e6, and the
    // full sphere has 4π of them: about 3.95e7.
    EXPECT_FLOAT_EQ(power, 4.0f * light_pi * light_pi * 1e6f);
}

TEST_F(light_rendering_test, spot_photons_stay_inside_the_cone)
{
    std::unique_ptr<model> m(hard_spot());
    // Casting to a reference throws if the light is of another type, so no null check is needed.
    auto& spot = dynamic_cast<point_light&>(*m);
    spot.prepare(scene_);
    spot.prepare_emission(scene_);
    const vector axis = spot.dir().get_normalized();
    // Half of hard_spot's 60 degree angle; the two numbers must change together. Directions within
    // the cone have a cosine of at least 0.866.
    const float cos_half = std::cos(30.0f * pi / 180.0f);
    for (int i = 0; i < 5000; ++i) {
        vector position, direction;
        color_t<float> power;
        float pdf = 0.0f;
        spot.emit_photon(scene_, position, direction, power, pdf);
        ASSERT_GE(dot_product(direction, axis), cos_half - 1e-5f);
    }
}

} // namespace
} // namespace pelarn::test
