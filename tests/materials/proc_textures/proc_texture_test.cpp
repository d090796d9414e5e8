// What every procedural texture gets from the base: projection flags, gradients,
// thumbnails and keeping the thumbnails current.
#include "materials/proc_textures/proc_texture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/object.h"
#include "materials/proc_textures/proc_texture_test_support.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using project = proc_texture_project_type;

// The default colours of the textures. They differ by 1 in each channel, so a step from a white
// cell into a black one changes the colour by -1.
const color_t<float> white = color_t<float>::white();
const color_t<float> black = color_t<float>::black();

// Allows 1e-4 per channel for quotients that float division may not hit exactly. Directions
// without a change are compared with EXPECT_EQ, as their difference is exactly 0.
void expect_color_near(const color_t<float>& got, const color_t<float>& expected)
{
    EXPECT_NEAR(got.r, expected.r, 1e-4f) << got;
    EXPECT_NEAR(got.g, expected.g, 1e-4f) << got;
    EXPECT_NEAR(got.b, expected.b, 1e-4f) << got;
}

TEST(proc_texture_defaults_test, base_properties_start_at_their_defaults)
{
    const check_texture t;
    EXPECT_EQ(t.center(), vector(0, 0, 0));
    EXPECT_EQ(t.size(), vector(100, 100, 100));
    EXPECT_EQ(t.color1(), white);
    EXPECT_EQ(t.color2(), black);
    EXPECT_EQ(t.project_type(), project::xyz);
    EXPECT_EQ(t.name(), "no name");
}

TEST(proc_texture_defaults_test, own_properties_start_at_their_defaults)
{
    EXPECT_EQ(dot_texture().shift(), 0.0f);
    EXPECT_EQ(dot_texture().radius(), 0.35f);
    EXPECT_EQ(lattice_texture().lattice_width(), 0.5f);
    EXPECT_EQ(marble_texture().roughness(), 0.5f);
    EXPECT_EQ(marble_texture().variation(), 0.1f);
    EXPECT_EQ(windy_texture().roughness(), 0.5f);
    EXPECT_EQ(wrinkled_texture().roughness(), 0.5f);
}

TEST(proc_texture_registry_test, concrete_classes_are_made_by_name_and_the_base_is_abstract)
{
    for (const proc_texture_kind& kind : all_proc_texture_kinds()) {
        const type_record* record = find_type(kind.name);
        ASSERT_NE(record, nullptr) << kind.name;
        ASSERT_NE(record->factory, nullptr) << kind.name;
        const std::unique_ptr<object> made(record->factory());
        ASSERT_NE(dynamic_cast<proc_texture*>(made.get()), nullptr) << kind.name;
        EXPECT_EQ(made->type(), record) << kind.name;
    }
    const type_record* base = find_type("proc_texture");
    ASSERT_NE(base, nullptr);
    // The base has a record of its own, so a successful find_type does not mean that the type can
    // be created; the factory has to be checked as well.
    EXPECT_EQ(base->factory, nullptr);
}

TEST(proc_texture_uv_test, only_the_uv_projection_uses_uv)
{
    check_texture t;
    for (project p : {project::xy, project::yz, project::zx, project::xyz}) {
        t.set_project_type(p);
        EXPECT_FALSE(t.uses_uv()) << static_cast<int>(p);
    }
    t.set_project_type(project::uv);
    EXPECT_TRUE(t.uses_uv());
}

TEST(proc_texture_differential_test, forward_differences_over_a_fortieth_of_the_mean_size)
{
    // Step 2.5: from x = 99 the step crosses into the next (black) cell.
    const check_texture t;
    color_t<float> dx, dy, dz;
    // The mean size of 100 gives the step 100 / 40 = 2.5. From x = 99 the second sample is at
    // 101.5, so the gradient is (0 - 1) / 2.5 = -0.4. Along y and z, 50 + 2.5 stays inside the
    // cell and the result is exactly black.
    t.differential_at_position(vector(99, 50, 50), dx, dy, dz);
    expect_color_near(dx, color_t<float>(-0.4f, -0.4f, -0.4f));
    EXPECT_EQ(dy, black);
    EXPECT_EQ(dz, black);

    t.differential_at_position(vector(50, 50, 98), dx, dy, dz);
    EXPECT_EQ(dx, black);
    expect_color_near(dz, color_t<float>(-0.4f, -0.4f, -0.4f));
}

