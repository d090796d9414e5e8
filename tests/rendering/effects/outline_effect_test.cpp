// The outline effect: properties, saving, and lines drawn at depth and normal
// discontinuities of small hand-made buffers.
//
// The buffers are 5 x 3 with a step between columns 1 and 2. At (1, 1) the 3 x 3
// Laplacian sums five pixels of the left side and three of the right and takes
// eight times the left one, giving 3 x (right - left); at (2, 1) it gives
// 3 x (left - right). Columns 0 and 3 see one side only (the clamped border repeats
// the edge), so their Laplacian is 0.
#include <gtest/gtest.h>

#include <cmath>

#include "rendering/bounding_box_measures.h"
#include "rendering/effects/effect_test_support.h"
#include "rendering/effects/outline_effect.h"
#include "rendering/rendering_image_accessor.h"
#include "rendering/rendering_scene.h"

namespace pelarn::test {
namespace {

const color_t<float> outline_grey(0.5f, 0.5f, 0.5f);
const color_t<float> red(1.0f, 0.0f, 0.0f);
const vector facing(0, 0, 1);
const vector sideways(1, 0, 0);

TEST(outline_effect_properties_test, construct_with_the_defaults_and_the_names)
{
    const outline_effect e;
    EXPECT_FALSE(e.use_outline());
    EXPECT_EQ(e.line_weight(), 0.5f);
    EXPECT_EQ(e.line_color(), color_t<float>());
    EXPECT_EQ(e.line_alpha(), 0.7f);
    EXPECT_EQ(e.id(), "outline_effect");
    EXPECT_EQ(e.label(), "Outline");
    EXPECT_STREQ(e.type()->name, "outline_effect");
    EXPECT_EQ(e.progress_text(), "Outline effect processing...");
}

TEST(outline_effect_properties_test, setters_fire_once_per_change_and_reset_restores_the_defaults)
{
    outline_effect e;
    event_recorder recorder(e.property_changed);
    e.set_use_outline(true);
    e.set_line_weight(-2.0f);
    e.set_line_weight(-2.0f);
    e.set_line_color(red);
    e.set_line_alpha(1.5f);
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"use_outline", "line_weight", "line_color", "line_alpha"}));
    EXPECT_EQ(boost::any_cast<outline_effect*>(recorder.events[1].sender()), &e);
    EXPECT_EQ(boost::any_cast<float>(recorder.events[1].old_value()), 0.5f);

    recorder.events.clear();
    e.reset();
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"use_outline", "line_weight", "line_color", "line_alpha"}));
    EXPECT_EQ(e.line_alpha(), 0.7f);
}

TEST(outline_effect_properties_test, saves_its_properties_and_reads_them_back)
{
    memory_part part;
    {
        outline_effect e;
        e.set_use_outline(true);
        e.set_line_weight(2.0f);
        e.set_line_color(color_t<float>(1.0f, 0.5f, 0.0f));
        e.set_line_alpha(0.25f);
        document_serializer writer = part.writer();
        e.serialize(writer);
    }
    EXPECT_EQ(part.property_text("use_outline"), "1");
    EXPECT_EQ(part.property_text("line_weight"), "2");
    EXPECT_EQ(part.property_text("line_color"), "1 0.5 0");
    EXPECT_EQ(part.property_text("line_alpha"), "0.25");

    outline_effect e;
    event_recorder recorder(e.property_changed);
    document_serializer reader = part.reader();
    e.serialize(reader);
    EXPECT_TRUE(e.use_outline());
    EXPECT_EQ(e.line_weight(), 2.0f);
    EXPECT_EQ(e.line_color(), color_t<float>(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(e.line_alpha(), 0.25f);
    EXPECT_EQ(recorder.names(), std::vector<std::string>{"all"});
}

// A flat grey surface facing the camera at depth 10, filling a 5 x 3 image.
class outline_apply_test : public ::testing::Test {
protected:
    outline_apply_test() : image(5, 3, outline_grey), depths(5, 3), normals(5, 3)
    {
        depths.fill(10.0f);
        normals.fill(facing);
        outline.set_use_outline(true);
        outline.set_line_color(red);
    }

    // Columns 2 .. 4 get another depth and normal.
    void step_right_half(float depth, const vector& normal)
    {
        for (int y = 0; y < 3; ++y) {
            for (int x = 2; x < 5; ++x) {
                depths.at(x, y) = depth;
                normals.at(x, y) = normal;
            }
        }
    }

    void apply(const pelarn_renderer& r, const wxRect& area = wxRect(0, 0, 5, 3))
    {
        rendering_image_accessor accessor(&image, &depths, &normals, area);
        outline.apply(accessor, r);
    }

    // The colour of a grey pixel under an edge measure e.
    color_t<float> lined(float e) const
    {
        const float c = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
        const float a = c * outline.line_alpha();
        return red * a + outline_grey * (1.0f - a);
    }

    void expect_columns(const color_t<float> (&expected)[5])
    {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_FLOAT_EQ(image.at(x, y).r, expected[x].r) << x << "," << y;
                EXPECT_FLOAT_EQ(image.at(x, y).g, expected[x].g) << x << "," << y;
                EXPECT_FLOAT_EQ(image.at(x, y).b, expected[x].b) << x << "," << y;
            }
        }
    }

    // A renderer whose scene box is that of one triangle, as a render leaves it.
    static void give_scene_box(pelarn_renderer& r)
    {
        const vector corners[3] = {vector(0, 0, 0), vector(30, 0, 0), vector(0, 40, 0)};
        const vector normals[3] = {facing, facing, facing};
        const uv uvs[3] = {};
        r.add_triangle(corners, normals, uvs, nullptr);
        rendering_scene scene(0);
        r.build_kd_tree(scene);
    }

    hdri image;
    depth_buffer depths;
    pixel_buffer<vector> normals;
    outline_effect outline;
};

