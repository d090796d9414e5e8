#include "rendering/photon_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "core/angle.h"
#include "io/document_serializer.h"
#include "rendering/bounding_box_measures.h"
#include "rendering/bsdf.h"
#include "rendering/lambertian.h"
#include "rendering/phong.h"
#include "rendering/photon_emittor.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/shared_work.h"
#include "rendering/specular_reflection.h"
#include "rendering/triangles_kd_tree.h"
#include "materials/rendering_material.h"
#include "util/xml_document.h"

namespace pelarn {
namespace {

// Named apart from the other tests of this folder: unity builds put files together.
const vector floor_up(0, 1, 0);

photon photon_at(const vector& position, const color_t<float>& power, const vector& travel)
{
    photon p;
    p.position = position;
    p.power = power;
    p.set_direction(travel);
    return p;
}

// A material whose lobes are made afresh for every hit.
class lobe_material : public rendering_material {
public:
    explicit lobe_material(std::function<void(bsdf&)> add_lobes) : add_lobes_(std::move(add_lobes)) {}
    color_t<float> shade(ray_hit&, rendering_scene&) const override { return color_t<float>(); }
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene&) const override
    {
        auto* b = new bsdf(hit.normal);
        add_lobes_(*b);
        return b;
    }
    bool is_trimmed(const ray_hit&) const override { return false; }

private:
    std::function<void(bsdf&)> add_lobes_;
};

const lobe_material white_diffuse([](bsdf& b) { b.add(new lambertian(color_t<float>(1, 1, 1))); });
const lobe_material grey_diffuse([](bsdf& b) { b.add(new lambertian(color_t<float>(0.5f, 0.5f, 0.5f))); });
// The grey diffuse lobe and a black glossy one.
const lobe_material grey_glossy([](bsdf& b) {
    b.add(new lambertian(color_t<float>(0.5f, 0.5f, 0.5f)));
    b.add(new phong(color_t<float>(), 10.0f));
});
const lobe_material mirror([](bsdf& b) { b.add(new specular_reflection(color_t<float>(1, 1, 1))); });

// A large floor triangle facing up, of the given material.
rendering_triangle floor_triangle(const rendering_material& m)
{
    const vector corners[3] = {vector(-100, 0, -100), vector(-100, 0, 100), vector(100, 0, 0)};
    const vector normals[3] = {floor_up, floor_up, floor_up};
    const uv uvs[3] = {};
    static rendering_vertex_arrays arrays;
    return rendering_triangle::make(arrays, corners, normals, uvs, &m);
}

// A hit on the floor triangle, seen from straight above.
ray_hit hit_on_floor(const vector& point, const rendering_triangle& floor)
{
    ray_hit hit;
    hit.triangle = &floor;
    hit.point = point;
    hit.normal = floor_up;
    hit.direction = -floor_up;
    return hit;
}

// --- Settings ---

TEST(photon_map_settings_test, start_at_their_defaults_and_reset_to_them)
{
    photon_map map;
    EXPECT_EQ(map.max_photon_count(), 50000);
    EXPECT_EQ(map.max_gather_count(), 500);
    EXPECT_EQ(map.max_gather_dist(), 100);
    EXPECT_TRUE(map.auto_gathering());
    EXPECT_FALSE(map.is_ready());
    map.set_max_photon_count(7);
    map.set_max_gather_count(8);
    map.set_max_gather_dist(9.9f);
    map.set_auto_gathering(false);
    EXPECT_EQ(map.max_gather_dist(), 9);
    map.reset();
    EXPECT_EQ(map.max_photon_count(), 50000);
    EXPECT_EQ(map.max_gather_count(), 500);
    EXPECT_EQ(map.max_gather_dist(), 100);
    EXPECT_TRUE(map.auto_gathering());
}

TEST(photon_map_settings_test, save_and_open_through_the_serializer)
{
    xml_document file("urn:pelarn:document", "pelarn-document");
    xercesc::DOMElement* element = &append_element(file.root(), "object");
    photon_map saved;
    saved.set_max_photon_count(1234);
    saved.set_max_gather_count(56);
    saved.set_max_gather_dist(7.0f);
    saved.set_auto_gathering(false);
    document_serializer writer(element, nullptr, true);
    saved.serialize(writer);

    photon_map opened;
    document_serializer reader(element, nullptr, false);
    opened.serialize(reader);
    EXPECT_EQ(opened.max_photon_count(), 1234);
    EXPECT_EQ(opened.max_gather_count(), 56);
    EXPECT_EQ(opened.max_gather_dist(), 7);
    EXPECT_FALSE(opened.auto_gathering());

    // Absent settings keep the current values.
    xercesc::DOMElement* empty = &append_element(file.root(), "object");
    document_serializer empty_reader(empty, nullptr, false);
    opened.serialize(empty_reader);
    EXPECT_EQ(opened.max_photon_count(), 1234);
    EXPECT_FALSE(opened.auto_gathering());
}

struct gathering_case {
    int max_photon_count;
    int gather_count;
    int gather_dist;
    // The scene box's diagonal.
    float diagonal = 1000.0f;
};

void PrintTo(const gathering_case& c, std::ostream* os)
{
    *os << c.max_photon_count << " photons, diagonal " << c.diagonal;
}

class photon_map_gathering_test : public ::testing::TestWithParam<gathering_case> {};

TEST_P(photon_map_gathering_test, automatic_gathering_follows_the_photon_count)
{
    photon_map map;
    map.set_max_photon_count(GetParam().max_photon_count);
    rendering_scene scene(1);
    const float k = GetParam().diagonal / 1000.0f;
    scene.set_bounding_box(make_box(vector(0, 0, 0), vector(600, 0, 800) * k));
    map.emit({}, scene);
    EXPECT_EQ(map.max_gather_count(), GetParam().gather_count);
    EXPECT_EQ(map.max_gather_dist(), GetParam().gather_dist);
    // The estimates reach as far as the share of the scene, untruncated.
    const float share = GetParam().max_photon_count > 0
                            ? std::sqrt(static_cast<float>(GetParam().gather_count) /
                                        static_cast<float>(GetParam().max_photon_count))
                            : 0.0f;
    EXPECT_FLOAT_EQ(map.gather_reach(), share * GetParam().diagonal);
    // No emitters: nothing stored, but the pass is done.
    EXPECT_TRUE(map.is_ready());
    EXPECT_TRUE(map.direct_photons().empty());
    EXPECT_EQ(map.scene_center(), vector(300, 0, 400) * k);
    EXPECT_FLOAT_EQ(map.scene_radius(), 0.5f * GetParam().diagonal);
    map.clear();
    EXPECT_FALSE(map.is_ready());

    // A later pass with a fixed distance gathers within the setting as it shows,
    // not within the last automatic pass's reach.
    map.set_auto_gathering(false);
    map.emit({}, scene);
    EXPECT_EQ(map.max_gather_dist(), GetParam().gather_dist);
    EXPECT_EQ(map.gather_reach(), static_cast<float>(GetParam().gather_dist));
}

INSTANTIATE_TEST_SUITE_P(cases, photon_map_gathering_test,
                         ::testing::Values(gathering_case{50000, 100, 44},  // sqrt(100 / 50000) x 1000 = 44.7
                                           gathering_case{499, 0, 0}, gathering_case{0, 0, 0},
                                           // A reach beyond the int keeps the largest int, not a wrapped one.
                                           gathering_case{50000, 100, std::numeric_limits<int>::max(), 1e12f}));

// --- Estimates ---

// `count` photons spread evenly over the square [-half, half]^2 of the floor, each
// of `power`, travelling along `travel`; balanced.
photon_kd_tree even_floor_photons(int count, float half, const color_t<float>& power, const vector& travel)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> pos(-half, half);
    photon_kd_tree list;
    for (int i = 0; i < count; ++i) list.add(photon_at(vector(pos(rng), 0, pos(rng)), power, travel));
    list.balance(make_box(vector(-half, -1, -half), vector(half, 1, half)));
    return list;
}

