// Furnace tests: scenes whose exact answer is known. A white diffuse sphere under a
// sky of one colour everywhere shows that colour; a closed room whose walls all
// reflect a share rho and emit Le glows with Le / (1 - rho) everywhere; a room lit by
// a point light looks the same whichever global-illumination algorithm renders it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/idle_task_queue.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_source.h"
#include "models/mesh_records.h"
#include "models/point_light.h"
#include "models/primitive_generators.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/render_run_test_fixture.h"

namespace pelarn::test {
namespace {

constexpr int image_width = 32;
constexpr int image_height = 24;
// The seed of the renders whose figure must repeat.
constexpr std::uint32_t fixed_seed = 1;

class furnace_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_idle_tasks();
        renderer.set_use_default_light(false);
        renderer.set_camera(&camera);
        renderer.resize_image(image_width, image_height);
        renderer.set_thread_count(2);
    }
    void TearDown() override { clear_idle_tasks(); }

    // The room: a closed box of side 40 around the origin whose faces look inward.
    // The camera inside sees its far wall over the whole image.
    void build_room(const rendering_material& walls)
    {
        std::vector<vertex> vertices;
        std::vector<face> faces;
        box_mesh(vertices, faces, vector(), vector(40.0f, 40.0f, 40.0f), 1, 1, 1);
        add_mesh(renderer, vertices, faces, &walls, true);
    }

    void render()
    {
        ASSERT_TRUE(renderer.render());
        renderer.wait_until_idle(60000);
        ASSERT_FALSE(renderer.is_busy());
        run_idle_tasks();
    }

    // For a figure held to a bound only a few of its standard deviations away: one
    // thread and a fixed seed give the same figure on every run. The clock's seed,
    // and the order in which two threads take the blocks, would now and then carry
    // it past the bound.
    void render_with_fixed_numbers()
    {
        renderer.set_thread_count(1);
        renderer.set_base_seed(fixed_seed);
        render();
    }

    parallel_test_camera camera{10.0f};
    pelarn_renderer renderer;
};

// Relative difference of one channel.
double relative_error(float value, float expected)
{
    return std::fabs(static_cast<double>(value) - expected) / expected;
}

TEST_F(furnace_test, a_white_diffuse_sphere_under_a_uniform_sky_shows_the_sky)
{
    const float sky = 0.6f;
    const diffuse_test_material white(color_t<float>(1.0f, 1.0f, 1.0f), color_t<float>());
    std::vector<vertex> vertices;
    std::vector<face> faces;
    const vector centre;
    sphere_mesh(vertices, faces, centre, vector(20.0f, 20.0f, 20.0f), 48, 24);
    add_mesh(renderer, vertices, faces, &white, false, &centre);
    camera.set_height(100.0f);
    // 0.5 film units per pixel: the sphere's outline is a circle of 20 pixels.
    renderer.resize_image(64, 48);
    renderer.back().set_above_color(color_t<float>(sky, sky, sky));
    renderer.back().set_below_color(color_t<float>(sky, sky, sky));
    renderer.back().set_use_ibl(true);
    // The mean over the disc below spreads by about 0.3 % of the sky from seed to
    // seed: 1 % is some three and a half deviations, so the numbers are fixed.
    renderer.back().set_sampling_count(400);

    render_with_fixed_numbers();

    // The disc of pixels well inside the sphere's outline.
    color_t<float> sum;
    int count = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) - 32.0f;
            const float dy = 23.0f - static_cast<float>(y);
            if (dx * dx + dy * dy > 16.0f * 16.0f)
                continue;
            sum += renderer.image().at(x, y);
            ++count;
        }
    }
    ASSERT_GT(count, 700);
    EXPECT_LT(relative_error(sum.g / static_cast<float>(count), sky), 0.01) << sum.g / static_cast<float>(count);
}

struct emitting_room_case {
    std::string name;
    bool use_cache;
};

void PrintTo(const emitting_room_case& c, std::ostream* os)
{
    *os << c.name;
}

class emitting_room_test : public furnace_test, public ::testing::WithParamInterface<emitting_room_case> {};

TEST_P(emitting_room_test, path_tracing_finds_le_over_one_minus_rho)
{
    const float rho = 0.5f;
    const float le = 0.2f;
    const diffuse_test_material walls(color_t<float>(rho, rho, rho), color_t<float>(le, le, le));
    build_room(walls);
    renderer.set_use_gi(true);
    renderer.set_gi_algorithm(gi_path_tracing);
    renderer.set_use_cache(GetParam().use_cache);
    renderer.set_sampling_count(16);

    render();

    const color_t<float> mean = mean_colour(renderer, 0, 0, image_width, image_height);
    EXPECT_LT(relative_error(mean.r, le / (1.0f - rho)), 0.02) << mean.r;
}

INSTANTIATE_TEST_SUITE_P(furnace, emitting_room_test,
                         ::testing::Values(emitting_room_case{"without_cache", false},
                                           emitting_room_case{"with_cache", true}),
                         [](const ::testing::TestParamInfo<emitting_room_case>& info) { return info.param.name; });

