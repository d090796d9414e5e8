// The image buffers behind the renderer's colour, depth and normal images: sizes,
// resampling, filling, clipping, block copies and the Laplacian.
#include <gtest/gtest.h>

#include <climits>

#include "core/color.h"
#include "core/vector.h"
#include "rendering/depth_buffer.h"
#include "rendering/pixel_buffer.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using color_buffer = pixel_buffer<color_t<float>>;

// A w x h float buffer whose pixel (x, y) holds 10 y + x.
pixel_buffer<float> numbered(int w, int h)
{
    // Every size used here stays below ten columns, so a value reads as its coordinates: 21 can
    // only come from x = 1, y = 2. A misplaced pixel shows its origin in the failure message.
    pixel_buffer<float> b(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) b.at(x, y) = static_cast<float>(10 * y + x);
    }
    return b;
}

TEST(pixel_buffer_test, a_new_buffer_is_black_and_row_major)
{
    color_buffer b(3, 2);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 2);
    EXPECT_EQ(b.pixel_count(), 6);
    EXPECT_EQ(b.rect(), wxRect(0, 0, 3, 2));
    EXPECT_EQ(b.at(2, 1), color_t<float>::black());
    b.at(1, 1) = color_t<float>(1, 2, 3);
    // Row-major index: y * width + x = 1 * 3 + 1 = 4.
    EXPECT_EQ(b.data()[4], color_t<float>(1, 2, 3));
    EXPECT_EQ(color_buffer(2, 2, color_t<float>(0.5f, 0.5f, 0.5f)).at(1, 1), color_t<float>(0.5f, 0.5f, 0.5f));
}

TEST(pixel_buffer_test, a_negative_size_throws_and_keeps_the_buffer)
{
    // Numbered pixels rather than zeros, so the checks after the throws show that the contents
    // survived as well as the size.
    pixel_buffer<float> b = numbered(2, 2);
    EXPECT_THROW_MESSAGE(b.resize(-1, 5), std::invalid_argument, "negative size");
    EXPECT_THROW_MESSAGE(b.scale(3, -1), std::invalid_argument, "negative size");
    EXPECT_THROW_MESSAGE(pixel_buffer<float>(-2, 2), std::invalid_argument, "negative size");
    EXPECT_EQ(b.width(), 2);
    EXPECT_EQ(b.at(1, 1), 11.0f);
}

TEST(pixel_buffer_test, a_pixel_count_beyond_int_is_refused_before_allocating)
{
    pixel_buffer<float> b(2, 2);
    // INT_MAX * 2 does not fit in an int, although each dimension on its own does; the old four
    // pixels must remain.
    EXPECT_THROW_MESSAGE(b.resize(INT_MAX, 2), std::overflow_error, "too many pixels");
    EXPECT_EQ(b.pixel_count(), 4);
}

TEST(pixel_buffer_test, a_zero_dimension_has_no_pixels_but_keeps_the_other)
{
    pixel_buffer<float> b(4, 4);
    // Unlike scale(0, 7), which leaves 0 x 0, resize keeps the height of 7 beside the zero width.
    b.resize(0, 7);
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 7);
    EXPECT_EQ(b.pixel_count(), 0);
    EXPECT_FALSE(b.has_pixels());
}

TEST(pixel_buffer_test, resize_to_the_same_size_still_clears_the_pixels)
{
    pixel_buffer<float> b = numbered(2, 2);
    // An unchanged size is no shortcut: pixel (1, 1) goes from 11 to 0. The clear() that follows
    // drops the size too.
    b.resize(2, 2);
    EXPECT_EQ(b.at(1, 1), 0.0f);
    b.clear();
    EXPECT_EQ(b.rect(), wxRect(0, 0, 0, 0));
}

TEST(pixel_buffer_test, scaling_to_a_zero_dimension_empties_both)
{
    pixel_buffer<float> b(4, 4);
    b.scale(0, 7);
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
}

TEST(pixel_buffer_test, scaling_an_empty_buffer_only_resizes)
{
    pixel_buffer<float> b;
    b.scale(3, 2);
    EXPECT_EQ(b.pixel_count(), 6);
    EXPECT_EQ(b.at(2, 1), 0.0f);
}

TEST(pixel_buffer_test, scaling_up_samples_without_half_pixel_offset_and_clamps_the_last_column)
{
    color_buffer b(2, 1);
    b.at(1, 0) = color_t<float>::white();
    b.scale(4, 1);
    ASSERT_EQ(b.width(), 4);
    // Target column x reads source position x * 2 / 4, giving 0, 0.5, 1 and 1.5; the last is
    // clamped to column 1. Sampling at pixel centres would give 0, 0.25, 0.75, 1 instead.
    const float expected[] = {0.0f, 0.5f, 1.0f, 1.0f};
    for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(b.at(x, 0).g, expected[x]) << "x = " << x;
}

