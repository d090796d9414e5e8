// What a view pass knows of its pixels: which points repeat what is already there,
// which lines and polygons fall entirely under lower layers, and where it does not
// trust a position enough to leave anything out.
#include "models/view/drawn_pixel_coverage.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pelarn {
namespace {

constexpr float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr int point_layer = 2;
constexpr int line_layer = 3;
constexpr int face_layer = 5;

class drawn_pixel_coverage_test : public ::testing::Test {
protected:
    void SetUp() override { coverage.reset(40, 30); }
    // A field of points every two pixels: it covers pixels 1..38 x 1..28.
    void cover_point_field()
    {
        coverage.set_point_state(blue, 3, point_layer);
        for (int y = 2; y < 29; y += 2)
            for (int x = 2; x < 39; x += 2) ASSERT_TRUE(coverage.add_point(x + 0.5f, y + 0.5f, true));
    }
    drawn_pixel_coverage coverage;
};

TEST_F(drawn_pixel_coverage_test, a_point_fills_the_square_around_its_pixel)
{
    coverage.set_point_state(blue, 3, point_layer);
    EXPECT_TRUE(coverage.add_point(10.4f, 20.7f, true));
    for (int y = 18; y <= 22; ++y)
        for (int x = 8; x <= 12; ++x) {
            const bool in_square = x >= 9 && x <= 11 && y >= 19 && y <= 21;
            EXPECT_EQ(coverage.stencil_bound(x, y), in_square ? point_layer : 255) << x << "," << y;
        }
}

TEST_F(drawn_pixel_coverage_test, a_point_on_filled_pixels_of_its_colour_and_layer_is_left_out)
{
    struct point_case {
        const char* name;
        float x, y;
        bool inside;
        const float* color;
        int layer;
        bool drawn;
    };
    // After a blue point of layer 2 at (10.5, 10.5): pixels 9..11 x 9..11 are blue.
    const point_case cases[] = {
        {"same pixel", 10.2f, 10.9f, true, blue, point_layer, false},
        {"next pixel", 11.5f, 10.5f, true, blue, point_layer, true},
        {"other colour", 10.5f, 10.5f, true, red, point_layer, true},
        {"other layer", 10.5f, 10.5f, true, blue, 1, true},
        {"on a pixel edge", 10.0f, 10.5f, true, blue, point_layer, true},
        {"within the margin of an edge", 10.99f, 10.5f, true, blue, point_layer, true},
        {"maybe clipped", 10.5f, 10.5f, false, blue, point_layer, true},
    };
    for (const point_case& c : cases) {
        coverage.reset(40, 30);
        coverage.set_point_state(blue, 3, point_layer);
        ASSERT_TRUE(coverage.add_point(10.5f, 10.5f, true));
        coverage.set_point_state(c.color, 3, c.layer);
        EXPECT_EQ(coverage.add_point(c.x, c.y, c.inside), c.drawn) << c.name;
    }
}

TEST_F(drawn_pixel_coverage_test, anything_else_drawn_or_a_run_of_another_colour_ends_what_is_known)
{
    coverage.set_point_state(blue, 3, point_layer);
    ASSERT_TRUE(coverage.add_point(10.5f, 10.5f, true));
    coverage.forget_colors();
    EXPECT_TRUE(coverage.add_point(10.5f, 10.5f, true));
    EXPECT_FALSE(coverage.add_point(10.5f, 10.5f, true));
    // Red over it and blue again: the blue point repaints.
    coverage.set_point_state(red, 3, point_layer);
    ASSERT_TRUE(coverage.add_point(30.5f, 20.5f, true));
    coverage.set_point_state(blue, 3, point_layer);
    EXPECT_TRUE(coverage.add_point(10.5f, 10.5f, true));
    // A point near an edge forgets the pixels it may have painted.
    ASSERT_TRUE(coverage.add_point(10.0f, 10.5f, true));
    EXPECT_TRUE(coverage.add_point(10.5f, 10.5f, true));
}

TEST_F(drawn_pixel_coverage_test, even_sizes_are_never_relied_on)
{
    coverage.set_point_state(blue, 2, point_layer);
    ASSERT_TRUE(coverage.add_point(10.5f, 10.5f, true));
    EXPECT_TRUE(coverage.add_point(10.5f, 10.5f, true));
    EXPECT_EQ(coverage.stencil_bound(10, 10), 255);
}

TEST_F(drawn_pixel_coverage_test, lines_and_polygons_under_lower_layers_reach_nothing)
{
    ASSERT_NO_FATAL_FAILURE(cover_point_field());
    struct box_case {
        const char* name;
        float ax, ay, bx, by;
        int layer;
        bool reaches;
    };
    const box_case lines[] = {
        {"short line", 10.2f, 10.3f, 11.8f, 11.1f, line_layer, false},
        {"line in the point layer", 10.2f, 10.3f, 11.8f, 11.1f, point_layer, true},
        {"line at the field's edge", 0.3f, 10.3f, 2.0f, 10.6f, line_layer, true},
        {"line leaving the window over filled pixels", 38.5f, 10.5f, 45.0f, 10.5f, line_layer, false},
        {"line too long to look at", 5.0f, 5.0f, 30.0f, 25.0f, line_layer, true},
        {"layer above the stencil's range, clamped", 0.3f, 10.3f, 2.0f, 10.6f, 300, true},
        {"layer above the stencil's range over the field", 10.2f, 10.3f, 11.8f, 11.1f, 300, false},
    };
    for (const box_case& c : lines) EXPECT_EQ(coverage.line_reaches(c.ax, c.ay, c.bx, c.by, c.layer), c.reaches) << c.name;
    int highest = -1;
    EXPECT_FALSE(coverage.area_reaches(10.1f, 10.2f, 12.9f, 12.4f, face_layer, highest));
    EXPECT_EQ(highest, point_layer);
    EXPECT_TRUE(coverage.area_reaches(10.1f, 10.2f, 12.9f, 12.4f, point_layer, highest));
    // A polygon outside the window touches no pixel of it.
    EXPECT_FALSE(coverage.area_reaches(50.0f, 50.0f, 51.0f, 51.0f, face_layer, highest));
}

TEST_F(drawn_pixel_coverage_test, a_block_of_many_primitives_is_tested_by_its_box_whatever_its_size)
{
    ASSERT_NO_FATAL_FAILURE(cover_point_field());
    struct block_case {
        const char* name;
        float x0, y0, x1, y1;
        int layer;
        bool reaches;
    };
    const block_case blocks[] = {
        {"large box over the field", 3.0f, 3.0f, 30.0f, 25.0f, face_layer, false},
        {"large box in the point layer", 3.0f, 3.0f, 30.0f, 25.0f, point_layer, true},
        {"large box over the field's edge", 0.0f, 3.0f, 30.0f, 25.0f, face_layer, true},
        {"box outside the window", 50.0f, 50.0f, 80.0f, 90.0f, face_layer, false},
        {"box too far out to trust", -2.0e7f, 3.0f, 30.0f, 25.0f, face_layer, true},
        {"box not a number", std::numeric_limits<float>::quiet_NaN(), 3.0f, 30.0f, 25.0f, face_layer, true},
    };
    for (const block_case& c : blocks) {
        int highest = -1;
        EXPECT_EQ(coverage.block_reaches(c.x0, c.y0, c.x1, c.y1, c.layer, highest), c.reaches) << c.name;
        if (!c.reaches && c.x0 < 40.0f) {
            EXPECT_EQ(highest, point_layer) << c.name;
        }
    }
    // A polygon with such a box is drawn without looking; a block is left out.
    int highest = -1;
    EXPECT_TRUE(coverage.area_reaches(3.0f, 3.0f, 30.0f, 25.0f, face_layer, highest));
    // Lines: their reach around the box of all end points.
    EXPECT_FALSE(coverage.lines_reach(5.0f, 5.0f, 30.0f, 25.0f, line_layer));
    EXPECT_TRUE(coverage.lines_reach(1.5f, 5.0f, 30.0f, 25.0f, line_layer));
}

TEST_F(drawn_pixel_coverage_test, an_inactive_or_unsure_coverage_keeps_everything)
{
    drawn_pixel_coverage none;
    EXPECT_FALSE(none.active());
    none.set_point_state(blue, 3, point_layer);
    EXPECT_TRUE(none.add_point(10.5f, 10.5f, true));
    EXPECT_TRUE(none.add_point(10.5f, 10.5f, true));
    EXPECT_TRUE(none.line_reaches(1, 1, 2, 2, line_layer));
    coverage.set_point_state(blue, 3, point_layer);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(coverage.add_point(nan, 10.5f, true));
    EXPECT_TRUE(coverage.line_reaches(nan, 1, 2, 2, line_layer));
    EXPECT_TRUE(coverage.add_point(1e30f, 10.5f, true));
    coverage.reset(0, 10);
    EXPECT_FALSE(coverage.active());
}

TEST_F(drawn_pixel_coverage_test, a_run_done_again_leaves_what_the_run_left)
{
    // A dense run with points near pixel edges (drawn and forgotten) and points off the
    // window, in a pass where other things were drawn first.
    std::vector<drawn_pixel_coverage::window_point> run;
    for (int i = 0; i < 400; ++i) {
        const float edge = i % 13 == 0 ? 0.49f : 0.0f;
        run.push_back({static_cast<float>(i % 20) * 2.0f + 0.5f + edge, static_cast<float>(i / 20) * 1.5f + 0.25f,
                       i % 37 != 0});
    }
    const auto before_run = [](drawn_pixel_coverage& c) {
        c.set_point_state(red, 3, point_layer);
        std::vector<unsigned char> kept;
        c.add_point_run({{5.5f, 5.5f, true}, {30.5f, 20.5f, true}}, kept);
        c.forget_colors();
    };
    before_run(coverage);
    coverage.set_point_state(blue, 3, point_layer);
    ASSERT_TRUE(coverage.run_fresh());
    drawn_pixel_coverage::run_effect effect;
    std::vector<unsigned char> keep;
    coverage.add_point_run(run, keep, &effect);
    ASSERT_TRUE(effect.valid);
    EXPECT_FALSE(coverage.run_fresh());

    drawn_pixel_coverage again;
    again.reset(40, 30);
    before_run(again);
    again.set_point_state(blue, 3, point_layer);
    again.repeat_run(effect);
    EXPECT_EQ(again.bounds_signature(), coverage.bounds_signature());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(again.stencil_bound(x, y), coverage.stencil_bound(x, y)) << x << "," << y;
    // The same points of the colour again find the same pixels filled in both.
    std::vector<unsigned char> keep_after, keep_after_again;
    coverage.add_point_run(run, keep_after);
    again.add_point_run(run, keep_after_again);
    EXPECT_EQ(keep_after, keep_after_again);
    EXPECT_LT(std::count(keep_after.begin(), keep_after.end(), 1), std::count(keep.begin(), keep.end(), 1));
}

TEST_F(drawn_pixel_coverage_test, the_bounds_signature_follows_every_change_of_the_bounds)
{
    const std::uint64_t clear = coverage.bounds_signature();
    coverage.set_point_state(blue, 3, point_layer);
    coverage.add_point(10.5f, 10.5f, true);
    const std::uint64_t one_point = coverage.bounds_signature();
    EXPECT_NE(one_point, clear);
    // The same point in the same state again, in a cleared window: unnoted changes
    // never repeat a value.
    coverage.reset(40, 30);
    EXPECT_EQ(coverage.bounds_signature(), clear);
    coverage.set_point_state(blue, 3, point_layer);
    coverage.add_point(10.5f, 10.5f, true);
    EXPECT_NE(coverage.bounds_signature(), one_point);
    // Runs: the same points in another layer, or other points, differ.
    const std::vector<drawn_pixel_coverage::window_point> run = {{4.5f, 4.5f, true}, {20.5f, 8.5f, true}};
    const std::vector<drawn_pixel_coverage::window_point> other = {{4.5f, 4.5f, true}, {21.5f, 8.5f, true}};
    std::vector<unsigned char> keep;
    std::vector<std::uint64_t> signatures;
    for (const auto& [points, layer] :
         {std::pair{run, point_layer}, std::pair{run, line_layer}, std::pair{other, point_layer}}) {
        coverage.reset(40, 30);
        coverage.set_point_state(blue, 3, layer);
        coverage.add_point_run(points, keep);
        signatures.push_back(coverage.bounds_signature());
    }
    EXPECT_NE(signatures[0], signatures[1]);
    EXPECT_NE(signatures[0], signatures[2]);
    EXPECT_NE(signatures[0], clear);
}

TEST_F(drawn_pixel_coverage_test, bounds_are_within_earlier_ones_only_where_no_pixel_rose)
{
    const std::vector<std::uint8_t> clear = coverage.stencil_bounds();
    coverage.set_point_state(blue, 3, line_layer);
    coverage.add_point(10.5f, 10.5f, true);
    EXPECT_TRUE(coverage.bounds_within(clear));
    const std::vector<std::uint8_t> one_point = coverage.stencil_bounds();
    // Another point, in another colour's run: lower or the same everywhere.
    coverage.set_point_state(red, 3, point_layer);
    coverage.add_point(20.5f, 10.5f, true);
    EXPECT_TRUE(coverage.bounds_within(one_point));
    EXPECT_TRUE(coverage.bounds_within(coverage.stencil_bounds()));
    // A new pass without the first point: its pixels rose.
    coverage.reset(40, 30);
    coverage.set_point_state(red, 3, point_layer);
    coverage.add_point(20.5f, 10.5f, true);
    EXPECT_FALSE(coverage.bounds_within(one_point));
    // The first point in a lower layer than it had rises nowhere.
    coverage.set_point_state(blue, 3, point_layer);
    coverage.add_point(10.5f, 10.5f, true);
    EXPECT_TRUE(coverage.bounds_within(one_point));
    // Bounds of a window of another size are never within.
    coverage.reset(20, 30);
    EXPECT_FALSE(coverage.bounds_within(clear));
}

TEST(drawn_pixel_coverage_pixels_read_test, the_pixels_read_are_those_whose_bound_decides_a_box)
{
    // Every pixel but one covered by a point of size 1 in a lower layer: a box reaches
    // exactly when it reads that pixel.
    constexpr int width = 12, height = 10;
    struct box_case {
        float x0, y0, x1, y1;
    };
    const box_case boxes[] = {
        {2.5f, 3.5f, 2.5f, 3.5f},     // one pixel centre on both edges
        {2.51f, 3.2f, 5.49f, 3.8f},   // centres just inside, none in y but one
        {-4.0f, -2.0f, 3.0f, 1.0f},   // past the window's lower left corner
        {9.7f, 7.1f, 30.0f, 20.0f},   // past the upper right corner
        {4.6f, 4.6f, 5.4f, 5.4f},     // between centres: no pixel
        {-9.0f, -9.0f, -1.0f, -1.0f}, // outside the window
    };
    for (const box_case& b : boxes)
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                drawn_pixel_coverage coverage;
                coverage.reset(width, height);
                coverage.set_point_state(blue, 1, point_layer);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        if (x != px || y != py) coverage.add_point(x + 0.5f, y + 0.5f, true);
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                ASSERT_TRUE(coverage.pixels_read(b.x0, b.y0, b.x1, b.y1, x0, y0, x1, y1));
                int highest = 0;
                const bool read = px >= x0 && px <= x1 && py >= y0 && py <= y1;
                EXPECT_EQ(coverage.block_reaches(b.x0, b.y0, b.x1, b.y1, face_layer, highest), read)
                    << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1 << ", pixel " << px << " " << py;
            }
    // Positions that are not numbers reach without reading a pixel.
    drawn_pixel_coverage coverage;
    coverage.reset(width, height);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_FALSE(coverage.pixels_read(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f, x0, y0, x1, y1));
}

} // namespace
} // namespace pelarn