TEST(photon_map_estimate_test, even_photons_give_the_irradiance_they_carry)
{
    // 200000 photons of 0.002 on 400 square units: irradiance 1 per channel, and a
    // white diffuse floor sends 1 / pi of it toward every viewer.
    const color_t<float> power(0.002f, 0.001f, 0.0005f);
    const photon_kd_tree list = even_floor_photons(200000, 10.0f, power, -floor_up);
    photon_map map;
    map.set_max_gather_count(1000);
    map.set_max_gather_dist(5.0f);
    rendering_scene scene(5);
    const rendering_triangle floor = floor_triangle(white_diffuse);
    color_t<float> sum;
    const int points = 25;
    for (int i = 0; i < points; ++i) {
        const vector p(-4.0f + 2.0f * static_cast<float>(i % 5), 0, -4.0f + 2.0f * static_cast<float>(i / 5));
        const ray_hit hit = hit_on_floor(p, floor);
        sum += map.estimate_one(hit, list, scene);
    }
    const color_t<float> mean = sum / static_cast<float>(points);
    EXPECT_NEAR(mean.r, 1.0f / pi, 0.03f / pi);
    EXPECT_NEAR(mean.g, 0.5f / pi, 0.015f / pi);
    EXPECT_NEAR(mean.b, 0.25f / pi, 0.0075f / pi);
}

