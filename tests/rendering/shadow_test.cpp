// What a shadow ray lets through: nothing across an opaque surface, everything with
// shadows off, the product of the transparent surfaces' colours with coloured
// shadows; only surfaces facing the point stop the first cast, and only surfaces
// nearer than a point light count. Then the blend by a light's shadow strength.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_source.h"
#include "rendering/light_visibility.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_scene_data.h"

namespace pelarn::test {
namespace {

using colour = color_t<float>;

enum class surface_kind { opaque, transparent, cut_away };

// One triangle across the z axis at height z, large enough for every ray of the
// tests; facing the point at the origin (normal -z) or away from it.
struct surface {
    float z;
    bool facing_point;
    surface_kind kind;
};

struct shadow_case {
    const char* name;
    bool show_shadow;
    bool show_shadow_color;
    std::vector<surface> surfaces;
    // Height of a point light on the z axis; 0 for a light at infinity along +z.
    float light_z;
    colour expected;
};

void PrintTo(const shadow_case& c, std::ostream* os)
{
    *os << c.name;
}

// A source of black everywhere: a trim layer of alpha 1 over it cuts the whole surface.
class black_source : public texture_source {
public:
    black_source* clone() const override { return new black_source(*this); }
    bool uses_uv() const override { return true; }
    colour color_at_position(const vector&) const override { return colour(); }
    colour color_at_uv(const uv&) const override { return colour(); }
    void differential_at_position(const vector&, colour&, colour&, colour&) const override {}
    void differential_at_uv(const uv&, colour&, colour&) const override {}
    wxImage thumbnail() const override { return wxImage(32, 32); }
    wxImage large_thumbnail() const override { return wxImage(96, 96); }
};

// The three materials of the table: the default normal material (no refraction
// lobe), one whose refraction lobe has colour (0.5, 1, 1), and one cut away
// everywhere by a trim layer.
class shadow_materials {
public:
    shadow_materials()
    {
        transparent.set_transparency(1.0f);
        transparent.set_transparency_color(colour(0.5f, 1, 1));
        trim.set_texture_type(texture_type::Trim);
        trim.set_alpha(1.0f);
        trim.set_source(&black);
        cut_away.textures().push_back(&trim);
    }
    ~shadow_materials() { cut_away.textures().erase(cut_away.textures().begin()); }

    const normal_material& of(surface_kind kind) const
    {
        switch (kind) {
        case surface_kind::transparent: return transparent;
        case surface_kind::cut_away: return cut_away;
        default: return opaque;
        }
    }