TEST(proc_texture_differential_test, mean_size_sets_the_step)
{
    // Mean size 10: step 0.25, so x = 9.8 reaches the next cell and 9.7 does not.
    check_texture t;
    t.set_size(vector(10, 10, 10));
    color_t<float> dx, dy, dz;
    t.differential_at_position(vector(9.8f, 5, 5), dx, dy, dz);
    // The same drop of 1 over the shorter step gives -1 / 0.25 = -4.
    expect_color_near(dx, color_t<float>(-4, -4, -4));
    t.differential_at_position(vector(9.7f, 5, 5), dx, dy, dz);
    EXPECT_EQ(dx, black);
}

TEST(proc_texture_differential_test, uv_differences_along_u_and_v)
{
    check_texture t;
    t.set_project_type(project::uv);
    t.set_size(vector(1, 1, 1));  // step 0.025
    color_t<float> du, dv;
    // From u = 0.99 the step ends at 1.015, past the cell border at 1, and -1 / 0.025 = -40. In
    // the second lookup v goes from 0.98 to 1.005.
    t.differential_at_uv(uv(0.99f, 0.5f), du, dv);
    expect_color_near(du, color_t<float>(-40, -40, -40));
    EXPECT_EQ(dv, black);
    t.differential_at_uv(uv(0.5f, 0.98f), du, dv);
    EXPECT_EQ(du, black);
    expect_color_near(dv, color_t<float>(-40, -40, -40));
}

TEST(proc_texture_differential_test, smooth_pattern_gradient_follows_the_slope)
{
    // Marble stripes along y with variation 0: m = 0.5 + 0.5 sin(2 pi y / 100);
    // near y = 0 the colour 1 - m falls with slope about -pi / 100.
    marble_texture t;
    t.set_variation(0);
    t.set_project_type(project::xy);
    color_t<float> dx, dy, dz;
    // With the step of 2.5 the two samples lie at -1.25 and 1.25, symmetric about 0. The quotient
    // is about -0.03138 against -0.03142 for the true slope, well inside the tolerance of 2e-4.
    t.differential_at_position(vector(0, -1.25f, 0), dx, dy, dz);
    EXPECT_NEAR(dy.r, -3.14159265f / 100.0f, 2e-4f);
    EXPECT_EQ(dx, black);
    EXPECT_EQ(dz, black);
}

TEST(proc_texture_differential_test, wrong_kind_of_gradient_fails)
{
    check_texture t;
    color_t<float> a, b, c;
    // The projection alone decides which of the two calls is allowed: under the default xyz the uv
    // gradient throws, and after the switch to uv the positional one does.
    EXPECT_THROW_MESSAGE(t.differential_at_uv(uv(0, 0), a, b), std::invalid_argument, "not an uv texture");
    t.set_project_type(project::uv);
    EXPECT_THROW_MESSAGE(t.differential_at_position(vector(), a, b, c), std::invalid_argument,
                         "not a positional texture");
}

TEST(proc_texture_differential_test, zero_size_gives_a_flat_gradient_not_undefined_numbers)
{
    check_texture t;
    // A mean size of 0 makes the step 0, and a plain difference quotient would be 0 / 0. The
    // outputs start at 9 so that a call returning without writing them would be noticed.
    t.set_size(vector(0, 0, 0));
    color_t<float> dx(9, 9, 9), dy(9, 9, 9), dz(9, 9, 9);
    t.differential_at_position(vector(1, 2, 3), dx, dy, dz);
    EXPECT_EQ(dx, black);
    EXPECT_EQ(dy, black);
    EXPECT_EQ(dz, black);
    t.set_project_type(project::uv);
    color_t<float> du(9, 9, 9), dv(9, 9, 9);
    t.differential_at_uv(uv(0.5f, 0.5f), du, dv);
    EXPECT_EQ(du, black);
    EXPECT_EQ(dv, black);
}

// The byte a thumbnail stores for a channel.
unsigned char thumbnail_byte(float c)
{
    // Clamps before the cast, since converting a float outside the range of unsigned char is
    // undefined. The cast cuts the fraction off: 0.5 gives 127.5 and is stored as 127.
    const float v = c * 255.0f;
    return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<unsigned char>(v);
}

TEST(proc_texture_thumbnail_test, sizes_are_32_and_96)
{
    const dot_texture t;
    ASSERT_TRUE(t.thumbnail().IsOk());
    ASSERT_TRUE(t.large_thumbnail().IsOk());
    EXPECT_EQ(t.thumbnail().GetWidth(), 32);
    EXPECT_EQ(t.thumbnail().GetHeight(), 32);
    EXPECT_EQ(t.large_thumbnail().GetWidth(), 96);
    EXPECT_EQ(t.large_thumbnail().GetHeight(), 96);
}