TEST(photon_map_estimate_test, a_glossy_surface_weighs_each_photon_by_its_direction)
{
    // A diffuse lobe plus a black glossy one: the per-photon sum must equal the
    // diffuse shortcut.
    const photon_kd_tree list = even_floor_photons(20000, 10.0f, color_t<float>(0.02f, 0.02f, 0.02f), -floor_up);
    photon_map map;
    map.set_max_gather_count(300);
    map.set_max_gather_dist(5.0f);
    rendering_scene scene(5);
    const rendering_triangle diffuse_floor = floor_triangle(grey_diffuse);
    const rendering_triangle glossy_floor = floor_triangle(grey_glossy);
    const color_t<float> a = map.estimate_one(hit_on_floor(vector(1, 0, 2), diffuse_floor), list, scene);
    const color_t<float> b = map.estimate_one(hit_on_floor(vector(1, 0, 2), glossy_floor), list, scene);
    EXPECT_GT(a.r, 0.0f);
    EXPECT_NEAR(b.r, a.r, 1e-4f * a.r);
}

TEST(photon_map_estimate_test, few_photons_use_the_full_reach_and_a_photon_on_the_rim_weighs_nothing)
{
    photon_kd_tree list;
    // Distances 0.5 and 1 from the point, and one exactly at the reach of 2.
    list.add(photon_at(vector(0.5f, 0, 0), color_t<float>(1, 1, 1), -floor_up));
    list.add(photon_at(vector(0, 0, 1), color_t<float>(2, 2, 2), -floor_up));
    list.add(photon_at(vector(-2, 0, 0), color_t<float>(100, 100, 100), -floor_up));
    list.balance(make_box(vector(-2, -1, -2), vector(2, 1, 2)));
    photon_map map;
    map.set_max_gather_count(500);
    map.set_max_gather_dist(2.0f);
    rendering_scene scene(5);
    const rendering_triangle floor = floor_triangle(white_diffuse);
    const ray_hit hit = hit_on_floor(vector(0, 0, 0), floor);
    // Cone weights 3 (1 - d / 2) over the disc of radius 2, reflected by R / pi.
    const float flux = 1.0f * 3.0f * 0.75f + 2.0f * 3.0f * 0.5f + 100.0f * 0.0f;
    const float expected = flux / pi / (pi * 4.0f);
    EXPECT_NEAR(map.estimate_one(hit, list, scene).r, expected, 1e-5f);
}

TEST(photon_map_estimate_test, light_from_behind_passes_only_through_transmitting_lobes)
{
    const photon_kd_tree list = even_floor_photons(2000, 5.0f, color_t<float>(1, 1, 1), floor_up);
    photon_map map;
    map.set_max_gather_count(50);
    map.set_max_gather_dist(3.0f);
    rendering_scene scene(5);
    const rendering_triangle floor = floor_triangle(white_diffuse);
    const ray_hit hit = hit_on_floor(vector(0, 0, 0), floor);
    EXPECT_EQ(map.estimate_one(hit, list, scene), color_t<float>());
}

TEST(photon_map_estimate_test, no_photon_in_reach_is_black)
{
    photon_kd_tree list;
    list.add(photon_at(vector(50, 0, 0), color_t<float>(1, 1, 1), -floor_up));
    list.balance(make_box(vector(-100, -1, -100), vector(100, 1, 100)));
    photon_map map;
    map.set_max_gather_dist(2.0f);
    rendering_scene scene(5);
    const rendering_triangle floor = floor_triangle(white_diffuse);
    const ray_hit hit = hit_on_floor(vector(0, 0, 0), floor);
    EXPECT_EQ(map.estimate_one(hit, list, scene), color_t<float>());
    map.set_max_gather_dist(100.0f);
    map.set_max_gather_count(0);
    EXPECT_EQ(map.estimate_one(hit, list, scene), color_t<float>());
}

// --- The photon pass ---

// Photons falling straight down from the rectangle [x0, x1] x [z0, z1] at height y,
// spread evenly over it; it counts its calls.
class falling_photons : public photon_emittor {
public:
    falling_photons(float x0, float x1, float y, float z0, float z1, float power)
        : x0_(x0), x1_(x1), y_(y), z0_(z0), z1_(z1), power_(power)
    {
    }
    void prepare_emission(rendering_scene&) override { ++prepared; }
    float emitted_power() const override { return power_; }
    void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                     float& pdf) const override
    {
        ++emitted;
        position = vector(x0_ + (x1_ - x0_) * scene.uniform(), y_, z0_ + (z1_ - z0_) * scene.uniform());
        direction = vector(0, -1, 0);
        power = color_t<float>(1, 1, 1);
        pdf = 1.0f / ((x1_ - x0_) * (z1_ - z0_));
    }

    int prepared = 0;
    // Atomic: the parts of a pass emit on several threads at once.
    mutable std::atomic<int> emitted{0};

