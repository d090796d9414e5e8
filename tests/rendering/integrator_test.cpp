// The surface integrators: which one a render uses, direct light by kind of light,
// toon shading, and mirror rays with their depth limit.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "core/idle_task_queue.h"
#include "rendering/bsdf.h"
#include "rendering/final_gather_integrator.h"
#include "rendering/path_trace_integrator.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/photon_map_integrator.h"
#include "rendering/ray_hit.h"
#include "rendering/render_run_test_fixture.h"
#include "rendering/rendering_light.h"
#include "rendering/specular_reflection.h"
#include "rendering/surface_integrator.h"
#include "rendering/whitted_integrator.h"

namespace pelarn::test {
namespace {

// A light of one kind that arrives from straight above (+z) with a fixed colour,
// unshadowed; an area light reports the pdf it is given.
class fixed_light : public rendering_light {
public:
    fixed_light(int type, color_t<float> colour, int samples = 1, float pdf = 1.0f, vector direction = vector(0, 0, 1))
        : type_(type), colour_(colour), samples_(samples), pdf_(pdf), direction_(direction)
    {
    }
    int light_type() const override { return type_; }
    int sampling_count() const override { return samples_; }
    color_t<float> illuminate(const ray_hit&, rendering_scene&, vector& direction, float& pdf) const override
    {
        direction = direction_;
        pdf = type_ == delta_light_type ? 0.0f : pdf_;
        return colour_;
    }
    void prepare(rendering_scene&) override {}
    bool is_used_in_rendering() const override { return true; }

private:
    int type_;
    color_t<float> colour_;
    int samples_;
    float pdf_;
    vector direction_;
};

// A perfect mirror of colour 1 that shows nothing of its own.
class mirror_material : public rendering_material {
public:
    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override { return scene.radiance(hit); }
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene&) const override
    {
        auto* b = new bsdf(hit.normal);
        b->add(new specular_reflection(color_t<float>::white()));
        return b;
    }
    bool is_trimmed(const ray_hit&) const override { return false; }
};

constexpr float integrator_pi = 3.1415927f;

class integrator_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_idle_tasks();
        renderer.set_use_default_light(false);
        renderer.set_camera(&camera);
        renderer.resize_image(4, 4);
    }
    void TearDown() override { clear_idle_tasks(); }

    // The centre pixel of a render of a floor of reflectance `albedo` under the lights.
    color_t<float> render_floor(const color_t<float>& albedo)
    {
        const diffuse_test_material floor(albedo, color_t<float>());
        add_floor_quad(renderer, 100.0f, &floor);
        EXPECT_TRUE(renderer.render_now());
        return renderer.image().at(2, 2);
    }

    parallel_test_camera camera;
    pelarn_renderer renderer;
};

struct choice_case {
    std::string name;
    bool use_gi;
    int algorithm;
    bool use_cache;
    std::string expected;
};

void PrintTo(const choice_case& c, std::ostream* os)
{
    *os << c.name;
}

std::string kind_of(surface_integrator* i)
{
    if (auto* p = dynamic_cast<path_trace_integrator*>(i))
        return p->cache() ? "path tracing with cache" : "path tracing";
    if (auto* f = dynamic_cast<final_gather_integrator*>(i))
        return f->cache() ? "final gathering with cache" : "final gathering";
    if (dynamic_cast<photon_map_integrator*>(i))
        return "photon map";
    if (dynamic_cast<whitted_integrator*>(i))
        return "whitted";
    return "unknown";
}

class integrator_choice_test : public integrator_test, public ::testing::WithParamInterface<choice_case> {};