TEST(pixel_buffer_test, scaling_down_picks_every_other_sample)
{
    pixel_buffer<float> b = numbered(4, 4);
    // The step is 4 / 2 = 2, so target (1, 1) reads source (2, 2) = 22. Nothing is averaged: the
    // mean of the first 2 x 2 block would be 5.5, not 0.
    b.scale(2, 2);
    EXPECT_EQ(b.at(0, 0), 0.0f);
    EXPECT_EQ(b.at(1, 0), 2.0f);
    EXPECT_EQ(b.at(1, 1), 22.0f);
}

TEST(pixel_buffer_test, bilinear_weights_the_four_neighbours)
{
    const pixel_buffer<float> b = numbered(3, 3);
    // Equal weights: (0 + 1 + 10 + 11) / 4 = 5.5. The next position mixes only columns 1 and 2:
    // 0.75 * 1 + 0.25 * 2 = 1.25.
    EXPECT_FLOAT_EQ(b.bilinear(0.5f, 0.5f), 5.5f);
    EXPECT_FLOAT_EQ(b.bilinear(1.25f, 0.0f), 1.25f);
    // The last pixel has no right or lower neighbour, yet the position is valid and gives the
    // pixel itself.
    EXPECT_FLOAT_EQ(b.bilinear(2.0f, 2.0f), 22.0f);
    pixel_buffer<vector> normals(2, 1);
    normals.at(1, 0) = vector(0, 2, 0);
    // The blend of vectors is not normalized: halfway from zero to length 2 has length 1.
    EXPECT_EQ(normals.bilinear(0.5f, 0.0f), vector(0, 1, 0));
}

struct fill_case {
    const char* name;
    wxRect area;
    wxRect filled;  // the part of a 10 x 10 buffer that must change
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const fill_case& c, std::ostream* os) { *os << c.name; }

class pixel_buffer_fill_test : public ::testing::TestWithParam<fill_case> {};

TEST_P(pixel_buffer_fill_test, fills_exactly_the_clipped_rectangle)
{
    pixel_buffer<float> b(10, 10);
    b.fill(1.0f, GetParam().area);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Checking all 100 pixels catches writes outside the area as well as gaps in it. An
            // empty `filled` contains no point, so that case expects zeros throughout.
            EXPECT_EQ(b.at(x, y), GetParam().filled.Contains(x, y) ? 1.0f : 0.0f) << x << ", " << y;
        }
    }
}

// A width or height of zero or less selects the whole buffer, while a positive area lying outside
// fills nothing. For the top left overhang, columns -5 to 4 clip to 0 to 4, hence 5 x 5. The names
// become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    areas, pixel_buffer_fill_test,
    ::testing::Values(fill_case{"zero_width_is_everything", wxRect(3, 3, 0, 5), wxRect(0, 0, 10, 10)},
                      fill_case{"negative_height_is_everything", wxRect(3, 3, 2, -1), wxRect(0, 0, 10, 10)},
                      fill_case{"top_left_overhang", wxRect(-5, -5, 10, 10), wxRect(0, 0, 5, 5)},
                      fill_case{"bottom_right_overhang", wxRect(8, 7, 10, 10), wxRect(8, 7, 2, 3)},
                      fill_case{"inside", wxRect(2, 3, 4, 1), wxRect(2, 3, 4, 1)},
                      fill_case{"outside", wxRect(20, 20, 3, 3), wxRect(0, 0, 0, 0)}),
    [](const ::testing::TestParamInfo<fill_case>& info) { return std::string(info.param.name); });

TEST(pixel_buffer_test, clip_never_gives_a_negative_size)
{
    const pixel_buffer<float> b(10, 10);
    // The left edge 12 is clamped to 10, and rows -4 to -2 end above the buffer, so both sizes
    // become 0.
    EXPECT_EQ(b.clip(wxRect(12, -4, 5, 3)), wxRect(10, 0, 0, 0));
    // A negative width becomes 0 here, whereas fill takes it to mean everything.
    EXPECT_EQ(b.clip(wxRect(4, 4, -3, 2)), wxRect(4, 4, 0, 2));
    // The sum of x and width exceeds INT_MAX, so the right edge cannot be formed in plain int
    // arithmetic.
    EXPECT_EQ(b.clip(wxRect(INT_MAX - 1, 0, INT_MAX, 1)), wxRect(10, 0, 0, 1));
}