private:
    float x0_, x1_, y_, z0_, z1_, power_;
};

// Triangles traced by one scene.
class traced_scene {
public:
    traced_scene() : scene(7) {}

    // The quad a, b, c, d (counter-clockwise seen from its front).
    void add_quad(const vector& a, const vector& b, const vector& c, const vector& d, const rendering_material& m)
    {
        const vector n = cross_product(b - a, c - a).get_normalized();
        const vector normals[3] = {n, n, n};
        const uv uvs[3] = {};
        const vector first[3] = {a, b, c};
        const vector second[3] = {a, c, d};
        triangles_.push_back(rendering_triangle::make(arrays_, first, normals, uvs, &m));
        triangles_.push_back(rendering_triangle::make(arrays_, second, normals, uvs, &m));
    }

    void build(const bounding_box& box)
    {
        tree_.build(triangles_, box, 4, 0);
        scene.set_ray_tracer(std::make_unique<ray_tracer>(tree_));
        scene.set_bounding_box(box);
    }

    // Another thread's scene over the same triangles, drawing from stream `stream`
    // of base seed `seed`.
    std::unique_ptr<rendering_scene> thread_scene(std::uint32_t seed, int stream) const
    {
        auto s = std::make_unique<rendering_scene>(seed, stream);
        s->set_ray_tracer(std::make_unique<ray_tracer>(tree_));
        s->set_bounding_box(scene.bounding_box());
        return s;
    }

    rendering_scene scene;

private:
    rendering_vertex_arrays arrays_;
    std::vector<rendering_triangle> triangles_;
    triangles_kd_tree tree_;
};

TEST(photon_map_emit_test, a_diffuse_floor_shows_the_light_that_fell_on_it)
{
    traced_scene t;
    t.add_quad(vector(-10, 0, -10), vector(-10, 0, 10), vector(10, 0, 10), vector(10, 0, -10), white_diffuse);
    t.build(make_box(vector(-10, -1, -10), vector(10, 6, 10)));
    // Unit power per photon over 400 square units, scaled by the photons emitted:
    // irradiance 1 everywhere on the floor.
    falling_photons light(-10, 10, 5, -10, 10, 1.0f);
    photon_map map;
    map.set_auto_gathering(false);
    map.set_max_photon_count(20000);
    map.set_max_gather_count(400);
    map.set_max_gather_dist(5.0f);
    map.emit({&light}, t.scene);
    EXPECT_TRUE(map.is_ready());
    EXPECT_EQ(light.prepared, 1);
    // Every photon lands once and bounces away into the empty sky.
    EXPECT_EQ(map.stored_count(), 20000);
    EXPECT_EQ(light.emitted, 20000);
    EXPECT_EQ(map.direct_photons().size(), 20000u);
    EXPECT_TRUE(map.indirect_photons().empty());
    EXPECT_TRUE(map.caustic_photons().empty());
    // Power 1 over a density of 1 / 400 per square unit, shared by 20000 photons.
    EXPECT_NEAR(map.direct_photons()[0].power.g, 400.0f / 20000.0f, 1e-6f);

    const rendering_triangle floor = floor_triangle(white_diffuse);
    color_t<float> sum;
    for (int i = 0; i < 9; ++i) {
        const vector p(-4.0f + 4.0f * static_cast<float>(i % 3), 0, -4.0f + 4.0f * static_cast<float>(i / 3));
        sum += map.radiance(hit_on_floor(p, floor), t.scene);
    }
    EXPECT_NEAR(sum.g / 9.0f, 1.0f / pi, 0.05f / pi);
}

// The floor above, lit the same way, at other sizes, with automatic gathering: the
// estimates gather within the same share of the scene at every size, also where that
// distance is less than one unit (the setting then shows 0).
struct photon_scale_case {
    const char* name;
    float scale;
};

void PrintTo(const photon_scale_case& c, std::ostream* os) { *os << c.name; }

class photon_map_scene_size_test : public ::testing::TestWithParam<photon_scale_case> {};