TEST(proc_texture_thumbnail_test, covers_four_sizes_around_the_center_from_the_top_left)
{
    // Cells of 100 around center (40, -20): pixel steps of 12.5 in x and 6.25 in y.
    check_texture t;
    // Four sizes make the picture 400 wide and 200 high. Over 32 pixels that is 12.5 and 6.25 per
    // pixel, starting at x = 40 - 200 = -160 and y = -20 + 100 = 80.
    t.set_center(vector(40, -20, 0));
    t.set_size(vector(100, 50, 100));
    t.set_project_type(project::xy);
    const wxImage image = t.thumbnail();
    const unsigned char* data = image.GetData();
    for (int row = 0; row < 32; row += 3) {
        for (int column = 0; column < 32; column += 3) {
            const vector sample(40 - 200 + column * 12.5f, -20 + 100 - row * 6.25f, 0);
            const color_t<float> c = t.color_at_position(sample);
            // wxImage keeps its pixels row by row from the top, as red, green and blue bytes.
            // Comparing red is enough, as white and black have equal channels.
            const unsigned char* pixel = data + (row * 32 + column) * 3;
            EXPECT_EQ(pixel[0], thumbnail_byte(c.r)) << row << " " << column;
        }
    }
    // The top-left sample (-160, 80) lies in cell (-2, 2): even, color1.
    EXPECT_EQ(data[0], 255);
}

TEST(proc_texture_thumbnail_test, shows_the_xy_projection_in_the_plane_z_0_whatever_the_projection)
{
    check_texture xy;
    xy.set_project_type(project::xy);
    xy.set_center(vector(0, 0, 50));

    check_texture uv_projected;
    uv_projected.set_project_type(project::uv);
    uv_projected.set_center(vector(0, 0, 50));

    const wxImage expected = xy.thumbnail();
    const wxImage got = uv_projected.thumbnail();
    ASSERT_TRUE(got.IsOk());
    EXPECT_EQ(0, memcmp(got.GetData(), expected.GetData(), 32 * 32 * 3));
    // Rendering in the xy projection must not leave the texture's own projection changed.
    EXPECT_EQ(uv_projected.project_type(), project::uv);

    // Under xyz the plane z = 0 lies in cells of odd z index, so lookups there
    // differ from the xy projection, yet the thumbnail is the xy picture.
    check_texture xyz;
    xyz.set_center(vector(0, 0, 50));
    // Relative to the center the point is (-150, 150, -50), in cell (-2, 1, -1). The xyz sum of -2
    // is even and gives color1, white; the xy sum of -1 is odd and gives color2, black.
    EXPECT_EQ(xyz.color_at_position(vector(-150, 150, 0)), white);
    EXPECT_EQ(xy.color_at_position(vector(-150, 150, 0)), black);
    EXPECT_EQ(0, memcmp(xyz.thumbnail().GetData(), expected.GetData(), 32 * 32 * 3));
}

TEST(proc_texture_thumbnail_test, channels_are_clamped_to_bytes_and_truncated)
{
    // With both colours equal the noise cannot show, so the sampled pixels must all hold the same
    // bytes: 2 is clamped to 255, -1 to 0, and 0.5 becomes 127.
    noise_texture t;
    const color_t<float> outside(2, -1, 0.5f);
    t.set_color1(outside);
    t.set_color2(outside);
    const unsigned char* data = t.large_thumbnail().GetData();
    // 97 is one row of 96 plus one pixel, so the loop walks the diagonal from the first pixel to
    // the last, at index 95 * 97 = 9215.
    for (int i = 0; i < 96 * 96; i += 97) {
        EXPECT_EQ(data[i * 3], 255) << i;
        EXPECT_EQ(data[i * 3 + 1], 0) << i;
        EXPECT_EQ(data[i * 3 + 2], 127) << i;
    }
}

// The texture's own handler is connected first, so its thumbnail events reach later
// listeners before the property event that caused them.
class proc_texture_events_test : public proc_texture_test {
protected:
    // The texture is a member and so already built when this runs, which is why its own handler
    // comes before the listener added here.
    void SetUp() override
    {
        proc_texture_test::SetUp();
        texture_.property_changed.connect([this](property_event_args e) { names_.push_back(e.name()); });
    }

    check_texture texture_;
    std::vector<std::string> names_;
};

TEST_F(proc_texture_events_test, pattern_change_renders_both_thumbnails_again)
{
    const wxImage before = texture_.thumbnail();
    texture_.set_color1(color_t<float>(1, 0, 0));
    EXPECT_EQ(names_, (std::vector<std::string>{"thumbnail", "large_thumbnail", "color1"}));
    // Byte 1 is the green channel of the top-left pixel. That pixel lies in an even cell and shows
    // color1, so its green falls from 255 to 0 when white turns red.
    EXPECT_NE(texture_.thumbnail().GetData()[1], before.GetData()[1]);
}