TEST_F(furnace_test, a_room_lit_by_a_point_light_looks_alike_whatever_the_global_illumination)
{
    // Half of the light every wall receives goes on to the others: about 40 % of what
    // the camera sees arrives indirectly, so each algorithm's indirect light counts.
    const diffuse_test_material walls(color_t<float>(0.5f, 0.5f, 0.5f), color_t<float>());
    point_light lamp;
    lamp.set_radius(10.0f);
    renderer.set_use_gi(true);
    renderer.set_sampling_count(16);

    const auto mean_of = [&](rendering_gi_algorithm algorithm, bool use_cache) {
        build_room(walls);
        renderer.add_light(&lamp);
        renderer.set_gi_algorithm(algorithm);
        renderer.set_use_cache(use_cache);
        // The photon map's mean spreads by about 1.5 % from seed to seed, so the
        // 5 % below is only some three deviations: the numbers are fixed.
        render_with_fixed_numbers();
        return mean_colour(renderer, 0, 0, image_width, image_height).g;
    };
    const float path_traced = mean_of(gi_path_tracing, false);
    const float gathered = mean_of(gi_final_gathering, true);
    const float photons = mean_of(gi_photon_map, false);

    // Direct light alone averages about 0.09 over the wall; the whole light about 0.155.
    EXPECT_NEAR(path_traced, 0.155f, 0.01f);
    EXPECT_LT(relative_error(gathered, path_traced), 0.05) << gathered << " / " << path_traced;
    EXPECT_LT(relative_error(photons, path_traced), 0.05) << photons << " / " << path_traced;
}

// A source of one colour everywhere, looked up either way, without slopes.
class one_colour_source : public texture_source {
public:
    explicit one_colour_source(const color_t<float>& c) : colour_(c) {}
    one_colour_source* clone() const override { return new one_colour_source(*this); }
    bool uses_uv() const override { return false; }
    color_t<float> color_at_position(const vector&) const override { return colour_; }
    color_t<float> color_at_uv(const uv&) const override { return colour_; }
    void differential_at_position(const vector&, color_t<float>& dx, color_t<float>& dy,
                                  color_t<float>& dz) const override
    {
        dx = dy = dz = color_t<float>();
    }
    void differential_at_uv(const uv&, color_t<float>& du, color_t<float>& dv) const override
    {
        du = dv = color_t<float>();
    }
    wxImage thumbnail() const override { return wxImage(32, 32); }
    wxImage large_thumbnail() const override { return wxImage(96, 96); }

private:
    color_t<float> colour_;
};

struct lobe_value_case {
    std::string name;
    float diffuse;
    float colour;      // of the diffuse colour's three channels
    bool nan_layer;    // a diffuse layer of alpha 1 whose source is NaN everywhere
    double brightness; // the image's mean over that of diffuse 1, colour 0.8
};

void PrintTo(const lobe_value_case& c, std::ostream* os)
{
    *os << c.name;
}

class lobe_value_test : public furnace_test, public ::testing::WithParamInterface<lobe_value_case> {
protected:
    // The room's walls of diffuse `diffuse` and colour `colour`, lit by a point light
    // in its middle: direct light only, unless `gi`.
    color_t<float> mean_of(float diffuse, float colour, bool nan_layer, bool gi)
    {
        normal_material walls;
        walls.set_suspend_thumbnail(true);
        walls.set_specular(0.0f);
        walls.set_diffuse(diffuse);
        walls.set_diffuse_color(color_t<float>(colour, colour, colour));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        one_colour_source nan_source(color_t<float>(nan, nan, nan));
        texture layer;
        if (nan_layer) {
            layer.set_source(&nan_source);
            walls.textures().push_back(&layer);
        }
        point_light lamp;
        lamp.set_radius(10.0f);
        build_room(walls);
        renderer.add_light(&lamp);
        renderer.set_use_gi(gi);
        renderer.set_gi_algorithm(gi_path_tracing);
        renderer.set_use_cache(false);
        renderer.set_sampling_count(4);
        render_with_fixed_numbers();
        for (int y = 0; y < image_height; ++y) {
            for (int x = 0; x < image_width; ++x) {
                const color_t<float> p = renderer.image().at(x, y);
                for (const float v : {p.r, p.g, p.b})
                    EXPECT_TRUE(std::isfinite(v) && v >= 0.0f) << v << " at " << x << ", " << y;
            }
        }
        const color_t<float> mean = mean_colour(renderer, 0, 0, image_width, image_height);
        if (nan_layer)
            walls.textures().erase(walls.textures().begin());
        return mean;
    }
};

TEST_P(lobe_value_test, a_wall_lit_directly_is_as_bright_as_its_lobe_and_every_pixel_stays_finite)
{
    const lobe_value_case& c = GetParam();
    const float reference = mean_of(1.0f, 0.8f, false, false).g;
    ASSERT_GT(reference, 0.0f);
    const float mean = mean_of(c.diffuse, c.colour, c.nan_layer, false).g;
    if (c.brightness == 0.0)
        EXPECT_EQ(mean, 0.0f);
    else
        EXPECT_LT(relative_error(mean / reference, static_cast<float>(c.brightness)), 0.001)
            << mean << " / " << reference;
    // Light that goes on bouncing off such walls: each pixel is checked above.
    mean_of(c.diffuse, c.colour, c.nan_layer, true);
}

INSTANTIATE_TEST_SUITE_P(
    furnace, lobe_value_test,
    ::testing::Values(lobe_value_case{"half", 0.5f, 0.8f, false, 0.5},
                      lobe_value_case{"one", 1.0f, 0.8f, false, 1.0},
                      lobe_value_case{"one_and_a_half", 1.5f, 0.8f, false, 1.5},
                      lobe_value_case{"two", 2.0f, 0.8f, false, 2.0},
                      lobe_value_case{"huge", 1e30f, 0.8f, false, 1e30},
                      lobe_value_case{"negative", -1.0f, 0.8f, false, 0.0},
                      lobe_value_case{"overflowing_to_infinity", 1e30f, 1e30f, false, 0.0},
                      lobe_value_case{"nan_from_a_layer", 1.0f, 0.8f, true, 0.0}),
    [](const ::testing::TestParamInfo<lobe_value_case>& info) { return info.param.name; });

} // namespace
} // namespace pelarn::test
