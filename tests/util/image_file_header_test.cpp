#include "util/image_file_header.h"

#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/picture_headers.h"
#include "support/test_helpers.h"
#include "util/memory_budget.h"

namespace pelarn {
namespace {

struct header_case {
    const char* label;
    picture_format format;
    std::string header;
    std::uint32_t width;
    std::uint32_t height;
    // Every pixel the decoder holds: all frames of an animation.
    std::uint64_t pixels;
    // Bytes of comment segments the test puts before a JPEG's frame header. The table
    // is made when the program starts and lives as long as it: megabytes of padding in
    // it would stay in the heap that this program's heap tests measure.
    std::uint32_t jpeg_padding = 0;
};

void PrintTo(const header_case& c, std::ostream* os) { *os << c.label; }

class image_file_header_test : public ::testing::TestWithParam<header_case> {};

TEST_P(image_file_header_test, reads_the_declared_size_without_decoding)
{
    image_header_size size;
    const std::string header = GetParam().jpeg_padding == 0
                                   ? GetParam().header
                                   : test::jpeg_header(GetParam().width, GetParam().height, GetParam().jpeg_padding);
    ASSERT_TRUE(read_image_header_size(header, GetParam().format, size));
    EXPECT_EQ(size.width, GetParam().width);
    EXPECT_EQ(size.height, GetParam().height);
    EXPECT_EQ(size.pixels, GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(
    formats, image_file_header_test,
    ::testing::Values(
        header_case{"png", picture_format::png, test::png_header(20000, 30000), 20000, 30000, 600000000},
        header_case{"png_one_bit", picture_format::png, test::png_header(16000, 16000, 1, 0), 16000, 16000, 256000000},
        header_case{"gif", picture_format::gif, test::gif_file(20000, 10000, test::gif_frame(20000, 10000)), 20000, 10000,
                    200000000},
        // The decoder keeps every frame; a frame may be larger than the screen.
        header_case{"gif_two_frames", picture_format::gif,
                    test::gif_file(100, 100, test::gif_frame(100, 100) + test::picture_bytes({0x21, 0xF9, 4, 0, 0, 0, 0, 0}) +
                                           test::gif_frame(300, 50)),
                    300, 100, 25000},
        header_case{"bmp_top_down", picture_format::bmp, test::bmp_header(20000, static_cast<std::uint32_t>(-2000)), 20000,
                    2000, 40000000},
        header_case{"jpeg", picture_format::jpeg, test::jpeg_header(10000, 20000), 10000, 20000, 200000000},
        // Seventeen megabytes of comment segments before the frame header.
        header_case{"jpeg_padded", picture_format::jpeg, "", 20000, 20000, 400000000, 17 << 20},
        // Bytes that are no marker and fill bytes before the frame, as a decoder passes over them.
        header_case{"jpeg_stray_bytes", picture_format::jpeg,
                    test::picture_bytes({0xFF, 0xD8, 'j', 'u', 'n', 'k', 0xFF, 0xFF, 0xFF}) + test::jpeg_header(300, 200).substr(3),
                    300, 200, 60000},
        header_case{"pcx", picture_format::pcx, test::pcx_header(20000, 10000), 20000, 10000, 200000000},
        header_case{"ppm", picture_format::pnm, "P6\n30000 30000\n255\n", 30000, 30000, 900000000},
        header_case{"pgm_with_comments", picture_format::pnm, "P5 # made by hand\n# another\n  20000\t10000 255 ",
                    20000, 10000, 200000000},
        header_case{"tiff_little_endian", picture_format::tiff, test::tiff_header(16000, 12000), 16000, 12000, 192000000},
        header_case{"tiff_big_endian", picture_format::tiff, test::tiff_header(16000, 12000, false), 16000, 12000,
                    192000000},
        header_case{"bigtiff", picture_format::tiff, test::tiff_header(16000, 12000, true, true), 16000, 12000, 192000000},
        header_case{"tga", picture_format::tga, test::tga_header(16000, 16000), 16000, 16000, 256000000},
        header_case{"iff", picture_format::iff, test::iff_header(16000, 300), 16000, 300, 4800000},
        // The icon's own bitmap header counts (its height holds the mask rows too).
        header_case{"ico", picture_format::ico, test::icon_file(16000, 16000), 16000, 16000, 256000000},
        header_case{"ico_of_a_png", picture_format::ico, test::icon_file(16000, 16000, 1, true), 16000, 16000, 256000000},
        header_case{"cur", picture_format::cur, test::icon_file(4000, 3000, 2), 4000, 3000, 12000000},
        // The decoder reads every frame of an animated cursor.
        header_case{"ani_two_frames", picture_format::ani, test::ani_file({test::icon_file(4000, 3000), test::icon_file(2000, 5000)}),
                    4000, 5000, 22000000},
        // The size line in a comment is no size line.
        header_case{"xpm", picture_format::xpm, test::xpm_header(16000, 16000), 16000, 16000, 256000000}),
    [](const ::testing::TestParamInfo<header_case>& info) { return std::string(info.param.label); });

TEST_F(image_file_header_test, a_header_of_another_format_or_cut_short_reports_no_size)
{
    image_header_size size;
    const std::string text = "just some text";
    for (const picture_format format : {picture_format::png, picture_format::jpeg, picture_format::gif,
                                        picture_format::bmp, picture_format::tiff, picture_format::tga,
                                        picture_format::iff, picture_format::ico, picture_format::ani,
                                        picture_format::xpm})
        EXPECT_FALSE(read_image_header_size(text, format, size)) << static_cast<int>(format);
    EXPECT_FALSE(read_image_header_size(test::png_header(1, 1).substr(0, 20), picture_format::png, size));
    EXPECT_FALSE(read_image_header_size(test::jpeg_header(1, 1).substr(0, 8), picture_format::jpeg, size));
}

TEST_F(image_file_header_test, a_picture_too_large_for_its_limit_is_refused_from_its_header)
{
    const picture_size_limit limit{16384, 1000000, 6};
    const std::string failure = "failed to open the texture image";
    const std::pair<std::string, std::string> refused[] = {
        {test::png_header(20000, 20000),
         "it is too large (20000 x 20000 pixels; the limit is 16384 on each side and 1000000 in all)"},
        {test::png_header(1001, 1000),
         "it is too large (1001 x 1000 pixels; the limit is 16384 on each side and 1000000 in all)"},
    };
    image_header_size size;
    for (const auto& [header, reason] : refused) {
        ASSERT_TRUE(read_image_header_size(header, picture_format::png, size));
        try {
            require_picture_size(size, limit, 0, failure);
            ADD_FAILURE() << reason << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(test::message_of(e), failure + ": " + reason);
        }
    }
    ASSERT_TRUE(read_image_header_size(test::png_header(1000, 1000), picture_format::png, size));
    EXPECT_NO_THROW(require_picture_size(size, limit, 0, failure));
}

TEST_F(image_file_header_test, a_picture_whose_pixels_cannot_fit_in_memory_is_refused)
{
    // Within the size limit, but no machine has the bytes.
    image_header_size size;
    ASSERT_TRUE(read_image_header_size(test::png_header(60000, 60000), picture_format::png, size));
    try {
        require_picture_size(size, {100000, 1ull << 40, 1u << 30}, 0, "failed to load image: x");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(test::message_of(e).rfind("failed to load image: x: the picture of 60000 x 60000 pixels needs ", 0),
                  0u)
            << e.what();
    }
}

TEST(memory_budget_test, refuses_what_cannot_fit_and_names_it)
{
    EXPECT_GT(available_memory(), 0u);
    try {
        require_memory(std::numeric_limits<std::uint64_t>::max(), "a photon map of 9 photons");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(test::message_of(e).find("a photon map of 9 photons needs"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(require_memory(1024, "a kilobyte"));
}

// A document of many small meshes checks each one: a burst of small requests reads
// the system's figure a few times, not once each, and a request the last reading
// cannot vouch for reads it again.
TEST(memory_budget_test, a_burst_of_small_requests_reads_the_system_a_few_times_and_a_large_one_reads_it_again)
{
    require_memory(1024, "a kilobyte");
    const std::size_t before = system_memory_readings();
    constexpr int requests = 10000;
    for (int i = 0; i < requests; ++i) require_memory(4096, "an empty mesh");
    EXPECT_LE(system_memory_readings() - before, 100u);

    const std::size_t before_large = system_memory_readings();
    EXPECT_THROW(require_memory(std::numeric_limits<std::uint64_t>::max() / 2, "a huge table"), std::runtime_error);
    EXPECT_EQ(system_memory_readings(), before_large + 1);
}

} // namespace
} // namespace pelarn