TEST_F(proc_texture_events_test, thumbnail_events_carry_the_old_and_new_images)
{
    const wxImage before = texture_.thumbnail();
    std::vector<property_event_args> seen;
    texture_.property_changed.connect([&](property_event_args e) {
        if (e.name() == "thumbnail") seen.push_back(e);
    });
    texture_.set_color2(color_t<float>(0, 0, 1));
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0].has_old_value());
    ASSERT_TRUE(seen[0].has_new_value());
    const wxImage old_image = boost::any_cast<wxImage>(seen[0].old_value());
    const wxImage new_image = boost::any_cast<wxImage>(seen[0].new_value());
    EXPECT_EQ(0, memcmp(old_image.GetData(), before.GetData(), 32 * 32 * 3));
    EXPECT_EQ(0, memcmp(new_image.GetData(), texture_.thumbnail().GetData(), 32 * 32 * 3));
    // Old and new must really differ; otherwise the two checks above would also pass for a picture
    // that was not rendered again.
    EXPECT_NE(0, memcmp(new_image.GetData(), before.GetData(), 32 * 32 * 3));
}

TEST_F(proc_texture_events_test, name_and_selection_leave_the_thumbnails)
{
    // Neither property influences the pattern, so their events come alone, without the two
    // thumbnail events before them.
    texture_.set_name("tiles");
    texture_.set_select(true);
    EXPECT_EQ(names_, (std::vector<std::string>{"name", "select"}));
}

TEST_F(proc_texture_events_test, all_event_renders_again)
{
    // The event names no single property, so the handler has to treat the pattern as changed
    // although no value differs here.
    texture_.raise_property_changed("all");
    EXPECT_EQ(names_, (std::vector<std::string>{"thumbnail", "large_thumbnail", "all"}));
}

TEST_F(proc_texture_events_test, own_property_renders_again)
{
    dot_texture dots;
    std::vector<std::string> names;
    dots.property_changed.connect([&](property_event_args e) { names.push_back(e.name()); });
    const wxImage before = dots.large_thumbnail();
    dots.set_radius(0.1f);
    EXPECT_EQ(names, (std::vector<std::string>{"thumbnail", "large_thumbnail", "radius"}));
    EXPECT_NE(0, memcmp(dots.large_thumbnail().GetData(), before.GetData(), 96 * 96 * 3));
}

TEST_F(proc_texture_events_test, equal_value_changes_nothing)
{
    // Both values are the defaults. A setter given the current value raises no event at all, and
    // so causes no rendering either.
    texture_.set_center(vector(0, 0, 0));
    texture_.set_project_type(project::xyz);
    EXPECT_TRUE(names_.empty());
}

TEST_F(proc_texture_test, clone_copies_every_property_with_a_new_id_and_its_own_thumbnails)
{
    dot_texture original;
    // Each value set here differs from its default and from the others of its type, so a property
    // left out or swapped in the copy shows up.
    original.set_name("dots");
    original.set_center(vector(1, 2, 3));
    original.set_size(vector(4, 5, 6));
    original.set_color1(color_t<float>(0.1f, 0.2f, 0.3f));
    original.set_color2(color_t<float>(0.4f, 0.5f, 0.6f));
    original.set_project_type(project::zx);
    original.set_shift(0.7f);
    original.set_radius(0.2f);

    const std::unique_ptr<dot_texture> copy(original.clone());
    EXPECT_NE(copy->id(), original.id());
    EXPECT_EQ(copy->name(), "dots");
    EXPECT_EQ(copy->center(), original.center());
    EXPECT_EQ(copy->size(), original.size());
    EXPECT_EQ(copy->color1(), original.color1());
    EXPECT_EQ(copy->color2(), original.color2());
    EXPECT_EQ(copy->project_type(), project::zx);
    EXPECT_EQ(copy->shift(), 0.7f);
    EXPECT_EQ(copy->radius(), 0.2f);
    EXPECT_EQ(0, memcmp(copy->large_thumbnail().GetData(), original.large_thumbnail().GetData(), 96 * 96 * 3));

    // The copy keeps its thumbnails current on its own.
    std::vector<std::string> names;
    // This list is fed by the copy alone. The thumbnail events can appear in it only if the copy
    // has a handler of its own on its own signal.
    copy->property_changed.connect([&](property_event_args e) { names.push_back(e.name()); });
    copy->set_radius(0.3f);
    EXPECT_EQ(names, (std::vector<std::string>{"thumbnail", "large_thumbnail", "radius"}));
}

} // namespace
} // namespace pelarn::test