TEST_P(photon_map_scene_size_test, automatic_gathering_lights_a_floor_of_any_size)
{
    const float s = GetParam().scale;
    traced_scene t;
    t.add_quad(vector(-10, 0, -10) * s, vector(-10, 0, 10) * s, vector(10, 0, 10) * s, vector(10, 0, -10) * s,
               white_diffuse);
    const bounding_box box = make_box(vector(-10, -1, -10) * s, vector(10, 6, 10) * s);
    t.build(box);
    falling_photons light(-10 * s, 10 * s, 5 * s, -10 * s, 10 * s, 1.0f);
    photon_map map;
    map.set_max_photon_count(100000);
    map.emit({&light}, t.scene);
    EXPECT_EQ(map.max_gather_count(), 200);
    // sqrt(200 / 100000) of the diagonal.
    const float reach = std::sqrt(0.002f) * box_diagonal(box);
    EXPECT_FLOAT_EQ(map.gather_reach(), reach);
    EXPECT_EQ(map.max_gather_dist(), static_cast<int>(reach));

    const rendering_triangle floor = floor_triangle(white_diffuse);
    color_t<float> sum;
    for (int i = 0; i < 25; ++i) {
        const vector p(-6.0f + 3.0f * static_cast<float>(i % 5), 0, -6.0f + 3.0f * static_cast<float>(i / 5));
        sum += map.radiance(hit_on_floor(p * s, floor), t.scene);
    }
    // Irradiance 1 everywhere on the floor, whatever its size.
    EXPECT_NEAR(sum.g / 25.0f, 1.0f / pi, 0.05f / pi);
}

INSTANTIATE_TEST_SUITE_P(scales, photon_map_scene_size_test,
                         ::testing::Values(photon_scale_case{"a_hundredfold", 100.0f},
                                           photon_scale_case{"full_size", 1.0f},
                                           photon_scale_case{"a_hundredth", 0.01f},
                                           photon_scale_case{"a_ten_thousandth", 0.0001f}),
                         [](const ::testing::TestParamInfo<photon_scale_case>& info) { return info.param.name; });

TEST(photon_map_emit_test, light_off_a_mirror_lands_in_the_caustic_list)
{
    traced_scene t;
    // A mirror tilted 45 degrees, facing up and toward +x: falling light leaves it
    // along +x, toward a diffuse wall at x = 5 that faces it.
    t.add_quad(vector(-1, 1, -1), vector(-1, 1, 1), vector(1, -1, 1), vector(1, -1, -1), mirror);
    t.add_quad(vector(5, -5, -5), vector(5, -5, 5), vector(5, 5, 5), vector(5, 5, -5), white_diffuse);
    t.build(make_box(vector(-2, -6, -6), vector(6, 6, 6)));
    falling_photons light(-0.5f, 0.5f, 3, -0.5f, 0.5f, 1.0f);
    photon_map map;
    map.set_max_photon_count(2000);
    map.emit({&light}, t.scene);

    ASSERT_FALSE(map.direct_photons().empty());
    ASSERT_FALSE(map.caustic_photons().empty());
    for (const photon& p : map.direct_photons().photons()) EXPECT_NEAR(p.position.x + p.position.y, 0.0f, 1e-4f);
    const float each = 1.0f / static_cast<float>(light.emitted);
    for (const photon& p : map.caustic_photons().photons()) {
        EXPECT_NEAR(p.position.x, 5.0f, 1e-4f);
        EXPECT_GT(p.direction().x, 0.999f);
        // A mirror of white passes all of the power on.
        EXPECT_NEAR(p.power.r, each, 1e-3f * each);
    }
}

TEST(photon_map_emit_test, photons_bouncing_in_a_closed_box_never_carry_more_than_the_light_gave)
{
    // Walls that keep 80 % of the light: a path goes on for many bounces, and its
    // later photons are spared by Russian roulette, which must not raise their power
    // above what the light gave (one such photon once lit a patch of a render).
    static const lobe_material light_grey([](bsdf& b) { b.add(new lambertian(color_t<float>(0.8f, 0.8f, 0.8f))); });
    traced_scene t;
    const vector a(-5, 0, -5), b(-5, 0, 5), c(5, 0, 5), d(5, 0, -5);
    const vector up(0, 6, 0);
    t.add_quad(a, b, c, d, light_grey);                // floor
    t.add_quad(d + up, c + up, b + up, a + up, light_grey); // ceiling
    t.add_quad(a, a + up, b + up, b, light_grey);      // x = -5
    t.add_quad(c, c + up, d + up, d, light_grey);      // x = 5
    t.add_quad(b, b + up, c + up, c, light_grey);      // z = 5
    t.add_quad(d, d + up, a + up, a, light_grey);      // z = -5
    t.build(make_box(vector(-6, -1, -6), vector(6, 7, 6)));
    falling_photons light(-1, 1, 5, -1, 1, 1.0f);
    photon_map map;
    map.set_max_photon_count(20000);
    map.emit({&light}, t.scene);

    ASSERT_FALSE(map.direct_photons().empty());
    ASSERT_FALSE(map.indirect_photons().empty());
    const float given = map.direct_photons()[0].power.r;
    float direct = 0.0f;
    for (const photon& p : map.direct_photons().photons()) direct += p.power.r;
    float strongest = 0.0f;
    float indirect = 0.0f;
    for (const photon& p : map.indirect_photons().photons()) {
        strongest = std::max(strongest, p.power.r);
        indirect += p.power.r;
    }
    EXPECT_LE(strongest, given * 1.0001f);
    // Still the light that arrives on average: every bounce keeps 0.8 of it, so the
    // later bounces bring 0.8 + 0.8^2 + ... = 4 times the light of the first.
    EXPECT_NEAR(indirect / direct, 4.0f, 0.2f);
}