TEST(pixel_buffer_test, whole_onto_whole_of_equal_size_is_an_exact_copy)
{
    color_buffer source(2, 2, color_t<float>(0.25f, 0.5f, 0.75f));
    color_buffer target(2, 2);
    // An empty rectangle stands for the whole buffer, on either side.
    target.copy_from(source, wxRect(), wxRect());
    EXPECT_EQ(target.at(1, 1), color_t<float>(0.25f, 0.5f, 0.75f));
}

TEST(pixel_buffer_test, a_block_copy_takes_the_smaller_clipped_rectangle)
{
    const pixel_buffer<float> source = numbered(4, 4);
    pixel_buffer<float> target(5, 5);
    // The source rectangle clips to 2 x 2 at (2, 2); the destination is 3 x 3 at (1, 0).
    target.copy_from(source, wxRect(1, 0, 3, 3), wxRect(2, 2, 5, 5));
    // Source (2, 2) lands on (1, 0) and source (3, 3) on (2, 1). Column 3 and row 2 lie in the
    // destination rectangle but beyond the 2 x 2 block, so they keep their zeros.
    EXPECT_EQ(target.at(1, 0), 22.0f);
    EXPECT_EQ(target.at(2, 1), 33.0f);
    EXPECT_EQ(target.at(3, 0), 0.0f);
    EXPECT_EQ(target.at(1, 2), 0.0f);
    EXPECT_EQ(target.width(), 5);
}

TEST(pixel_buffer_test, a_whole_copy_between_different_sizes_copies_the_overlap)
{
    const pixel_buffer<float> source = numbered(3, 3);
    pixel_buffer<float> target(2, 4);
    // The overlap is 2 x 3: the target limits the width, the source the height. Row 3 of the
    // target stays untouched and the target is not resized.
    target.copy_from(source, wxRect(), wxRect());
    EXPECT_EQ(target.width(), 2);
    EXPECT_EQ(target.at(1, 2), 21.0f);
    EXPECT_EQ(target.at(1, 3), 0.0f);
}

TEST(pixel_buffer_test, overlapping_blocks_of_one_buffer_read_the_old_pixels)
{
    pixel_buffer<float> b = numbered(3, 3);
    // Row 1 is both source and destination. Copying in place from the top down would overwrite it
    // with row 0 first, and (2, 2) would end as 2 instead of 12.
    b.copy_from(b, wxRect(0, 1, 3, 2), wxRect(0, 0, 3, 2));
    EXPECT_EQ(b.at(0, 1), 0.0f);
    EXPECT_EQ(b.at(2, 2), 12.0f);
}

TEST(pixel_buffer_test, laplacian_repeats_the_edge_pixels)
{
    pixel_buffer<float> b(3, 3);
    b.at(1, 1) = 1.0f;
    // The sum of the eight neighbours minus eight times the centre: 0 - 8 * 1. From (0, 0) the
    // bright pixel is a single neighbour, hence 1.
    EXPECT_FLOAT_EQ(b.laplacian(1, 1), -8.0f);
    EXPECT_FLOAT_EQ(b.laplacian(0, 0), 1.0f);
    // At the corner (2, 2) of a ramp the clamped row and column repeat the corner.
    const pixel_buffer<float> ramp = numbered(3, 3);
    EXPECT_FLOAT_EQ(ramp.laplacian(1, 1), 0.0f);
    // Clamping makes three of the eight neighbours the corner itself. One of them cancels against
    // the factor 8, leaving two 22s and a factor of 7: 121 - 154 = -33.
    EXPECT_FLOAT_EQ(ramp.laplacian(2, 2), (11 + 12 + 12 + 21 + 21 + 22 + 22) - 7 * 22.0f);
    pixel_buffer<vector> normals(2, 2, vector(0, 1, 0));
    EXPECT_EQ(normals.laplacian(0, 0), vector(0, 0, 0));
}

TEST(depth_buffer_test, clearing_sets_the_no_hit_depth_in_the_rectangle_or_everywhere)
{
    depth_buffer d(4, 4);
    d.clear_depth(wxRect(1, 1, 2, 2));
    EXPECT_EQ(d.at(1, 2), 1e8f);
    // A new depth buffer holds 0, not the no-hit depth, so it needs clear_depth() before that
    // value can be relied on.
    EXPECT_EQ(d.at(0, 0), 0.0f);
    d.clear_depth();
    EXPECT_EQ(d.at(0, 0), 1e8f);
    EXPECT_EQ(d.at(3, 3), depth_buffer::no_hit_depth);
}

} // namespace
} // namespace pelarn::test
