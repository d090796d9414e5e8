// Every lobe's sampled directions follow the density it reports and its values agree
// with its evaluation; the bsdf combines lobes in its shading frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "direction_histogram.h"
#include "rendering/bsdf.h"
#include "rendering/lambertian.h"
#include "rendering/phong.h"
#include "rendering/sampler.h"
#include "rendering/specular_reflection.h"
#include "rendering/specular_transmission.h"

namespace pelarn::test {
namespace {

constexpr float bsdf_pi = 3.1415927f;
// Both histogram tests draw this many directions. Relative scatter in a cell's count shrinks with
// the square root of the draws, so a smaller number blunts the comparison with the density.
constexpr int bsdf_draws = 200000;

// One scale, taken from the largest channel of b, serves all three channels: b is the expected
// value. Up to magnitude 1 the tolerance is absolute, above it relative, so with b.r = 4 each
// channel may be off by 4e-5. A NaN in a fails the comparison.
bool near(const color_t<float>& a, const color_t<float>& b, float tolerance = 1e-5f)
{
    const float scale = std::max({1.0f, std::fabs(b.r), std::fabs(b.g), std::fabs(b.b)});
    return std::fabs(a.r - b.r) <= tolerance * scale && std::fabs(a.g - b.g) <= tolerance * scale &&
           std::fabs(a.b - b.b) <= tolerance * scale;
}

// One parameter set. It holds a factory, not a lobe, so every test run builds its own object; the
// caller owns what make returns. wo need not be unit length, as the test normalizes it.
struct lobe_case {
    const char* name;
    std::function<bsdf_component*()> make;
    vector wo;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// lobe_case; failures then show the name instead of raw bytes.
void PrintTo(const lobe_case& c, std::ostream* os) { *os << c.name; }

class lobe_sampling_test : public ::testing::TestWithParam<lobe_case> {};

// Sampled directions follow pdf(wo, .), and every sample's value and density are
// what f and pdf give for that pair.
TEST_P(lobe_sampling_test, samples_follow_the_density_and_agree_with_the_evaluation)
{
    const lobe_case& c = GetParam();
    const std::unique_ptr<bsdf_component> lobe(c.make());
    const vector wo = c.wo.get_normalized();
    sampler s(99u);
    direction_histogram h(16, 16);
    int disagreeing = 0;
    for (int i = 0; i < bsdf_draws; ++i) {
        color_t<float> f;
        vector wi;
        // No density is negative, so a sample_f that returned true without writing pdf would show
        // up in the comparison below.
        float pdf = -1.0f;
        ASSERT_TRUE(lobe->sample_f(wo, f, wi, pdf, s));
        h.add(wi);
        // Mismatches are counted and checked once after the loop, so a wrong lobe gives one
        // failure with its extent, not one message per draw.
        if (!near(f, lobe->f(wo, wi)) || std::fabs(pdf - lobe->pdf(wo, wi)) > 1e-5f)
            ++disagreeing;
    }
    EXPECT_EQ(disagreeing, 0);
    // wo stays fixed in the lambda: the density is compared as a function of wi alone, in the same
    // local frame the samples were added in.
    EXPECT_EQ(h.misfit([&](const vector& wi) { return lobe->pdf(wo, wi); }), "");
}

// phong_below looks from under the surface, where the phong test below expects black values, yet
// sampling must still succeed and follow pdf. The lambertian case has to stay above, because its
// sample_f returns false from below. The last argument turns each name into a test name, so names
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    lobes, lobe_sampling_test,
    ::testing::Values(lobe_case{"lambertian", [] { return new lambertian(color_t<float>(0.8f, 0.5f, 0.2f)); },
                                vector(0.3f, 0.8f, -0.2f)},
                      lobe_case{"phong_above", [] { return new phong(color_t<float>(1, 1, 1), 20.0f); },
                                vector(-0.5f, 0.6f, 0.1f)},
                      lobe_case{"phong_below", [] { return new phong(color_t<float>(1, 1, 1), 5.0f); },
                                vector(0.2f, -0.7f, 0.4f)}),
    [](const ::testing::TestParamInfo<lobe_case>& info) { return std::string(info.param.name); });

TEST(bsdf_lobes, lambertian_reflects_r_over_pi_above_and_nothing_from_below)
{
    const color_t<float> r(0.8f, 0.5f, 0.2f);
    lambertian l(r);
    sampler s(1u);
    // The cosine of wi is 0.8 here and the expected value is still r / pi, about 0.255 in red: f
    // leaves the cosine factor to its caller.
    EXPECT_TRUE(near(l.f(vector(0, 1, 0), vector(0.6f, 0.8f, 0)), r / bsdf_pi));
    EXPECT_TRUE(near(l.rho(vector(0, 1, 0), 4, s), r));
    EXPECT_EQ(l.f(vector(0, -1, 0), vector(0, 1, 0)), color_t<float>());
    // The outputs start non-zero so that the checks after the failed call prove it cleared them.
    color_t<float> f(1, 1, 1);
    vector wi(1, 1, 1);
    float pdf = 1.0f;
    EXPECT_FALSE(l.sample_f(vector(0.1f, -0.9f, 0), f, wi, pdf, s));
    EXPECT_EQ(f, color_t<float>());
    EXPECT_EQ(wi, vector());
    EXPECT_EQ(pdf, 0.0f);
}

TEST(bsdf_lobes, phong_peaks_at_the_mirror_direction_and_is_black_from_behind)
{
    phong p(color_t<float>(0.5f, 0.5f, 0.5f), 10.0f);
    const vector wo = vector(0.6f, 0.8f, 0.0f);
    // This wi is wo mirrored about the y axis, so the lobe's cosine is 1 and the exponent of 10
    // leaves the colour unchanged.
    EXPECT_TRUE(near(p.f(wo, vector(-0.6f, 0.8f, 0.0f)), color_t<float>(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(p.f(wo, vector(0.6f, -0.8f, 0.0f)), color_t<float>());
    for (const vector wi : {vector(0, 1, 0), vector(-0.6f, 0.8f, 0), vector(0, -1, 0)})
        EXPECT_EQ(p.f(vector(0.6f, -0.8f, 0.0f), wi), color_t<float>());
    // The default reflectance, the mean of f |cos| / pdf: with exponent 0 and wo
    // along the normal every sample gives colour x pi (phong is not normalised).
    phong flat(color_t<float>(1, 1, 1), 0.0f);
    sampler s(8u);
    const color_t<float> rho = flat.rho(vector(0, 1, 0), 1000, s);
    EXPECT_NEAR(rho.r, bsdf_pi, 1e-3f);
    // No samples must give black, not the 0 / 0 of an empty mean.
    EXPECT_EQ(flat.rho(vector(0, 1, 0), 0, s), color_t<float>());
}

TEST(bsdf_lobes, the_mirror_returns_the_reflected_direction_with_its_colour_per_cosine)
{
    const color_t<float> colour(0.9f, 0.8f, 0.7f);
    specular_reflection m(colour);
    sampler s(1u);
    const vector wo = vector(0.3f, 0.5f, -0.2f).get_normalized();
    color_t<float> f;
    vector wi;
    float pdf;
    ASSERT_TRUE(m.sample_f(wo, f, wi, pdf, s));
    // The normal is the local y axis, so mirroring only flips the signs of x and z; that is why
    // exact equality can be asked for.
    EXPECT_EQ(wi, vector(-wo.x, wo.y, -wo.z));
    EXPECT_EQ(pdf, 1.0f);
    // f holds the colour divided by the cosine, so the usual weight f cos / pdf gives the colour
    // back. Here wi.y is about 0.811, and red is stored as 0.9 / 0.811, about 1.11.
    EXPECT_TRUE(near(f * (wi.y / pdf), colour));
    // A delta lobe: nothing for any pair given from outside.
    EXPECT_EQ(m.f(wo, wi), color_t<float>());
    EXPECT_EQ(m.pdf(wo, wi), 0.0f);
    EXPECT_EQ(m.rho(wo, 10, s), color_t<float>());
    // pdf is still 1 from the successful call above, so the zero checked next shows that a refused
    // sample resets it.
    EXPECT_FALSE(m.sample_f(vector(0, -1, 0), f, wi, pdf, s));
    EXPECT_EQ(pdf, 0.0f);
}

// index is that of the side below the surface relative to the side above; a wo with negative y
// therefore leaves the medium and sees the inverse ratio.
struct refraction_case {
    const char* name;
    vector wo;
    float index;
};

void PrintTo(const refraction_case& c, std::ostream* os) { *os << c.name; }

class refraction_test : public ::testing::TestWithParam<refraction_case> {};

TEST_P(refraction_test, transmission_obeys_snells_law_and_carries_its_colour)
{
    const refraction_case& c = GetParam();
    const color_t<float> colour(0.5f, 1.0f, 1.0f);
    specular_transmission glass(colour, c.index);
    sampler s(1u);
    const vector wo = c.wo.get_normalized();
    color_t<float> f;
    vector wi;
    float pdf = 0.0f;
    ASSERT_TRUE(glass.sample_f(wo, f, wi, pdf, s));
    EXPECT_EQ(pdf, 1.0f);
    EXPECT_NEAR(wi.length(), 1.0f, 1e-5f);
    EXPECT_LT(wo.y * wi.y, 0.0f) << "crosses the surface";
    // n_i sin(theta_i) = n_t sin(theta_t), in the plane of wo and the normal.
    const float eta = wo.y >= 0.0f ? c.index : 1.0f / c.index;
    // For unit vectors the length of the x-z part is the sine of the angle to the normal. In
    // entering_glass the sine of wo is about 0.488, so that of wi must be 0.488 / 1.5, about
    // 0.325.
    EXPECT_NEAR(std::sqrt(wo.x * wo.x + wo.z * wo.z), eta * std::sqrt(wi.x * wi.x + wi.z * wi.z), 1e-5f);
    // This is the y component of a cross product: zero means the x-z parts of wo and wi are
    // parallel. It also holds for straight_in, where both vanish.
    EXPECT_NEAR(wo.x * wi.z - wo.z * wi.x, 0.0f, 1e-6f);
    // The bound is slightly above zero because straight_in has no sideways part and gives a
    // product of 0.
    EXPECT_LT(wo.x * wi.x + wo.z * wi.z, 1e-6f) << "continues to the far side";
    // wi.y is negative when entering, hence the absolute value. The weight must equal the colour
    // alone, with no extra factor from the index.
    EXPECT_TRUE(near(f * (std::fabs(wi.y) / pdf), colour));
    EXPECT_EQ(glass.f(wo, wi), color_t<float>());
    EXPECT_EQ(glass.pdf(wo, wi), 0.0f);
}

// Every case must stay below the critical angle, since the test demands a crossing. The leaving
// ray has a sine of about 0.241, which 1.5 raises to 0.362; index_below_one goes from 0.316 to
// 0.395.
INSTANTIATE_TEST_SUITE_P(
    directions, refraction_test,
    ::testing::Values(refraction_case{"entering_glass", vector(0.4f, 0.8f, 0.2f), 1.5f},
                      refraction_case{"leaving_glass_steeply", vector(-0.2f, -0.9f, 0.1f), 1.5f},
                      refraction_case{"straight_in", vector(0, 1, 0), 1.33f},
                      refraction_case{"index_below_one", vector(0.3f, 0.9f, 0.0f), 0.8f}),
    [](const ::testing::TestParamInfo<refraction_case>& info) { return std::string(info.param.name); });

TEST(bsdf_lobes, transmission_reflects_past_the_critical_angle)
{
    specular_transmission glass(color_t<float>(1, 1, 1), 1.5f);
    sampler s(1u);
    // From inside at a grazing angle: k <= 0.
    const vector wo = vector(0.95f, -0.2f, 0.0f).get_normalized();
    color_t<float> f;
    vector wi;
    float pdf = 0.0f;
    ASSERT_TRUE(glass.sample_f(wo, f, wi, pdf, s));
    EXPECT_EQ(pdf, 1.0f);
    // The sine of wo is about 0.979, and 1.5 times that exceeds 1, so no refracted direction
    // exists. wi keeps the sign of wo.y and stays inside.
    EXPECT_EQ(wi, vector(-wo.x, wo.y, -wo.z));
    // wo.y is negative, so -wo.y is the cosine, about 0.206, and each channel is about 4.85.
    EXPECT_TRUE(near(f, color_t<float>(1, 1, 1) / -wo.y));
}

// ---- the bsdf ---------------------------------------------------------------------

TEST(bsdf_test, a_normal_along_y_gets_the_x_and_z_axes_as_its_frame)
{
    // Both signs must give the same s and t, so the handedness of the frame differs between the
    // two normals.
    for (const float y : {1.0f, -1.0f}) {
        bsdf b(vector(0, y, 0));
        EXPECT_EQ(b.s(), vector(1, 0, 0));
        EXPECT_EQ(b.t(), vector(0, 0, 1));
    }
    bsdf tilted(vector(0.6f, 0.0f, 0.8f));
    EXPECT_NEAR(dot_product(tilted.s(), tilted.t()), 0.0f, 1e-6f);
    EXPECT_NEAR(dot_product(tilted.s(), tilted.n()), 0.0f, 1e-6f);
    EXPECT_NEAR(tilted.s().length(), 1.0f, 1e-6f);
    const vector v(0.1f, -0.7f, 0.3f);
    // Going to local and back restores v only if s, t and n are orthonormal.
    const vector back = tilted.to_world(tilted.to_local(v));
    EXPECT_NEAR(back.x, v.x, 1e-6f);
    EXPECT_NEAR(back.y, v.y, 1e-6f);
    EXPECT_NEAR(back.z, v.z, 1e-6f);
    // The normal becomes local y, which is why lobes can read cosines straight from the y
    // component.
    EXPECT_NEAR(tilted.to_local(tilted.n()).y, 1.0f, 1e-6f);
}

TEST(bsdf_test, a_bsdf_without_lobes_is_black_and_cannot_sample)
{
    bsdf b(vector(0, 1, 0));
    sampler s(1u);
    const vector wo(0, 1, 0);
    EXPECT_EQ(b.f(wo, wo, bsdf_component::all), color_t<float>());
    EXPECT_EQ(b.rho(wo, 8, bsdf_component::all, s), color_t<float>());
    EXPECT_EQ(b.pdf(wo, wo, bsdf_component::all), 0.0f);
    color_t<float> f;
    vector wi;
    float pdf;
    // Starts at a value other than 0 so the check below shows that a failed call writes it.
    int type = -1;
    EXPECT_FALSE(b.sample_f(wo, bsdf_component::all, 0.5f, f, wi, pdf, type, s));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(pdf, 0.0f);
}

TEST(bsdf_test, f_keeps_reflection_and_transmission_apart_by_side)
{
    bsdf b(vector(0, 1, 0));
    b.add(new lambertian(color_t<float>(1, 1, 1)));
    const vector wo(0, 1, 0);
    EXPECT_TRUE(near(b.f(wo, vector(0.6f, 0.8f, 0), bsdf_component::all), color_t<float>(1, 1, 1) / bsdf_pi));
    // wi is on the other side from wo, which asks for transmission, and the only lobe reflects.
    EXPECT_EQ(b.f(wo, vector(0.6f, -0.8f, 0), bsdf_component::all), color_t<float>());
    EXPECT_EQ(b.f(wo, vector(0.6f, 0.8f, 0), bsdf_component::specular_reflection_only), color_t<float>());
    EXPECT_EQ(b.count(bsdf_component::diffuse_reflection), 1);
    EXPECT_EQ(b.count(bsdf_component::glossy_any), 0);
}

TEST(bsdf_test, u_picks_the_lobe_among_the_matching_ones_in_list_order)
{
    bsdf b(vector(0, 1, 0));
    b.add(new lambertian(color_t<float>(1, 1, 1)));
    b.add(new specular_transmission(color_t<float>(1, 1, 1), 1.5f));
    b.add(new specular_reflection(color_t<float>(1, 1, 1)));
    sampler s(1u);
    const vector wo = vector(0.2f, 0.9f, 0.1f).get_normalized();
    color_t<float> f;
    vector wi;
    float pdf;
    int type;
    // Three lobes match, so each owns a third of [0, 1): 0 falls in the first, 0.5 in the second,
    // and 0.99999994, the largest float below 1, must still land in the last and not run past it.
    ASSERT_TRUE(b.sample_f(wo, bsdf_component::all, 0.0f, f, wi, pdf, type, s));
    EXPECT_EQ(type, bsdf_component::reflection | bsdf_component::diffuse);
    ASSERT_TRUE(b.sample_f(wo, bsdf_component::all, 0.5f, f, wi, pdf, type, s));
    EXPECT_EQ(type, bsdf_component::transmission | bsdf_component::specular);
    ASSERT_TRUE(b.sample_f(wo, bsdf_component::all, 0.99999994f, f, wi, pdf, type, s));
    EXPECT_EQ(type, bsdf_component::reflection | bsdf_component::specular);
    // Within the specular reflection mask the mirror is the only match.
    ASSERT_TRUE(b.sample_f(wo, bsdf_component::specular_reflection_only, 0.0f, f, wi, pdf, type, s));
    EXPECT_EQ(type, bsdf_component::reflection | bsdf_component::specular);
    // The density is shared among the matching lobes only; dividing by all three in the list would
    // give a third.
    EXPECT_EQ(pdf, 1.0f);
}

TEST(bsdf_test, a_diffuse_lobe_beside_a_mirror_shares_the_density)
{
    const color_t<float> r(0.6f, 0.6f, 0.6f);
    bsdf b(vector(0, 1, 0));
    b.add(new lambertian(r));
    b.add(new specular_reflection(color_t<float>(0.9f, 0.9f, 0.9f)));
    sampler s(2u);
    const vector wo = vector(0.3f, 0.8f, 0.0f).get_normalized();
    color_t<float> f;
    vector wi;
    float pdf;
    int type;
    ASSERT_TRUE(b.sample_f(wo, bsdf_component::all, 0.75f, f, wi, pdf, type, s));
    EXPECT_EQ(type, bsdf_component::reflection | bsdf_component::specular);
    // The mirror's own density of 1 is halved by the choice between two lobes, while its value,
    // checked next, is not.
    EXPECT_FLOAT_EQ(pdf, 0.5f);
    EXPECT_TRUE(near(f, color_t<float>(0.9f, 0.9f, 0.9f) / wi.y));
    ASSERT_TRUE(b.sample_f(wo, bsdf_component::all, 0.25f, f, wi, pdf, type, s));
    EXPECT_EQ(type, bsdf_component::reflection | bsdf_component::diffuse);
    EXPECT_TRUE(near(f, r / bsdf_pi));
    // The 0.0f stands for the mirror's density, which is zero for any given pair; the sum is still
    // divided by both matching lobes.
    EXPECT_FLOAT_EQ(pdf, (cosine_pdf(wi) + 0.0f) / 2.0f);
}

TEST(bsdf_test, a_mixture_samples_directions_by_the_density_it_reports)
{
    // A tilted normal, a diffuse and a glossy lobe: bsdf.sample_f's directions must
    // follow bsdf.pdf, and each sample's value and density must be f and pdf.
    bsdf b(vector(0.3f, 0.9f, -0.3f).get_normalized());
    b.add(new lambertian(color_t<float>(0.5f, 0.4f, 0.3f)));
    b.add(new phong(color_t<float>(0.4f, 0.4f, 0.4f), 30.0f));
    const vector wo = vector(0.7f, 0.6f, 0.2f).get_normalized();
    sampler s(17u);
    // Lobe choice has its own generator, so it does not take numbers from the sequence that draws
    // the directions.
    sampler picker(18u);
    direction_histogram h(16, 16);
    int disagreeing = 0;
    for (int i = 0; i < bsdf_draws; ++i) {
        color_t<float> f;
        vector wi;
        float pdf;
        int type;
        ASSERT_TRUE(b.sample_f(wo, bsdf_component::all, picker.uniform(), f, wi, pdf, type, s));
        // Directions are binned in the shading frame. The lambda below turns them back to world
        // space for pdf; an orthonormal change of frame preserves solid angle, so the density
        // needs no correction factor.
        h.add(b.to_local(wi));
        if (!near(f, b.f(wo, wi, bsdf_component::all)) || std::fabs(pdf - b.pdf(wo, wi, bsdf_component::all)) > 1e-5f)
            ++disagreeing;
    }
    EXPECT_EQ(disagreeing, 0);
    EXPECT_EQ(h.misfit([&](const vector& local) { return b.pdf(wo, b.to_world(local), bsdf_component::all); }), "");
}

TEST(bsdf_test, rho_sums_the_matching_lobes)
{
    bsdf b(vector(0, 1, 0));
    b.add(new lambertian(color_t<float>(0.25f, 0.5f, 0.75f)));
    b.add(new specular_reflection(color_t<float>(1, 1, 1)));
    sampler s(1u);
    // The mirror adds nothing, as its rho is black, so the sum is the diffuse colour alone.
    EXPECT_TRUE(near(b.rho(vector(0, 1, 0), 32, bsdf_component::all, s), color_t<float>(0.25f, 0.5f, 0.75f)));
    EXPECT_EQ(b.rho(vector(0, 1, 0), 32, bsdf_component::specular_reflection_only, s), color_t<float>());
}

} // namespace
} // namespace pelarn::test