// Walls that reflect a share of the light, all of it, more than arrives (allowed for
// a material's lobes) or so much more that a few bounces overflow a float: in a
// closed box whose light cannot leave, every path ends, the pass stores no more
// bounced photons than the count asks for, no photon carries a power that is not a
// number, and walls that reflect more light are never darker.
struct closed_box_case {
    const char* name;
    float reflectance;
    int photons;
};

void PrintTo(const closed_box_case& c, std::ostream* os) { *os << c.name; }

class photon_map_closed_box_test : public ::testing::TestWithParam<closed_box_case> {};

// The light the bounced photons bring against the light of the first hits, in a
// closed box of walls of reflectance `r`; fills `map`.
float closed_box_pass(photon_map& map, float r, int photons)
{
    const lobe_material walls([r](bsdf& b) { b.add(new lambertian(color_t<float>(r, r, r))); });
    traced_scene t;
    const vector a(-5, 0, -5), b(-5, 0, 5), c(5, 0, 5), d(5, 0, -5);
    const vector up(0, 6, 0);
    t.add_quad(a, b, c, d, walls);
    t.add_quad(d + up, c + up, b + up, a + up, walls);
    t.add_quad(a, a + up, b + up, b, walls);
    t.add_quad(c, c + up, d + up, d, walls);
    t.add_quad(b, b + up, c + up, c, walls);
    t.add_quad(d, d + up, a + up, a, walls);
    t.build(make_box(vector(-6, -1, -6), vector(6, 7, 6)));
    falling_photons light(-1, 1, 5, -1, 1, 1.0f);
    map.set_max_photon_count(photons);
    map.emit({&light}, t.scene);
    double direct = 0.0;
    for (const photon& p : map.direct_photons().photons()) direct += p.power.r;
    double bounced = 0.0;
    for (const photon_kd_tree* list : {&map.indirect_photons(), &map.caustic_photons()}) {
        for (const photon& p : list->photons()) bounced += p.power.r;
    }
    return static_cast<float>(bounced / direct);
}

TEST_P(photon_map_closed_box_test, every_path_ends_within_the_count_and_no_photon_is_not_a_number)
{
    const closed_box_case& c = GetParam();
    photon_map map;
    const float ratio = closed_box_pass(map, c.reflectance, c.photons);
    EXPECT_TRUE(map.is_ready());
    const std::size_t bounced = map.indirect_photons().size() + map.caustic_photons().size();
    EXPECT_LE(bounced, static_cast<std::size_t>(c.photons));
    EXPECT_GT(bounced, 0u);
    // A path ends at the bounce limit at the latest, so the count is shared by
    // several paths.
    EXPECT_GE(map.direct_photons().size(), static_cast<std::size_t>(c.photons / photon_map::max_bounces));
    int not_finite = 0;
    for (const photon_kd_tree* list : {&map.direct_photons(), &map.indirect_photons(), &map.caustic_photons()}) {
        for (const photon& p : list->photons())
            not_finite += std::isfinite(p.power.r) && std::isfinite(p.power.g) && std::isfinite(p.power.b) ? 0 : 1;
    }
    EXPECT_EQ(not_finite, 0);
    ASSERT_TRUE(std::isfinite(ratio));
    if (c.reflectance >= 1.0f) {
        photon_map white;
        EXPECT_GE(ratio, 0.9f * closed_box_pass(white, 1.0f, c.photons));
    }
}

