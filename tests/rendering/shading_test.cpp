// How the normal material shades a hit: the lobes it builds from its colours and
// layers, the emission and bump normal of its shading, the trimming test, the
// displacement height, and the backlight wrapper that turns reflection into
// transmission. Expected values are worked out by hand from the material's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "materials/brdf_to_btdf.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_source.h"
#include "rendering/bsdf.h"
#include "rendering/default_rendering_material.h"
#include "rendering/lambertian.h"
#include "rendering/phong.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/specular_reflection.h"
#include "rendering/specular_transmission.h"
#include "rendering/surface_integrator.h"

namespace pelarn::test {
namespace {

using colour = color_t<float>;

// A source of one colour everywhere, looked up by uv or by position, with constant
// slopes: (along u, along v) or (along x, y, z).
class constant_source : public texture_source {
public:
    constant_source(bool by_uv, const colour& c, const colour& d1 = {}, const colour& d2 = {}, const colour& d3 = {})
        : by_uv_(by_uv), colour_(c), d1_(d1), d2_(d2), d3_(d3)
    {
    }
    constant_source* clone() const override { return new constant_source(*this); }
    bool uses_uv() const override { return by_uv_; }
    // The lookup that does not fit the source answers 9 in each channel, far from the expected
    // values, so a material that asks the wrong way fails its case.
    colour color_at_position(const vector&) const override { return by_uv_ ? colour(9, 9, 9) : colour_; }
    colour color_at_uv(const uv&) const override { return by_uv_ ? colour_ : colour(9, 9, 9); }
    // Unlike the colour lookups, the slopes do not check by_uv_: d1 and d2 serve as the x and y
    // slopes here and as the u and v slopes in the uv version.
    void differential_at_position(const vector&, colour& dx, colour& dy, colour& dz) const override
    {
        dx = d1_;
        dy = d2_;
        dz = d3_;
    }
    void differential_at_uv(const uv&, colour& du, colour& dv) const override
    {
        du = d1_;
        dv = d2_;
    }
    wxImage thumbnail() const override { return wxImage(32, 32); }
    wxImage large_thumbnail() const override { return wxImage(96, 96); }

private:
    bool by_uv_;
    colour colour_;
    colour d1_;
    colour d2_;
    colour d3_;
};

// Answers a fixed radiance and keeps the shading normal it was shown.
class recording_integrator : public surface_integrator {
public:
    colour radiance(const ray_hit& hit, rendering_scene&) override
    {
        // The normal must be copied during the call, because shade puts the old one back into the
        // hit before it returns.
        seen_normal = hit.normal;
        ++calls;
        return answer;
    }
    // This grey is the base that the shade cases add their emission to.
    colour answer{0.25f, 0.25f, 0.25f};
    vector seen_normal;
    int calls = 0;
};

// A material with its own layers and sources; the material goes first, before the
// layers it listens to.
class material_under_test {
public:
    material_under_test() : material_(std::make_unique<normal_material>()) {}
    // Layers must outlive the material and sources must outlive the layers. Members are destroyed
    // in reverse order of declaration, which gives the same sequence, so keep the declaration
    // order below if this reset is ever dropped.
    ~material_under_test() { material_.reset(); }

    normal_material& m() { return *material_; }

