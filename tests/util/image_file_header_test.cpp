#include "util/image_file_header.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/test_helpers.h"
#include "util/memory_budget.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The first bytes of a PNG of w x h: signature and the IHDR chunk.
std::string png_header(std::uint32_t w, std::uint32_t h)
{
    return bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}) +
           bytes({int(w >> 24), int((w >> 16) & 255), int((w >> 8) & 255), int(w & 255), int(h >> 24),
                  int((h >> 16) & 255), int((h >> 8) & 255), int(h & 255), 8, 2, 0, 0, 0});
}

struct header_case {
    const char* label;
    std::string header;
    std::uint32_t width;
    std::uint32_t height;
};

class image_file_header_test : public ::testing::TestWithParam<header_case> {
protected:
    void SetUp() override { folder_ = test::make_temp_dir("pelarn_image_header_"); }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& content) const
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string folder_;
};

TEST_P(image_file_header_test, reads_the_declared_size_without_decoding)
{
    image_header_size size;
    ASSERT_TRUE(read_image_header_size(write("picture", GetParam().header), size));
    EXPECT_EQ(size.width, GetParam().width);
    EXPECT_EQ(size.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    formats, image_file_header_test,
    ::testing::Values(
        header_case{"png", png_header(20000, 30000), 20000, 30000},
        header_case{"gif", "GIF89a" + bytes({0x20, 0x4E, 0x10, 0x27, 0, 0}), 20000, 10000},
        header_case{"bmp", "BM" + std::string(12, '\0') + bytes({40, 0, 0, 0, 0x20, 0x4E, 0, 0, 0x30, 0xF8, 0xFF, 0xFF}),
                    20000, 2000},
        // An APP0 segment to skip, then the baseline frame header.
        header_case{"jpeg",
                    bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC0, 0, 11, 8, 0x4E, 0x20, 0x27, 0x10, 3}),
                    10000, 20000},
        header_case{"pcx", bytes({0x0A, 5, 1, 8, 0, 0, 0, 0, 0x1F, 0x4E, 0x0F, 0x27}), 20000, 10000},
        header_case{"ppm", "P6\n30000 30000\n255\n", 30000, 30000},
        header_case{"pgm_with_comments", "P5 # made by hand\n# another\n  20000\t10000 255 ", 20000, 10000},
        header_case{"pbm", "P1\r\n7 9\r\n", 7, 9}),
    [](const ::testing::TestParamInfo<header_case>& info) { return std::string(info.param.label); });

TEST_F(image_file_header_test, a_file_of_no_known_format_reports_no_size)
{
    image_header_size size;
    EXPECT_FALSE(read_image_header_size(write("text", "just some text"), size));
    EXPECT_FALSE(read_image_header_size(write("cut", png_header(1, 1).substr(0, 20)), size));
}

TEST_F(image_file_header_test, a_picture_too_large_is_refused_from_its_header)
{
    const std::string path = write("huge.png", png_header(20000, 20000));
    try {
        require_decodable_image(path, 16384, 6, "the texture image");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(test::message_of(e), "cannot read the texture image \"" + path +
                                           "\": it is too large (20000 x 20000 pixels; the limit is 16384 on each side)");
    }
    EXPECT_NO_THROW(require_decodable_image(write("small.png", png_header(64, 64)), 16384, 6, "the texture image"));
}

TEST_F(image_file_header_test, a_picture_whose_pixels_cannot_fit_in_memory_is_refused)
{
    // Within the side limit, but no machine has the bytes.
    const std::string path = write("wide.png", png_header(60000, 60000));
    EXPECT_THROW(require_decodable_image(path, 100000, 1u << 30, "the image"), std::runtime_error);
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
