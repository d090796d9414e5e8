// The colour of each procedural texture at chosen points, against values worked
// out from the pattern formulas (color1 white and color2 black unless a case says
// otherwise, so a blend by t gives 1 - t on every channel).
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "materials/proc_textures/proc_texture_test_support.h"

namespace pelarn::test {
namespace {

using project = proc_texture_project_type;

// Holds a factory instead of a texture, so that each test builds and owns a fresh object and no
// setting leaks from one case to the next.
struct color_case {
    std::string name;
    std::function<proc_texture*()> make;
    vector point;         // for uv cases, u and v are point.x and point.y
    color_t<float> expected;
    // Defaults to a lookup by position, which lets most cases leave out the fifth initializer.
    bool by_uv = false;
};

// Shows the case by name, since a std::function has no readable printed form. It must stay in the
// namespace of color_case for GoogleTest to find it.
void PrintTo(const color_case& c, std::ostream* os)
{
    *os << c.name;
}

// Builds the factory for a texture of class T. Without an argument configure is empty and the
// texture keeps its defaults. T has to be named at the call, because it cannot be deduced from a
// lambda.
template <class T>
std::function<proc_texture*()> make_colors_case(std::function<void(T&)> configure = nullptr)
{
    // The copy of configure is needed: the lambda runs when the test does, long after this
    // function's parameter is gone.
    return [configure] {
        auto* t = new T;
        if (configure) configure(*t);
        return t;
    };
}

// Changes the projection alone, so a projected case differs from the default one in nothing but
// the axes that count.
template <class T>
std::function<proc_texture*()> projected(project p)
{
    return make_colors_case<T>([p](T& t) { t.set_project_type(p); });
}

// Values above 1 are legal here: the wrinkled cases expect 1.27 and 2, as their blend extrapolates
// past color1.
color_t<float> gray(float v)
{
    return color_t<float>(v, v, v);
}

// With the default colours, white means a blend of t = 0 and black means t = 1.
const color_t<float> colors_white = color_t<float>::white();
const color_t<float> colors_black = color_t<float>::black();

class proc_texture_colors_test : public ::testing::TestWithParam<color_case> {};

TEST_P(proc_texture_colors_test, matches_the_worked_colour)
{
    const color_case& c = GetParam();
    // The factory returns a raw new object; the unique_ptr takes ownership at once, so a failing
    // check or an exception cannot leak it.
    const std::unique_ptr<proc_texture> texture(c.make());
    // A uv case drops point.z; a position case hands over the whole point and leaves it to the
    // texture's projection which axes count.
    const color_t<float> got =
        c.by_uv ? texture->color_at_uv(uv(c.point.x, c.point.y)) : texture->color_at_position(c.point);
    // The tolerance is absolute and covers float rounding. The three checks do not stop one
    // another, so a failure shows every channel that is off.
    EXPECT_NEAR(got.r, c.expected.r, 2e-6f) << got;
    EXPECT_NEAR(got.g, c.expected.g, 2e-6f) << got;
    EXPECT_NEAR(got.b, c.expected.b, 2e-6f) << got;
}

// Cells of edge 100 from the center; k = the sum of floor(d_i / s_i); even gives color1.
INSTANTIATE_TEST_SUITE_P(
    check, proc_texture_colors_test,
    ::testing::Values(
        color_case{"first_cell", make_colors_case<check_texture>(), {50, 50, 50}, colors_white},
        color_case{"next_cell_along_x", make_colors_case<check_texture>(), {150, 50, 50}, colors_black},
        color_case{"negative_cell", make_colors_case<check_texture>(), {-50, 50, 50}, colors_black},
        color_case{"two_cells_over_is_even", make_colors_case<check_texture>(), {150, 150, 50}, colors_white},
        color_case{"xyz_counts_z", make_colors_case<check_texture>(), {50, 50, 150}, colors_black},
        color_case{"xy_ignores_z", projected<check_texture>(project::xy), {50, 50, 150}, colors_white},
        color_case{"yz_ignores_x", projected<check_texture>(project::yz), {150, 50, 50}, colors_white},
        color_case{"zx_ignores_y", projected<check_texture>(project::zx), {50, 150, 50}, colors_white},
        color_case{"zero_size_axis_left_out",
                   make_colors_case<check_texture>([](check_texture& t) { t.set_size(vector(100, 0, 100)); }),
                   {50, 1234, 50}, colors_white},
        color_case{"center_moves_the_cells",
                   make_colors_case<check_texture>([](check_texture& t) { t.set_center(vector(100, 0, 0)); }),
                   {150, 50, 50}, colors_white},
        color_case{"huge_coordinate_counts_as_even", make_colors_case<check_texture>(), {3.0e9f, 50, 50}, colors_white},
        color_case{"uv_first_cell",
                   make_colors_case<check_texture>([](check_texture& t) {
                       t.set_project_type(project::uv);
                       // The size must be 1 because u and v are small: at the default 100 both 0.5
                       // and 1.5 fall into cell 0, and this case could not be told from the next
                       // one.
                       t.set_size(vector(1, 1, 1));
                   }),
                   {0.5f, 0.5f, 0}, colors_white, true},
        color_case{"uv_next_cell",
                   make_colors_case<check_texture>([](check_texture& t) {
                       t.set_project_type(project::uv);
                       // floor(1.5) + floor(0.5) = 1 is odd, which selects color2.
                       t.set_size(vector(1, 1, 1));
                   }),
                   {1.5f, 0.5f, 0}, colors_black, true},
        color_case{"positional_texture_answers_uv_at_z_0",
                   make_colors_case<check_texture>([](check_texture& t) { t.set_center(vector(0, 0, 50)); }),
                   {50, 50, 0}, colors_black, true}),
    name_of_case());

// Dots of radius 0.35 on the integer points of texture space (size 100).
INSTANTIATE_TEST_SUITE_P(
    dot, proc_texture_colors_test,
    ::testing::Values(
        color_case{"on_a_lattice_point", make_colors_case<dot_texture>(), {100, -200, 300}, colors_white},
        color_case{"inside_the_radius", make_colors_case<dot_texture>(), {30, 0, 0}, colors_white},
        color_case{"outside_the_radius", make_colors_case<dot_texture>(), {40, 0, 0}, colors_black},
        color_case{"diagonal_just_inside", make_colors_case<dot_texture>(), {24, 24, 0}, colors_white},    // 0.1152 < 0.1225
        color_case{"diagonal_just_outside", make_colors_case<dot_texture>(), {25, 25, 0}, colors_black},   // 0.125 > 0.1225
        color_case{"between_dots", make_colors_case<dot_texture>(), {50, 50, 50}, colors_black},
        color_case{"xy_ignores_z", projected<dot_texture>(project::xy), {0, 0, 40}, colors_white},
        color_case{"xyz_counts_z", make_colors_case<dot_texture>(), {0, 0, 40}, colors_black},
        // With shift 1 the dot of cell (0, 0, 0) moves to the jitter (noise at
        // (1.5, 2.8, 6.2), (4.6, 9.3, 1.5), (8.1, 0.9, 2.8)).
        color_case{"shifted_dot_leaves_the_lattice_point",
                   make_colors_case<dot_texture>([](dot_texture& t) {
                       // Shift 1 applies the full jitter, so the centre of the dot is the noise
                       // triple itself, in units of the cell size.
                       t.set_shift(1);
                       // The radius has to be small. The jitter has a squared length of about
                       // 0.0156: the default radius 0.35 (squared 0.1225) would still cover the
                       // origin, while 0.05 (squared 0.0025) does not.
                       t.set_radius(0.05f);
                   }),
                   {0, 0, 0}, colors_black},
        color_case{"shifted_dot_sits_at_the_jitter",
                   make_colors_case<dot_texture>([](dot_texture& t) {
                       t.set_shift(1);
                       // The point is the jitter times the size of 100, so its distance from the
                       // dot is nearly 0. Together with the previous case this fixes the dot's
                       // place to within 0.05 of a cell.
                       t.set_radius(0.05f);
                   }),
                   {6.43828884f, -8.50518793f, 6.53073937f}, colors_white}),
    name_of_case());

// Bars cover the lower lattice_width of each cell along every counted axis.
INSTANTIATE_TEST_SUITE_P(
    lattice, proc_texture_colors_test,
    ::testing::Values(
        color_case{"bar_along_x", projected<lattice_texture>(project::xy), {25, 75, 0}, colors_black},
        color_case{"bar_along_y", projected<lattice_texture>(project::xy), {75, 25, 999}, colors_black},
        color_case{"gap", projected<lattice_texture>(project::xy), {75, 75, 0}, colors_white},
        color_case{"xy_ignores_z", projected<lattice_texture>(project::xy), {75, 75, 25}, colors_white},
        color_case{"xyz_counts_z", make_colors_case<lattice_texture>(), {75, 75, 25}, colors_black},
        color_case{"yz_ignores_x", projected<lattice_texture>(project::yz), {25, 75, 75}, colors_white},
        color_case{"zx_ignores_y", projected<lattice_texture>(project::zx), {75, 25, 75}, colors_white},
        color_case{"negative_fraction_in_gap", projected<lattice_texture>(project::xy), {-25, 75, 0}, colors_white},
        color_case{"negative_fraction_in_bar", projected<lattice_texture>(project::xy), {-75, 75, 0}, colors_black},
        color_case{"width_0_has_no_bars",
                   make_colors_case<lattice_texture>([](lattice_texture& t) { t.set_lattice_width(0); }), {0, 0, 0}, colors_white},
        color_case{"width_1_is_all_bars",
                   make_colors_case<lattice_texture>([](lattice_texture& t) {
                       // A fraction within a cell stays below 1, so a width of 1 covers even 0.75,
                       // which the case named gap finds free of bars.
                       t.set_lattice_width(1);
                       t.set_project_type(project::xy);
                   }),
                   {75, 75, 75}, colors_black},
        color_case{"zero_size_axis_never_in_a_bar",
                   make_colors_case<lattice_texture>([](lattice_texture& t) {
                       // The point is the one of bar_along_x, where x = 25 lies in a bar. With
                       // size 0 on x that axis drops out, and y = 75 alone leaves a gap.
                       t.set_size(vector(0, 100, 100));
                       // Without xy the point's z of 0 would count as well, and a fraction of 0
                       // lies in a bar.
                       t.set_project_type(project::xy);
                   }),
                   {25, 75, 0}, colors_white}),
    name_of_case());

// Makes a marble whose stripes follow the bare sine, so its colours can be worked out by hand. The
// caller owns the result; in the cases below the test's unique_ptr takes it over.
marble_texture* plain_marble(project p)
{
    auto* t = new marble_texture;
    // Variation scales the noise that bends the stripes; at 0 the noise adds nothing to g.
    t->set_variation(0);
    t->set_project_type(p);
    return t;
}

// With variation 0, m = 0.5 + 0.5 sin(2 pi g / L); the blend gives 1 - m.
INSTANTIATE_TEST_SUITE_P(
    marble, proc_texture_colors_test,
    ::testing::Values(
        color_case{"xy_crest", [] { return plain_marble(project::xy); }, {0, 25, 0}, colors_black},
        color_case{"xy_middle", [] { return plain_marble(project::xy); }, {0, 0, 0}, gray(0.5f)},
        color_case{"xy_trough", [] { return plain_marble(project::xy); }, {0, 75, 0}, colors_white},
        color_case{"xy_uses_the_point_not_its_offset",
                   [] {
                       auto* t = plain_marble(project::xy);
                       // The point itself gives g = 25, a quarter of the stripe length 100, so m =
                       // 1 and the colour is black. Measured from this center, g would be -5 and
                       // the gray about 0.65.
                       t->set_center(vector(0, 30, 0));
                       return t;
                   },
                   {0, 25, 0}, colors_black},
        color_case{"yz_stripes_along_z", [] { return plain_marble(project::yz); }, {0, 0, 25}, colors_black},
        color_case{"yz_ignores_y", [] { return plain_marble(project::yz); }, {0, 25, 0}, gray(0.5f)},
        color_case{"zx_stripes_along_x", [] { return plain_marble(project::zx); }, {25, 0, 0}, colors_black},
        // g = 100, L = 1000: m = 0.5 + 0.5 sin(0.2 pi) = 0.7938926.
        color_case{"xyz_rings", [] { return plain_marble(project::xyz); }, {10, 0, 0}, gray(0.2061074f)},
        color_case{"xyz_at_center_is_flat", [] { return plain_marble(project::xyz); }, {0, 0, 0}, gray(0.5f)},
        color_case{"zero_stripe_length_is_flat",
                   [] {
                       auto* t = plain_marble(project::xy);
                       // Under xy the stripe length L is the y size. At 0 the quotient g / L is
                       // undefined, so the texture must fall back to the middle blend of 0.5
                       // instead of yielding NaN.
                       t->set_size(vector(100, 0, 100));
                       return t;
                   },
                   {0, 25, 0}, gray(0.5f)},
        color_case{"uv_stripes_along_v",
                   [] {
                       auto* t = plain_marble(project::uv);
                       // With L = 1 a v of 0.25 is a quarter period and hits the crest. At the
                       // default size of 100 it would be 0.0025 of a period, almost the middle
                       // gray.
                       t->set_size(vector(1, 1, 1));
                       return t;
                   },
                   {0, 0.25f, 0}, colors_black, true},
        // fBm at (0.3, 0.4, 0.5) is -0.26129255; m = 0.5 + 0.5 sin(2 pi (40 + 0.1 * 2 pi * 100 * h) / 100).
        color_case{"variation_bends_the_stripes", projected<marble_texture>(project::xy), {30, 40, 50},
                   gray(0.00198178f)}),
    name_of_case());

// The blend is (n + 1) / 2 of one noise octave.
INSTANTIATE_TEST_SUITE_P(
    noise, proc_texture_colors_test,
    ::testing::Values(
        color_case{"center_is_the_middle_blend", make_colors_case<noise_texture>(), {0, 0, 0}, gray(0.5f)},
        color_case{"cell_centre", make_colors_case<noise_texture>(), {50, 50, 50}, gray(0.625f)},  // noise -0.25
        color_case{"xy_takes_z_from_the_center", projected<noise_texture>(project::xy), {50, 50, 999},
                   gray(0.6875f)},  // noise at (0.5, 0.5, 0) is -0.375
        color_case{"yz_takes_x_from_the_center", projected<noise_texture>(project::yz), {999, 50, 50},
                   gray(0.5625f)},  // noise at (0, 0.5, 0.5) is -0.125
        color_case{"blends_the_two_colours",
                   make_colors_case<noise_texture>([](noise_texture& t) {
                       // Pure red and pure blue show the two weights in separate channels: noise
                       // -0.25 gives t = 0.375, so red gets 1 - t = 0.625 and blue gets t.
                       t.set_color1(color_t<float>::red());
                       t.set_color2(color_t<float>::blue());
                   }),
                   {50, 50, 50}, color_t<float>(0.625f, 0, 0.375f)}),
    name_of_case());

// t = |fBm of 6 octaves| * |fBm of 3 octaves at a fifth of the point|, at most 1.
INSTANTIATE_TEST_SUITE_P(
    windy, proc_texture_colors_test,
    ::testing::Values(
        color_case{"center_is_color1", make_colors_case<windy_texture>(), {0, 0, 0}, colors_white},
        color_case{"cell_centre", make_colors_case<windy_texture>(), {50, 50, 50}, gray(0.976103513f)},
        color_case{"xy_sets_z_to_0_not_to_the_center",
                   make_colors_case<windy_texture>([](windy_texture& t) {
                       // The default center has z = 0, where setting z to 0 and taking it from the
                       // center are the same thing. At 37 they are different points, so the case
                       // can tell them apart.
                       t.set_center(vector(0, 0, 37));
                       t.set_project_type(project::xy);
                   }),
                   {50, 50, 999}, gray(0.948150175f)}),
    name_of_case());

// t = fBm of 8 octaves clamped to -1..1; negative t extrapolates past color1.
INSTANTIATE_TEST_SUITE_P(
    wrinkled, proc_texture_colors_test,
    ::testing::Values(
        color_case{"cell_centre", make_colors_case<wrinkled_texture>(), {50, 50, 50}, gray(1.2721681f)},
        color_case{"other_point", make_colors_case<wrinkled_texture>(), {130, -70, 20}, gray(1.05449545f)},
        color_case{"sum_below_minus_1_is_clamped",
                   make_colors_case<wrinkled_texture>([](wrinkled_texture& t) { t.set_roughness(1); }), {266, 175, 0},
                   gray(2.0f)},
        color_case{"xy_sets_z_to_0",
                   make_colors_case<wrinkled_texture>([](wrinkled_texture& t) {
                       // Roughness 1 takes the sum at this point below -1. Clamping makes t = -1,
                       // and 1 - t gives 2 on every channel.
                       t.set_roughness(1);
                       // With z = 999 dropped the lookup is that of the case above at z = 0, so
                       // the expected colour is the same.
                       t.set_project_type(project::xy);
                   }),
                   {266, 175, 999}, gray(2.0f)}),
    name_of_case());

// Marble chooses its stripe direction by projection and has no fallback for a value outside the
// enum, unlike the check texture in the next test.
TEST(marble_texture_test, projection_out_of_range_fails_with_the_bare_message)
{
    marble_texture t;
    // The setter accepts the value without complaint; the failure comes with the first lookup.
    t.set_project_type(static_cast<project>(7));
    // A try block is used because EXPECT_THROW alone would not let the test read the message.
    try {
        t.color_at_position(vector(1, 2, 3));
        // Reached only when the lookup returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
        // The whole text is compared, so a prefix such as a class or function name added to the
        // message fails here.
        EXPECT_STREQ(e.what(), "invalid proc_texture_project_type");
    }
    // The uv lookup has to reject the projection as well.
    EXPECT_THROW(t.color_at_uv(uv(0.5f, 0.5f)), std::runtime_error);
}

TEST(proc_texture_projection_test, other_textures_treat_a_projection_out_of_range_as_xyz)
{
    check_texture t;
    t.set_project_type(static_cast<project>(7));
    EXPECT_FALSE(t.uses_uv());
    // z = 150 lies in the second cell, so the sum is 1 and the colour is color2. Under xy the same
    // point is white, which is how this line tells the xyz fallback from an xy one.
    EXPECT_EQ(t.color_at_position(vector(50, 50, 150)), colors_black);
}

} // namespace
} // namespace pelarn::test