    // Takes ownership of source, which may be null to make a layer without one. Layers join the
    // material's list in the order of the calls, and that is the order in which they blend.
    void add_layer(texture_type type, float alpha, texture_source* source)
    {
        if (source)
            sources_.emplace_back(source);
        // Each texture has its own allocation, so the pointer given to the material stays valid
        // when layers_ grows.
        layers_.push_back(std::make_unique<texture>());
        texture& t = *layers_.back();
        t.set_texture_type(type);
        t.set_alpha(alpha);
        t.set_source(source);
        material_->textures().push_back(&t);
    }

private:
    std::vector<std::unique_ptr<texture_source>> sources_;
    std::vector<std::unique_ptr<texture>> layers_;
    std::unique_ptr<normal_material> material_;
};

// The triangle (0,0,0), (2,0,0), (0,2,0) with uvs (0,0), (1,0), (0,1), facing +z.
const rendering_triangle& test_triangle()
{
    // The arrays are static like the triangle and constructed before it, so they are ready when
    // make fills them and are destroyed after it.
    static rendering_vertex_arrays arrays;
    static const rendering_triangle t = [] {
        const vector positions[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
        const vector normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const uv uvs[3] = {uv(0, 0), uv(1, 0), uv(0, 1)};
        return rendering_triangle::make(arrays, positions, normals, uvs, nullptr);
    }();
    return t;
}

// The fields agree with each other: b1 = b2 = 0.25 along the edges (2,0,0) and (0,2,0) gives the
// point (0.5, 0.5, 0) and the uv (0.25, 0.25). The ray runs along -z, against the normal. The
// triangle is static, so the pointer stays valid in the returned copy.
ray_hit hit_on_triangle()
{
    ray_hit hit;
    hit.triangle = &test_triangle();
    hit.point = vector(0.5f, 0.5f, 0.0f);
    hit.direction = vector(0, 0, -1);
    hit.normal = vector(0, 0, 1);
    hit.uv = uv(0.25f, 0.25f);
    hit.distance = 1.0f;
    hit.b1 = 0.25f;
    hit.b2 = 0.25f;
    hit.sides = 1;
    return hit;
}

std::string text_of(const colour& c)
{
    std::ostringstream os;
    // Six digits hide float rounding, so that 0.2f prints as 0.2 and the lobes can be compared as
    // text.
    os << std::setprecision(6) << c.r << ' ' << c.g << ' ' << c.b;
    return os.str();
}

// The lobes of a bsdf in order, with their parameters.
std::string describe(const bsdf_component& c)
{
    if (const auto* l = dynamic_cast<const lambertian*>(&c))
        return "lambertian(" + text_of(l->reflectance()) + ")";
    if (const auto* p = dynamic_cast<const phong*>(&c)) {
        std::ostringstream os;
        os << "phong(" << text_of(p->colour()) << "; " << p->exponent() << ")";
        return os.str();
    }
    if (const auto* r = dynamic_cast<const specular_reflection*>(&c))
        return "mirror(" + text_of(r->colour()) + ")";
    if (const auto* t = dynamic_cast<const specular_transmission*>(&c)) {
        std::ostringstream os;
        os << "refraction(" << text_of(t->colour()) << "; " << t->index_of_refraction() << ")";
        return os.str();
    }
    // The wrapper is described by recursion on the lobe inside it, which gives for example
    // through[lambertian(0.5 0 0)].
    if (const auto* b = dynamic_cast<const brdf_to_btdf*>(&c))
        return "through[" + describe(b->inner()) + "]";
    // No expected text contains this word, so a lobe kind that is not handled above fails its case
    // instead of going unnoticed.
    return "unknown";
}

std::string describe(const bsdf& b)
{
    std::string s;
    // Lobes are joined in component order, so the expected texts fix the order in which the
    // material adds them as well as their values.
    for (std::size_t i = 0; i < b.size(); ++i) s += (i ? " " : "") + describe(b.component(i));
    return s.empty() ? "none" : s;
}

// ---- the lobes of make_bsdf -------------------------------------------------------

struct lobes_case {
    const char* name;
    // Runs inside the test body on a fresh material, before make_bsdf is called, so no case sees
    // the settings of another.
    std::function<void(material_under_test&)> setup;
    const char* expected;
};

void PrintTo(const lobes_case& c, std::ostream* os)
{
    *os << c.name;
}

class normal_material_lobes : public ::testing::TestWithParam<lobes_case> {};

TEST_P(normal_material_lobes, match_the_hand_computed_lobes)
{
    material_under_test t;
    GetParam().setup(t);
    rendering_scene scene(1u);
    const ray_hit hit = hit_on_triangle();
    // make_bsdf returns a raw pointer that the caller has to delete.
    const std::unique_ptr<bsdf> b(t.m().make_bsdf(hit, scene));
    EXPECT_EQ(describe(*b), GetParam().expected);
    EXPECT_EQ(b->n(), hit.normal);
}

const colour red(1, 0, 0);
const colour blue(0, 0, 1);

// The lambdas run only when their test runs, so each constant_source is created then and handed
// straight to add_layer, which owns it. An amount of 0 removes a lobe altogether; many cases set
// specular to 0 so that only the diffuse lobe is left to compare.
INSTANTIATE_TEST_SUITE_P(
    table, normal_material_lobes,
    ::testing::Values(
        lobes_case{"defaults", [](material_under_test&) {}, "lambertian(1 1 1) phong(0.2 0.2 0.2; 30)"},
        lobes_case{"diffuse_amount_scales_its_colour",
                   [](material_under_test& t) {
                       // The amount multiplies the colour channel by channel: 0.5 * (1, 0.5, 0) =
                       // (0.5, 0.25, 0).
                       t.m().set_diffuse(0.5f);
                       t.m().set_diffuse_color(colour(1, 0.5f, 0));
                       t.m().set_specular(0);
                   },
                   "lambertian(0.5 0.25 0)"},
        lobes_case{"diffuse_layer_of_alpha_one_replaces_the_colour",
                   [](material_under_test& t) {
                       t.m().set_specular(0);
                       t.add_layer(texture_type::Diffuse, 1.0f, new constant_source(true, blue));
                   },
                   "lambertian(0 0 1)"},
        lobes_case{"diffuse_layer_of_alpha_half_averages_and_the_amount_still_scales",
                   [](material_under_test& t) {
                       // Half red and half blue is (0.5, 0, 0.5), and the amount 0.5 then halves
                       // it to (0.25, 0, 0.25). Scaling red before the blend would give (0.25, 0,
                       // 0.5) instead, so the case also fixes the order of the two steps.
                       t.m().set_specular(0);
                       t.m().set_diffuse(0.5f);
                       t.m().set_diffuse_color(red);
                       t.add_layer(texture_type::Diffuse, 0.5f, new constant_source(false, blue));
                   },
                   "lambertian(0.25 0 0.25)"},
        lobes_case{"two_diffuse_layers_blend_in_list_order",
                   [](material_under_test& t) {
                       // The first layer replaces red with blue, and the second mixes in half
                       // green to give (0, 0.5, 0.5). In the reverse order the blue layer of alpha
                       // one would cover everything and leave (0, 0, 1).
                       t.m().set_specular(0);
                       t.m().set_diffuse_color(red);
                       t.add_layer(texture_type::Diffuse, 1.0f, new constant_source(true, blue));
                       t.add_layer(texture_type::Diffuse, 0.5f, new constant_source(true, colour(0, 1, 0)));
                   },
                   "lambertian(0 0.5 0.5)"},
        lobes_case{"a_layer_without_source_or_of_another_type_changes_nothing",
                   [](material_under_test& t) {
                       t.m().set_specular(0);
                       t.add_layer(texture_type::Diffuse, 1.0f, nullptr);
                       // A specular layer must not reach the diffuse colour, and the specular
                       // amount of 0 keeps the glossy lobe out although this layer has a source.
                       t.add_layer(texture_type::Specular, 1.0f, new constant_source(true, blue));
                   },
                   "lambertian(1 1 1)"},
        lobes_case{"mirror_and_refraction_follow_the_glossy_lobe",
                   [](material_under_test& t) {
                       // Sharpness becomes the exponent of the glossy lobe and refraction the
                       // index of the transmitting one. The transparency amount scales its colour:
                       // 0.5 * (1, 0.5, 0.5) = (0.5, 0.25, 0.25).
                       t.m().set_specular_sharpness(12);
                       t.m().set_reflection(0.8f);
                       t.m().set_transparency(0.5f);
                       t.m().set_transparency_color(colour(1, 0.5f, 0.5f));
                       t.m().set_refraction(1.5f);
                   },
                   "lambertian(1 1 1) phong(0.2 0.2 0.2; 12) mirror(0.8 0.8 0.8) refraction(0.5 0.25 0.25; 1.5)"},
        lobes_case{"backlight_comes_last_as_a_transmitting_lambertian",
                   [](material_under_test& t) {
                       // Diffuse and specular are both switched off, so the backlight is the only
                       // lobe left.
                       t.m().set_diffuse(0);
                       t.m().set_specular(0);
                       t.m().set_backlight(0.5f);
                       t.m().set_backlight_color(red);
                   },
                   "through[lambertian(0.5 0 0)]"},
        lobes_case{"backlight_of_black_colour_adds_nothing",
                   [](material_under_test& t) {
                       // A full amount times black is still black, and a black lobe is left out of
                       // the bsdf instead of being added with zero weight.
                       t.m().set_backlight(1.0f);
                       t.m().set_backlight_color(colour());
                   },
                   "lambertian(1 1 1) phong(0.2 0.2 0.2; 30)"},
        lobes_case{"all_colours_black_give_an_empty_bsdf",
                   [](material_under_test& t) {
                       // The reflection amount is 1 here, so only its black colour keeps the
                       // mirror out. make_bsdf still returns an object, one with no components,
                       // which describe prints as none.
                       t.m().set_diffuse_color(colour());
                       t.m().set_specular_color(colour());
                       t.m().set_reflection(1);
                       t.m().set_reflection_color(colour());
                   },
                   "none"}),
    [](const ::testing::TestParamInfo<lobes_case>& info) { return std::string(info.param.name); });

// ---- shade: emission and bump normal ------------------------------------------------

struct shade_case {
    const char* name;
    std::function<void(material_under_test&)> setup;
    // The integrator's 0.25 in each channel plus the emission of the material.
    colour expected_colour;
    vector expected_normal;  // what the integrator reads during the call
};

void PrintTo(const shade_case& c, std::ostream* os)
{
    *os << c.name;
}

class normal_material_shade : public ::testing::TestWithParam<shade_case> {};

TEST_P(normal_material_shade, adds_emission_and_shows_the_integrator_the_bumped_normal)
{
    material_under_test t;
    GetParam().setup(t);
    rendering_scene scene(1u);
    auto integrator = std::make_unique<recording_integrator>();
    // The reference is taken before the move. Only ownership passes to the scene, so it stays
    // valid for as long as the scene keeps the integrator.
    recording_integrator& seen = *integrator;
    scene.set_integrator(std::move(integrator));
    // The hit is not const because shade changes its normal for the length of the integrator call.
    ray_hit hit = hit_on_triangle();

    const colour c = t.m().shade(hit, scene);

    EXPECT_EQ(seen.calls, 1);
    EXPECT_NEAR(c.r, GetParam().expected_colour.r, 1e-6f);
    EXPECT_NEAR(c.g, GetParam().expected_colour.g, 1e-6f);
    EXPECT_NEAR(c.b, GetParam().expected_colour.b, 1e-6f);
    EXPECT_NEAR(seen.seen_normal.x, GetParam().expected_normal.x, 1e-5f);
    EXPECT_NEAR(seen.seen_normal.y, GetParam().expected_normal.y, 1e-5f);
    EXPECT_NEAR(seen.seen_normal.z, GetParam().expected_normal.z, 1e-5f);
    // The bumped normal has to be normalized again after the tilt; the component checks alone are
    // ten times looser.
    EXPECT_NEAR(seen.seen_normal.length(), 1.0f, 1e-6f);
    EXPECT_EQ(hit.normal, vector(0, 0, 1)) << "the hit's own normal is put back";
}

// Grey slopes have the luminance of their value (the weights add up to 1). The test
// triangle has edges e1 = (2,0,0), e2 = (0,2,0), so T1 = x, T2 = y, and the uv
// changes per unit length du1 = 1/2, dv1 = 0, du2 = 0, dv2 = 1/2; with N = z,
// N x T2 = -x and N x T1 = y.
INSTANTIATE_TEST_SUITE_P(
    table, normal_material_shade,
    ::testing::Values(
        shade_case{"plain_material_returns_the_integrator_value", [](material_under_test&) {},
                   colour(0.25f, 0.25f, 0.25f), vector(0, 0, 1)},
        shade_case{"emission_is_added_on_top",
                   [](material_under_test& t) {
                       // The emission is 2 * (1, 0.5, 0) = (2, 1, 0), and the integrator's 0.25 is
                       // added to each channel.
                       t.m().set_radiance(2.0f);
                       t.m().set_radiance_color(colour(1, 0.5f, 0));
                   },
                   colour(2.25f, 1.25f, 0.25f), vector(0, 0, 1)},
        shade_case{"radiation_layer_blends_into_the_emission",
                   [](material_under_test& t) {
                       // Black blended half and half with white is 0.5; times the amount 1 and
                       // plus 0.25 that makes 0.75. With a black base colour, the emission comes
                       // from the layer alone.
                       t.m().set_radiance(1.0f);
                       t.m().set_radiance_color(colour(0, 0, 0));
                       t.add_layer(texture_type::Radiation, 0.5f, new constant_source(true, colour(1, 1, 1)));
                   },
                   colour(0.75f, 0.75f, 0.75f), vector(0, 0, 1)},
        shade_case{"bump_layer_without_source_keeps_the_normal",
                   [](material_under_test& t) { t.add_layer(texture_type::Bump, 1.0f, nullptr); },
                   colour(0.25f, 0.25f, 0.25f), vector(0, 0, 1)},
        shade_case{"flat_bump_source_keeps_the_normal",
                   [](material_under_test& t) {
                       // Only slopes tilt the normal: a white source with zero slopes has height
                       // but no direction to lean in.
                       t.add_layer(texture_type::Bump, 1.0f, new constant_source(true, colour(1, 1, 1)));
                   },
                   colour(0.25f, 0.25f, 0.25f), vector(0, 0, 1)},
        // a = 0.1, b = 0: h1 = 0.05, h2 = 0; sum = 10 (0.05 (-x)) = (-0.5, 0, 0).
        shade_case{"uv_bump_tilts_against_the_slope_along_u",
                   [](material_under_test& t) {
                       // The normal plus the sum is (-0.5, 0, 1), about (-0.447, 0, 0.894) once
                       // normalized. The colour itself is black, so the tilt comes from the slope
                       // along u alone.
                       t.add_layer(texture_type::Bump, 1.0f,
                                   new constant_source(true, colour(), colour(0.1f, 0.1f, 0.1f)));
                   },
                   colour(0.25f, 0.25f, 0.25f), vector(-0.5f, 0, 1).get_normalized()},
        // g = (0, 0.2, 0): h1 = 0, h2 = 0.2; alpha 0.5: sum = 5 (-0.2 y) = (0, -1, 0).
        shade_case{"position_bump_tilts_against_the_gradient",
                   [](material_under_test& t) {
                       // The third colour is the slope along y, as the source is looked up by
                       // position. Halving alpha halves the factor from 10 to 5, and the result is
                       // about (0, -0.707, 0.707).
                       t.add_layer(texture_type::Bump, 0.5f,
                                   new constant_source(false, colour(), colour(), colour(0.2f, 0.2f, 0.2f)));
                   },
                   colour(0.25f, 0.25f, 0.25f), vector(0, -1, 1).get_normalized()}),
    [](const ::testing::TestParamInfo<shade_case>& info) { return std::string(info.param.name); });

TEST(normal_material_shade_test, the_normal_is_put_back_when_the_integrator_throws)
{
    material_under_test t;
    // The bump is needed here: without a tilt the normal would never change, and the last check
    // would pass even if nothing were put back.
    t.add_layer(texture_type::Bump, 1.0f, new constant_source(true, colour(), colour(0.1f, 0.1f, 0.1f)));
    rendering_scene scene(1u);
    ray_hit hit = hit_on_triangle();
    EXPECT_THROW(t.m().shade(hit, scene), std::logic_error);  // the scene has no integrator
    EXPECT_EQ(hit.normal, vector(0, 0, 1));
}

// ---- trimming and displacement ----------------------------------------------------

struct layer_case {
    const char* name;
    texture_type type;
    // The threshold of a trimming layer, or the factor that scales the height of a displacement
    // layer.
    float alpha;
    float grey;  // the source's colour, grey of this level; < 0 for no source
    float expected;  // trimmed (1 or 0), or the displacement height
};

void PrintTo(const layer_case& c, std::ostream* os)
{
    *os << c.name;
}

class normal_material_layer : public ::testing::TestWithParam<layer_case> {};

// A trimming answer is turned into 1 or 0 so that both layer types share one table. may_trim looks
// only for a trimming layer with a source, not at its alpha: in the alpha zero case it says true
// although is_trimmed says false.
TEST_P(normal_material_layer, answers_the_hand_computed_value)
{
    const layer_case& c = GetParam();
    material_under_test t;
    t.add_layer(c.type, c.alpha, c.grey < 0 ? nullptr : new constant_source(false, colour(c.grey, c.grey, c.grey)));
    const ray_hit hit = hit_on_triangle();
    if (c.type == texture_type::Trim)
        EXPECT_EQ(t.m().is_trimmed(hit) ? 1.0f : 0.0f, c.expected);
    else
        EXPECT_NEAR(t.m().displacement(hit.uv, hit.point), c.expected, 1e-6f);
    // Only a trimming layer with a source can cut: the tracer asks this first.
    EXPECT_EQ(t.m().may_trim(), c.type == texture_type::Trim && c.grey >= 0);
}

// Trimming cuts where the grey is strictly below alpha: 0.4 < 0.5 cuts, while 0 < 0 does not. The
// displacement height is alpha * (grey - 0.5), so white with alpha 2 gives 1, black with alpha 1
// gives -0.5, and mid grey gives 0 whatever the alpha.
INSTANTIATE_TEST_SUITE_P(
    table, normal_material_layer,
    ::testing::Values(layer_case{"trim_cuts_below_the_alpha", texture_type::Trim, 0.5f, 0.4f, 1},
                      layer_case{"trim_keeps_above_the_alpha", texture_type::Trim, 0.5f, 0.6f, 0},
                      layer_case{"trim_of_alpha_one_cuts_all_but_white", texture_type::Trim, 1.0f, 0.99f, 1},
                      layer_case{"trim_of_alpha_zero_cuts_nothing", texture_type::Trim, 0.0f, 0.0f, 0},
                      layer_case{"trim_without_source_cuts_nothing", texture_type::Trim, 1.0f, -1, 0},
                      layer_case{"mid_grey_displaces_nothing", texture_type::Displacement, 3.0f, 0.5f, 0},
                      layer_case{"white_with_alpha_two_displaces_by_one", texture_type::Displacement, 2.0f, 1.0f, 1},
                      layer_case{"black_displaces_inwards", texture_type::Displacement, 1.0f, 0.0f, -0.5f},
                      layer_case{"displacement_without_source_is_zero", texture_type::Displacement, 1.0f, -1, 0}),
    [](const ::testing::TestParamInfo<layer_case>& info) { return std::string(info.param.name); });

TEST(normal_material_layer_test, displacement_layers_add_up)
{
    material_under_test t;
    // The first layer adds 1 * (1 - 0.5) and the second 2 * (0.75 - 0.5), so each contributes 0.5.
    // One is looked up by uv and the other by position, which shows that a single call can mix
    // both.
    t.add_layer(texture_type::Displacement, 1.0f, new constant_source(true, colour(1, 1, 1)));
    t.add_layer(texture_type::Displacement, 2.0f, new constant_source(false, colour(0.75f, 0.75f, 0.75f)));
    EXPECT_NEAR(t.m().displacement(uv(0, 0), vector()), 0.5f + 0.5f, 1e-6f);
}

// ---- the backlight wrapper ----------------------------------------------------------

TEST(brdf_to_btdf_test, turns_a_diffuse_reflection_into_a_diffuse_transmission)
{
    const brdf_to_btdf through(new lambertian(colour(0.5f, 0.5f, 0.5f)));
    // The wrapper swaps the reflection flag for transmission and keeps the diffuse one, so code
    // that selects lobes by flag finds it on the transmitting side.
    EXPECT_EQ(through.flags(), bsdf_component::transmission | bsdf_component::diffuse);

    const vector wo(0, 1, 0);
    // The outgoing direction has y > 0 and this one y < 0, so the pair lies on opposite sides of
    // the surface, where a plain reflection would give nothing.
    const vector below = vector(0.3f, -0.8f, 0.2f).get_normalized();
    const float value = 0.5f / 3.1415927f;
    EXPECT_FLOAT_EQ(through.f(wo, below).r, value);
    // The density is the cosine over pi, as for the reflection, but measured from the lower side;
    // y is negative there, so the minus sign makes it positive.
    EXPECT_FLOAT_EQ(through.pdf(wo, below), -below.y / 3.1415927f);
    sampler s(3u);
    // Turning the lobe over does not change how much light it passes on in total: rho is still the
    // reflectance of the inner lambertian.
    EXPECT_FLOAT_EQ(through.rho(wo, 8, s).g, 0.5f);

    for (int i = 0; i < 20; ++i) {
        colour f;
        vector wi;
        float pdf = 0;
        // Stops at the first failed draw, since wi and pdf would mean nothing in the checks below.
        ASSERT_TRUE(through.sample_f(wo, f, wi, pdf, s));
        EXPECT_LT(wi.y, 0.0f) << "drawn below the surface";
        EXPECT_FLOAT_EQ(pdf, -wi.y / 3.1415927f);
    }
}

TEST(brdf_to_btdf_test, in_a_bsdf_it_lights_the_far_side_only)
{
    bsdf b(vector(0, 1, 0));
    b.add(new brdf_to_btdf(new lambertian(colour(1, 1, 1))));
    const vector wo(0, 1, 0);
    // All lobe kinds are allowed in both calls, so the side of the second direction alone decides:
    // 1 / pi through the surface, and exactly black on the side of wo.
    EXPECT_FLOAT_EQ(b.f(wo, vector(0, -1, 0), bsdf_component::all).r, 1.0f / 3.1415927f);
    EXPECT_EQ(b.f(wo, vector(0, 1, 0), bsdf_component::all), colour());
}

// ---- the default material -----------------------------------------------------------

TEST(default_rendering_material_test, shades_with_the_integrator_over_a_white_lambertian)
{
    rendering_scene scene(1u);
    auto integrator = std::make_unique<recording_integrator>();
    // Three different channels would reveal a swap. The answer is set before the move, while the
    // local pointer still owns the integrator.
    integrator->answer = colour(0.1f, 0.2f, 0.3f);
    scene.set_integrator(std::move(integrator));
    ray_hit hit = hit_on_triangle();
    const default_rendering_material& m = default_rendering_material::instance();
    // Repeated calls give the same object, so the material can be compared by address.
    EXPECT_EQ(&m, &default_rendering_material::instance());
    // The comparison is exact: this material adds no emission and returns the integrator's answer
    // unchanged.
    EXPECT_EQ(m.shade(hit, scene), colour(0.1f, 0.2f, 0.3f));
    const std::unique_ptr<bsdf> b(m.make_bsdf(hit, scene));
    // Unlike a normal_material with its defaults, it has no glossy lobe beside the white
    // lambertian.
    EXPECT_EQ(describe(*b), "lambertian(1 1 1)");
    EXPECT_FALSE(m.is_trimmed(hit));
    EXPECT_FALSE(m.may_trim());
}

} // namespace
} // namespace pelarn::test