TEST_F(outline_apply_test, a_flat_surface_filling_the_image_draws_no_line)
{
    const pelarn_renderer r;
    apply(r);
    expect_columns({outline_grey, outline_grey, outline_grey, outline_grey, outline_grey});
}

TEST_F(outline_apply_test, a_normal_step_draws_a_line_on_both_sides_of_it)
{
    outline.set_line_weight(0.1f);
    step_right_half(10.0f, sideways);
    const pelarn_renderer r;
    apply(r);
    // |3 x (1, 0, -1)| = sqrt 18, times the weight 0.1.
    const color_t<float> line = lined(std::sqrt(18.0f) * 0.1f);
    expect_columns({outline_grey, line, line, outline_grey, outline_grey});
}

TEST_F(outline_apply_test, a_strong_step_draws_the_line_at_its_full_opacity)
{
    step_right_half(10.0f, sideways);
    const pelarn_renderer r;
    apply(r);
    const color_t<float> full = red * 0.7f + outline_grey * (1.0f - 0.7f);
    expect_columns({outline_grey, full, full, outline_grey, outline_grey});
}

TEST_F(outline_apply_test, a_depth_step_is_measured_against_a_tenth_of_the_scene)
{
    step_right_half(12.0f, facing);
    pelarn_renderer r;
    give_scene_box(r);
    const float scale = box_diagonal(r.bounding_box()) / 10.0f;
    ASSERT_GT(scale, 5.0f);  // the triangle's 30 x 40 box, slightly widened
    apply(r);
    // The Laplacian is 3 x (12 - 10) = 6 on either side of the step.
    const color_t<float> line = lined(6.0f / scale * 0.5f);
    expect_columns({outline_grey, line, line, outline_grey, outline_grey});
}

TEST_F(outline_apply_test, a_silhouette_against_the_background_is_fully_drawn)
{
    step_right_half(1e8f, vector());
    pelarn_renderer r;
    give_scene_box(r);
    apply(r);
    const color_t<float> full = lined(2.0f);
    expect_columns({outline_grey, full, full, outline_grey, outline_grey});
}

TEST_F(outline_apply_test, before_any_render_depth_steps_draw_nothing)
{
    // The scene box is still all zero: depth differences cannot be judged.
    step_right_half(1e8f, facing);
    const pelarn_renderer r;
    apply(r);
    expect_columns({outline_grey, outline_grey, outline_grey, outline_grey, outline_grey});
}

TEST_F(outline_apply_test, does_nothing_when_off_or_without_weight)
{
    step_right_half(10.0f, sideways);
    const pelarn_renderer r;
    outline.set_use_outline(false);
    apply(r);
    expect_columns({outline_grey, outline_grey, outline_grey, outline_grey, outline_grey});
    outline.set_use_outline(true);
    outline.set_line_weight(0.0f);
    apply(r);
    expect_columns({outline_grey, outline_grey, outline_grey, outline_grey, outline_grey});
}

TEST_F(outline_apply_test, only_the_area_is_drawn_but_its_neighbours_are_read)
{
    step_right_half(10.0f, sideways);
    const pelarn_renderer r;
    apply(r, wxRect(2, 0, 1, 3));
    const color_t<float> full = lined(2.0f);
    expect_columns({outline_grey, outline_grey, full, outline_grey, outline_grey});
}

} // namespace
} // namespace pelarn::test