INSTANTIATE_TEST_SUITE_P(walls, photon_map_closed_box_test,
                         ::testing::Values(closed_box_case{"reflecting_0_8", 0.8f, 5000},
                                           closed_box_case{"reflecting_all", 1.0f, 5000},
                                           closed_box_case{"reflecting_1_7", 1.7f, 5000},
                                           closed_box_case{"reflecting_1e30", 1e30f, 5000},
                                           // Fewer photons than one path's bounces.
                                           closed_box_case{"reflecting_all_few_photons", 1.0f, 10}),
                         [](const ::testing::TestParamInfo<closed_box_case>& info) { return info.param.name; });

TEST(photon_map_emit_test, emitters_without_power_share_the_photons_evenly)
{
    traced_scene t;
    t.add_quad(vector(-10, 0, -10), vector(-10, 0, 10), vector(10, 0, 10), vector(10, 0, -10), white_diffuse);
    t.build(make_box(vector(-10, -1, -10), vector(10, 6, 10)));
    falling_photons a(-1, 1, 5, -1, 1, 0.0f);
    falling_photons b(-1, 1, 5, -1, 1, 0.0f);
    photon_map map;
    map.set_max_photon_count(4000);
    map.emit({&a, &b}, t.scene);
    EXPECT_EQ(a.emitted + b.emitted, 4000);
    EXPECT_NEAR(a.emitted, 2000, 150);
}

TEST(photon_map_emit_test, a_stop_request_ends_the_pass_with_what_it_has)
{
    traced_scene t;
    t.add_quad(vector(-10, 0, -10), vector(-10, 0, 10), vector(10, 0, 10), vector(10, 0, -10), white_diffuse);
    t.build(make_box(vector(-10, -1, -10), vector(10, 6, 10)));
    falling_photons light(-1, 1, 5, -1, 1, 1.0f);
    photon_map map;
    const std::atomic<bool> stop{true};
    map.emit({&light}, t.scene, &stop);
    EXPECT_EQ(light.emitted, 0);
    EXPECT_TRUE(map.direct_photons().empty());
    EXPECT_TRUE(map.is_ready());
}

TEST(photon_map_emit_test, photons_that_never_land_end_the_pass_at_ten_times_the_count)
{
    traced_scene t;
    t.add_quad(vector(-10, 0, -10), vector(-10, 0, 10), vector(10, 0, 10), vector(10, 0, -10), white_diffuse);
    t.build(make_box(vector(-10, -1, -10), vector(10, 6, 10)));
    // Beside the floor: every photon falls past it.
    falling_photons light(20, 21, 5, 20, 21, 1.0f);
    photon_map map;
    map.set_max_photon_count(100);
    map.emit({&light}, t.scene);
    EXPECT_EQ(light.emitted, 1000);
    EXPECT_EQ(map.stored_count(), 0);
    EXPECT_TRUE(map.is_ready());
}

TEST(photon_map_emit_test, the_pass_can_be_watched_and_its_photons_read_by_other_threads)
{
    traced_scene t;
    t.add_quad(vector(-10, 0, -10), vector(-10, 0, 10), vector(10, 0, 10), vector(10, 0, -10), white_diffuse);
    t.build(make_box(vector(-10, -1, -10), vector(10, 6, 10)));
    falling_photons light(-10, 10, 5, -10, 10, 1.0f);
    photon_map map;
    map.set_max_photon_count(20000);

    // The progress display polls the count while the pass runs.
    int last_seen = 0;
    std::thread pass([&] { map.emit({&light}, t.scene); });
    while (!map.is_ready()) {
        const int seen = map.stored_count();
        EXPECT_GE(seen, last_seen);
        last_seen = seen;
    }
    pass.join();
    EXPECT_EQ(map.stored_count(), 20000);

    // Every rendering thread then estimates with its own scene.
    const rendering_triangle floor = floor_triangle(white_diffuse);
    std::vector<std::thread> readers;
    std::vector<float> results(4);
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&, i] {
            rendering_scene scene(static_cast<std::uint32_t>(100 + i));
            results[static_cast<std::size_t>(i)] = map.radiance(hit_on_floor(vector(0, 0, 0), floor), scene).g;
        });
    }
    for (std::thread& r : readers) r.join();
    for (float r : results) EXPECT_EQ(r, results[0]);
    EXPECT_GT(results[0], 0.0f);
}

// --- A pass in parts ---