TEST_P(integrator_choice_test, follows_the_global_illumination_settings)
{
    const choice_case& c = GetParam();
    renderer.set_use_gi(c.use_gi);
    renderer.set_gi_algorithm(static_cast<rendering_gi_algorithm>(c.algorithm));
    renderer.set_use_cache(c.use_cache);
    EXPECT_EQ(kind_of(make_surface_integrator(renderer).get()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    all, integrator_choice_test,
    ::testing::Values(choice_case{"gi_off_with_photon_map_algorithm", false, 2, true, "whitted"},
                      choice_case{"path_tracing_with_cache", true, 1, true, "path tracing with cache"},
                      choice_case{"path_tracing_without_cache", true, 1, false, "path tracing"},
                      choice_case{"photon_map", true, 2, true, "photon map"},
                      choice_case{"final_gathering_with_cache", true, 0, true, "final gathering with cache"},
                      choice_case{"final_gathering_without_cache", true, 0, false, "final gathering"},
                      choice_case{"unknown_algorithm_gathers", true, 7, false, "final gathering"}),
    [](const ::testing::TestParamInfo<choice_case>& info) { return info.param.name; });

TEST_F(integrator_test, direct_light_of_each_kind_reaches_a_diffuse_floor)
{
    // Reflectance 0.5: delta light colour x R / pi x cos; area light the same divided
    // by its pdf and averaged; ambient light colour x R.
    fixed_light delta(rendering_light::delta_light_type, color_t<float>(1.0f, 0.0f, 0.0f));
    fixed_light area(rendering_light::area_light_type, color_t<float>(0.0f, 2.0f, 0.0f), 3, 0.5f);
    fixed_light ambient(rendering_light::ambient_light_type, color_t<float>(0.0f, 0.0f, 0.4f));
    renderer.add_light(&delta);
    renderer.add_light(&area);
    renderer.add_light(&ambient);

    const color_t<float> c = render_floor(color_t<float>(0.5f, 0.5f, 0.5f));

    EXPECT_FLOAT_EQ(c.r, 0.5f / integrator_pi);
    EXPECT_FLOAT_EQ(c.g, 2.0f * 0.5f / integrator_pi / 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.4f * 0.5f);
}

TEST_F(integrator_test, an_area_light_without_samples_adds_nothing)
{
    fixed_light area(rendering_light::area_light_type, color_t<float>(1.0f, 1.0f, 1.0f), 0);
    renderer.add_light(&area);
    EXPECT_EQ(render_floor(color_t<float>(1.0f, 1.0f, 1.0f)), color_t<float>::black());
}

TEST_F(integrator_test, toon_shading_replaces_the_cosine_of_direct_light_by_the_gradation)
{
    // The light arrives at 60 degrees from the floor's normal: cosine 0.5.
    const vector slanted(0.0f, 0.8660254f, 0.5f);
    fixed_light delta(rendering_light::delta_light_type, color_t<float>(1.0f, 1.0f, 1.0f), 1, 1.0f, slanted);
    fixed_light ambient(rendering_light::ambient_light_type, color_t<float>(0.1f, 0.1f, 0.1f));
    renderer.add_light(&delta);
    renderer.add_light(&ambient);
    renderer.set_toon_shading(true);

    const color_t<float> c = render_floor(color_t<float>(1.0f, 1.0f, 1.0f));

    const float toon = renderer.toon_gradation().value(0.5f);
    EXPECT_FLOAT_EQ(c.r, toon / integrator_pi + 0.1f);  // the ambient term keeps no cosine
}

TEST_F(integrator_test, a_mirror_shows_the_background_even_when_missed_camera_rays_do_not)
{
    const mirror_material mirror;
    add_floor_quad(renderer, 100.0f, &mirror);
    renderer.set_show_back(false);
    const color_t<float> below(0.3f, 0.6f, 0.9f);
    renderer.back().set_below_color(below);  // the mirrored ray travels along +z: y = 0 is below

    ASSERT_TRUE(renderer.render_now());

    const color_t<float> c = renderer.image().at(2, 2);
    EXPECT_FLOAT_EQ(c.r, below.r);
    EXPECT_FLOAT_EQ(c.b, below.b);
}

TEST_F(integrator_test, mirror_rays_stop_at_the_depth_limit)
{
    // A corner of two mirrors: the camera ray turns to +x at the first, back up to
    // +z at the second, and leaves the scene. It needs two levels of recursion.
    const mirror_material mirror;
    const color_t<float> sky(0.3f, 0.6f, 0.9f);
    renderer.back().set_below_color(sky);  // a ray along +z: y = 0 counts as below
    for (const int depth : {1, 2}) {
        renderer.set_max_trace(depth);
        add_quad(renderer, vector(-5, -50, 5), vector(5, -50, -5), vector(5, 50, -5), vector(-5, 50, 5), &mirror);
        add_quad(renderer, vector(5, 50, -5), vector(5, -50, -5), vector(15, -50, 5), vector(15, 50, 5), &mirror);
        ASSERT_TRUE(renderer.render_now());
        const color_t<float> expected = depth == 1 ? color_t<float>::black() : sky;
        EXPECT_NEAR(renderer.image().at(2, 2).b, expected.b, 1e-5f) << "max_trace " << depth;
    }
}

} // namespace
} // namespace pelarn::test