    black_source black;
    texture trim;
    normal_material opaque;
    normal_material transparent;
    normal_material cut_away;
};

// A record of a point that no query found: the shadow ray starts at the point itself.
ray_hit at(const vector& point)
{
    ray_hit hit;
    hit.point = point;
    return hit;
}

void add_surface(rendering_scene_data& data, const surface& s, const rendering_material& m)
{
    vector a(-50, -50, s.z);
    vector b(0, 50, s.z);
    vector c(50, -50, s.z);
    // (a, b, c) winds to a face normal of -z: seen from the origin, its front.
    if (!s.facing_point)
        std::swap(b, c);
    const vector n = s.facing_point ? vector(0, 0, -1) : vector(0, 0, 1);
    const vector positions[3] = {a, b, c};
    const vector normals[3] = {n, n, n};
    const uv uvs[3] = {uv(0, 0), uv(1, 0), uv(0, 1)};
    data.add_triangle(positions, normals, uvs, &m);
}

class shadow_ray_table : public ::testing::TestWithParam<shadow_case> {};

TEST_P(shadow_ray_table, lets_through_the_hand_computed_colour)
{
    const shadow_case& c = GetParam();
    shadow_materials materials;
    rendering_scene_data data;
    for (const surface& s : c.surfaces) add_surface(data, s, materials.of(s.kind));
    rendering_scene::settings_copy settings;
    settings.show_shadow = c.show_shadow;
    settings.show_shadow_color = c.show_shadow_color;
    std::unique_ptr<rendering_scene> scene = data.make_scene(settings, 11u, 0);
    data.build_kd_tree(*scene);

    const vector point(0, 0, 0);
    const vector light(0, 0, c.light_z);
    const colour t = trace_shadow_ray(*scene, at(point), vector(0, 0, 1), c.light_z != 0 ? &light : nullptr);
    EXPECT_EQ(t, c.expected) << t.r << ' ' << t.g << ' ' << t.b;
}

const colour white(1, 1, 1);
const colour black(0, 0, 0);
const surface opaque_front{1, true, surface_kind::opaque};
const surface opaque_back{1, false, surface_kind::opaque};
const surface glass_front_1{1, true, surface_kind::transparent};
const surface glass_back_1{1, false, surface_kind::transparent};
const surface glass_back_2{2, false, surface_kind::transparent};
const surface glass_front_3{3, true, surface_kind::transparent};
const surface opaque_front_3{3, true, surface_kind::opaque};
const surface cut_front{1, true, surface_kind::cut_away};

INSTANTIATE_TEST_SUITE_P(
    table, shadow_ray_table,
    ::testing::Values(
        shadow_case{"shadows_off_ignore_an_opaque_surface", false, false, {opaque_front}, 0, white},
        shadow_case{"shadows_off_ignore_it_with_coloured_shadows_too", false, true, {opaque_front}, 0, white},
        shadow_case{"nothing_in_the_way", true, false, {}, 0, white},
        shadow_case{"opaque_surface_blocks", true, false, {opaque_front}, 0, black},
        shadow_case{"transparent_surface_blocks_without_coloured_shadows", true, false, {glass_front_1}, 0, black},
        shadow_case{"surface_facing_away_does_not_block", true, false, {opaque_back}, 0, white},
        shadow_case{"point_light_before_the_surface", true, false, {opaque_front_3}, 2, white},
        shadow_case{"point_light_behind_the_surface", true, false, {opaque_front}, 2, black},
        shadow_case{"cut_away_surface_lets_light_through", true, false, {cut_front}, 0, white},
        shadow_case{"coloured_opaque_surface_blocks", true, true, {opaque_front}, 0, black},
        shadow_case{"coloured_one_glass", true, true, {glass_front_1}, 0, colour(0.5f, 1, 1)},
        shadow_case{"coloured_two_glasses_the_second_seen_from_behind",
                    true, true, {glass_front_1, glass_back_2}, 0, colour(0.25f, 1, 1)},
        shadow_case{"coloured_first_glass_facing_away_is_not_seen", true, true, {glass_back_1}, 0, white},
        shadow_case{"coloured_glass_then_opaque", true, true, {glass_front_1, opaque_front_3}, 0, black},
        shadow_case{"coloured_point_light_between_two_glasses",
                    true, true, {glass_front_1, glass_front_3}, 2, colour(0.5f, 1, 1)},
        shadow_case{"coloured_cut_away_surface_lets_light_through", true, true, {cut_front}, 0, white}),
    [](const ::testing::TestParamInfo<shadow_case>& info) { return std::string(info.param.name); });

TEST(shadow_ray_test, a_ray_starting_on_a_surface_does_not_meet_that_surface)
{
    shadow_materials materials;
    rendering_scene_data data;
    add_surface(data, surface{0, true, surface_kind::opaque}, materials.opaque);
    rendering_scene::settings_copy settings;
    settings.show_shadow = true;
    for (bool coloured : {false, true}) {
        settings.show_shadow_color = coloured;
        std::unique_ptr<rendering_scene> scene = data.make_scene(settings, 1u, 0);
        data.build_kd_tree(*scene);
        // Leaving the surface at its own point, towards its front and its back.
        EXPECT_EQ(trace_shadow_ray(*scene, at(vector(0, 0, 0)), vector(0, 0, -1), nullptr), white);
        EXPECT_EQ(trace_shadow_ray(*scene, at(vector(0, 0, 0)), vector(0, 0, 1), nullptr), white);
    }
}

// A shadow ray from a hit leaves it on the side of the light, by as much as the hit
// point's rounding may have moved it. A thin slab's far face lies within that reach
// where coordinates are large (at 1e6 a rounding of the point reaches about 0.5): from
// the wrong side the ray would meet that face, which faces it, and put the slab's
// lit side in its own shadow.
TEST(shadow_ray_test, a_ray_from_a_hit_leaves_on_the_side_of_its_light)
{
    shadow_materials materials;
    rendering_scene_data data;
    const float near_face = 1e6f;
    add_surface(data, surface{near_face, true, surface_kind::opaque}, materials.opaque);
    add_surface(data, surface{near_face + 0.25f, false, surface_kind::opaque}, materials.opaque);
    rendering_scene::settings_copy settings;
    settings.show_shadow = true;
    std::unique_ptr<rendering_scene> scene = data.make_scene(settings, 1u, 0);
    data.build_kd_tree(*scene);
    ray_hit hit;
    ASSERT_TRUE(scene->trace(hit, vector(0, 0, 0), vector(0, 0, 1), 3));
    ASSERT_FLOAT_EQ(hit.point.z, near_face);
    ASSERT_GT(hit.leave_offset.length(), 0.25f);
    const vector light(0, 0, 0);
    EXPECT_EQ(trace_shadow_ray(*scene, hit, vector(0, 0, -1), &light), white);
    EXPECT_EQ(trace_shadow_ray(*scene, hit, vector(0, 0, -1), nullptr), white);
}

// ---- the blend by a light's shadow strength ---------------------------------------

struct filter_case {
    const char* name;
    colour light;
    colour transmission;
    float strength;
    colour expected;
};

void PrintTo(const filter_case& c, std::ostream* os)
{
    *os << c.name;
}

class attenuate_by_filter_table : public ::testing::TestWithParam<filter_case> {};

TEST_P(attenuate_by_filter_table, blends_towards_the_transmission)
{
    const filter_case& c = GetParam();
    EXPECT_EQ(attenuate_by_filter(c.light, c.transmission, c.strength), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    table, attenuate_by_filter_table,
    ::testing::Values(filter_case{"strength_zero_ignores_the_shadow", colour(2, 1, 0.5f), black, 0, colour(2, 1, 0.5f)},
                      filter_case{"full_strength_full_shadow_is_black", colour(2, 1, 0.5f), black, 1, black},
                      filter_case{"half_strength_halves", colour(2, 1, 0.5f), black, 0.5f, colour(1, 0.5f, 0.25f)},
                      filter_case{"full_strength_takes_the_filter_colour", colour(2, 2, 2), colour(0.5f, 1, 0.25f),
                                  1, colour(1, 2, 0.5f)},
                      filter_case{"white_filter_changes_nothing", colour(2, 1, 0.5f), white, 0.75f,
                                  colour(2, 1, 0.5f)}),
    [](const ::testing::TestParamInfo<filter_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelarn::test
