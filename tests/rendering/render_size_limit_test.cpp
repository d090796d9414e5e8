// The renderer's largest image, and how a size beyond it is brought within it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rendering/render_size_limit.h"

namespace pelarn::test {
namespace {

// One requested size, whether it fits as it is, and the size clamp() must return. For a size that
// fits, clamped equals the request.
struct limit_case {
    const char* name;
    int width;
    int height;
    bool fits;
    wxSize clamped;
};

void PrintTo(const limit_case& c, std::ostream* os) { *os << c.name; }

class render_size_limit_test : public ::testing::TestWithParam<limit_case> {};

TEST_P(render_size_limit_test, fits_or_is_clamped_within_the_limit)
{
    const limit_case& c = GetParam();
    EXPECT_EQ(render_size_limit::fits(c.width, c.height), c.fits);
    const wxSize clamped = render_size_limit::clamp(c.width, c.height);
    EXPECT_EQ(clamped, c.clamped);
    // The clamped size is put through fits() again, since rounding a scaled side upwards could
    // pass the pixel limit.
    EXPECT_TRUE(render_size_limit::fits(clamped.x, clamped.y));
}

// Both sides shrink by one factor and are rounded down. 3000 x 40000 is limited by its side: a
// quarter gives 750 x 10000. 10000 x 1001 is limited by its pixels: a factor of about 0.9995 gives
// 9995 x 1000. A line one pixel high keeps that pixel, although a tenth of it would round to 0,
// and a negative side becomes 0.
INSTANTIATE_TEST_SUITE_P(
    sizes, render_size_limit_test,
    ::testing::Values(limit_case{"default", 400, 300, true, wxSize(400, 300)},
                      limit_case{"empty", 0, 0, true, wxSize(0, 0)},
                      limit_case{"full_side", 10000, 1000, true, wxSize(10000, 1000)},
                      limit_case{"full_pixel_count", 2000, 5000, true, wxSize(2000, 5000)},
                      // 100 million pixels: the square within 10 million.
                      limit_case{"largest_sides", 10000, 10000, false, wxSize(3162, 3162)},
                      limit_case{"one_row_past_the_pixels", 10000, 1001, false, wxSize(9995, 1000)},
                      limit_case{"one_past_the_pixels", 2000, 5001, false, wxSize(1999, 5000)},
                      limit_case{"past_the_side", 20000, 100, false, wxSize(10000, 50)},
                      limit_case{"a_line_past_the_side", 100000, 1, false, wxSize(10000, 1)},
                      limit_case{"tall", 3000, 40000, false, wxSize(750, 10000)},
                      limit_case{"negative", -5, 300, false, wxSize(0, 300)}),
    [](const ::testing::TestParamInfo<limit_case>& info) { return std::string(info.param.name); });

TEST(render_size_limit_test, a_clamped_size_keeps_the_shape_of_the_picture)
{
    // No side here exceeds 10000, so the pixel count alone forces the shrinking.
    for (const wxSize size : {wxSize(10000, 10000), wxSize(9000, 7000), wxSize(4000, 3001), wxSize(10000, 2500)}) {
        const wxSize clamped = render_size_limit::clamp(size.x, size.y);
        const double before = static_cast<double>(size.x) / size.y;
        const double after = static_cast<double>(clamped.x) / clamped.y;
        // Rounding to whole pixels may shift the ratio by about one row's worth: for 10000 x
        // 10000, clamped to 3162 x 3162, the tolerance is 1/3162.
        EXPECT_NEAR(after, before, before / clamped.y + 1e-9) << size.x << " x " << size.y;
        // As large as the limit allows: one more row or column would pass it.
        EXPECT_GT(static_cast<long long>(clamped.x + 1) * (clamped.y + 1), render_size_limit::max_pixels);
    }
}

TEST(render_size_limit_test, the_refusal_names_the_size_and_both_limits)
{
    // Compared as a whole, so any change to the wording or to either limit has to be made here
    // too.
    EXPECT_EQ(render_size_limit::refusal(10000, 10000),
              "10000 x 10000 is above the renderer's limit of 10000 pixels a side and 10000000 pixels");
}

} // namespace
} // namespace pelarn::test