// A floor with a grey wall beside it: photons fall on the floor, and some of them
// bounce on to the wall, so that the indirect list fills too.
void build_floor_and_wall(traced_scene& t)
{
    t.add_quad(vector(-10, 0, -10), vector(-10, 0, 10), vector(10, 0, 10), vector(10, 0, -10), grey_diffuse);
    t.add_quad(vector(10, 0, -10), vector(10, 0, 10), vector(10, 10, 10), vector(10, 10, -10), grey_diffuse);
    t.add_quad(vector(10, 0, -10), vector(10, 10, -10), vector(10, 10, 10), vector(10, 0, 10), grey_diffuse);
    t.build(make_box(vector(-10, -1, -10), vector(11, 11, 10)));
}

// Every field of every photon of the three lists, in order.
std::vector<float> photon_fields(const photon_map& map)
{
    std::vector<float> fields;
    for (const photon_kd_tree* list : {&map.direct_photons(), &map.indirect_photons(), &map.caustic_photons()}) {
        fields.push_back(-1.0f);
        for (const photon& p : list->photons()) {
            fields.insert(fields.end(), {p.power.r, p.power.g, p.power.b, p.position.x, p.position.y,
                                         p.position.z, static_cast<float>(p.axis), static_cast<float>(p.theta),
                                         static_cast<float>(p.phi)});
        }
    }
    return fields;
}

TEST(photon_map_parts_test, a_pass_of_one_part_is_the_pass_of_one_thread)
{
    traced_scene t;
    build_floor_and_wall(t);
    falling_photons light(-10, 10, 5, -10, 10, 1.0f);

    photon_map whole;
    whole.set_max_photon_count(3000);
    const std::unique_ptr<rendering_scene> whole_scene = t.thread_scene(99, 0);
    whole.emit({&light}, *whole_scene);

    photon_map in_steps;
    in_steps.set_max_photon_count(3000);
    const std::unique_ptr<rendering_scene> step_scene = t.thread_scene(99, 0);
    in_steps.begin_pass({&light}, *step_scene, 1);
    EXPECT_EQ(in_steps.part_quota(0), 3000);
    in_steps.trace_part(0, *step_scene);
    in_steps.end_pass();

    EXPECT_FALSE(whole.indirect_photons().empty());
    EXPECT_EQ(photon_fields(in_steps), photon_fields(whole));
    // The thread's numbers go on from the same point afterwards.
    EXPECT_EQ(step_scene->uniform(), whole_scene->uniform());
    EXPECT_EQ(step_scene->sampler().uniform(), whole_scene->sampler().uniform());
}

TEST(photon_map_parts_test, parts_give_one_map_whichever_thread_runs_first)
{
    traced_scene t;
    build_floor_and_wall(t);
    falling_photons light(-10, 10, 5, -10, 10, 1.0f);
    constexpr int parts = 4;

    // The parts one after the other, last part first, on this thread.
    photon_map in_turn;
    in_turn.set_max_photon_count(3001);
    {
        std::vector<std::unique_ptr<rendering_scene>> scenes;
        for (int i = 0; i < parts; ++i) scenes.push_back(t.thread_scene(5, i));
        in_turn.begin_pass({&light}, *scenes[0], parts);
        for (int i = parts - 1; i >= 0; --i) in_turn.trace_part(i, *scenes[static_cast<std::size_t>(i)]);
        in_turn.end_pass();
    }

    // The parts at once on four threads, which then share the balancing.
    photon_map at_once;
    at_once.set_max_photon_count(3001);
    {
        std::vector<std::unique_ptr<rendering_scene>> scenes;
        for (int i = 0; i < parts; ++i) scenes.push_back(t.thread_scene(5, i));
        at_once.begin_pass({&light}, *scenes[0], parts);
        shared_work work;
        work.open();
        std::atomic<int> traced{0};
        std::vector<std::thread> threads;
        for (int i = 1; i < parts; ++i) {
            threads.emplace_back([&, i] {
                at_once.trace_part(i, *scenes[static_cast<std::size_t>(i)]);
                ++traced;
                work.help_until_closed();
            });
        }
        at_once.trace_part(0, *scenes[0]);
        // Every part must have returned before the parts are joined.
        while (traced.load() < parts - 1) std::this_thread::yield();
        at_once.end_pass(&work);
        work.close();
        for (std::thread& th : threads) th.join();
    }

    // The quota shares the count out: the first part takes the odd photon.
    EXPECT_EQ(in_turn.part_quota(0), 751);
    EXPECT_EQ(in_turn.part_quota(3), 750);
    // Each part ends once its paths reach its quota.
    EXPECT_GE(in_turn.stored_count(), 3001);
    EXPECT_EQ(at_once.stored_count(), in_turn.stored_count());
    EXPECT_FALSE(at_once.indirect_photons().empty());
    EXPECT_EQ(photon_fields(at_once), photon_fields(in_turn));
}

} // namespace
} // namespace pelarn
