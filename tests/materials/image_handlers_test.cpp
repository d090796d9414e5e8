// Every picture format the toolkit decodes, as a texture image: a file of a few bytes
// claiming 16000 x 16000 pixels (past the texture limit's pixel count, within its
// side) is refused from its header, naming the file, before the decoder allocates
// for it; and small pictures of every format the toolkit writes still read.
#include "materials/image_handlers.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "materials/materials_test.h"
#include "materials/texture_image.h"
#include "support/picture_headers.h"

namespace pelarn::test {
namespace {

// A value of /proc/self/status in bytes ("VmHWM", "VmRSS"); 0 when missing.
std::uint64_t process_status_bytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word != key + ":") continue;
        std::uint64_t kilobytes = 0;
        status >> kilobytes;
        return kilobytes * 1024;
    }
    return 0;
}

struct hostile_picture {
    const char* name;
    std::string bytes;
};

void PrintTo(const hostile_picture& c, std::ostream* os) { *os << c.name; }

class hostile_picture_test : public materials_test, public ::testing::WithParamInterface<hostile_picture> {};

TEST_P(hostile_picture_test, is_refused_from_its_header_before_any_large_allocation)
{
    const std::string path = folder + "/" + GetParam().name;
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    // The process's peak resident size starts again from what it holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = process_status_bytes("VmRSS");
    texture_image t;
    EXPECT_THROW_MESSAGE(t.load(path), std::runtime_error,
                         "failed to open the texture image '" + path +
                             "': it is too large (16000 x 16000 pixels; the limit is 16384 on each side and 33554432 in "
                             "all)");
    EXPECT_FALSE(t.ok());
    // Decoded, the picture would take 768 MB at the least.
    EXPECT_LT(process_status_bytes("VmHWM"), before + (64u << 20));
}

INSTANTIATE_TEST_SUITE_P(
    formats, hostile_picture_test,
    ::testing::Values(hostile_picture{"one_bit.png", png_header(16000, 16000, 1, 0) + std::string(64, '\0')},
                      hostile_picture{"small.jpg", jpeg_header(16000, 16000) + std::string(600, '\0')},
                      // The frame header behind seventeen megabytes of comments.
                      hostile_picture{"padded.jpg", jpeg_header(16000, 16000, 17 << 20) + std::string(64, '\0')},
                      hostile_picture{"small.tga", tga_header(16000, 16000) + std::string(3000, '\0')},
                      hostile_picture{"small.bmp", bmp_header(16000, 16000) + std::string(64, '\0')},
                      hostile_picture{"small.gif", gif_file(16000, 16000, gif_frame(16000, 16000))},
                      hostile_picture{"small.pcx", pcx_header(16000, 16000) + std::string(64, '\0')},
                      hostile_picture{"small.ppm", pnm_header_text(16000, 16000) + std::string(64, '\0')},
                      hostile_picture{"small.tif", tiff_header(16000, 16000) + std::string(64, '\0')},
                      hostile_picture{"small.iff", iff_header(16000, 16000)},
                      hostile_picture{"small.ico", icon_file(16000, 16000)},
                      hostile_picture{"small.cur", icon_file(16000, 16000, 2)},
                      hostile_picture{"small.ani", ani_file({icon_file(16000, 16000)})},
                      hostile_picture{"small.xpm", xpm_header(16000, 16000)}),
    [](const ::testing::TestParamInfo<hostile_picture>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    });

// The header readers take every real file of a format as the decoder does.
TEST_F(materials_test, small_pictures_of_every_format_the_toolkit_writes_read_in_full)
{
    wxImage picture(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) picture.SetRGB(x, y, 80 * x, 200 * y, 40);
    const picture_size_limit limit{16, 6, 8};
    for (const char* extension : {"bmp", "png", "jpg", "pcx", "ppm", "tif", "tga", "xpm", "ico", "cur"}) {
        const std::string path = folder + "/picture." + extension;
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path))) << extension;
        const wxImage read = read_picture_file(path, limit, "failed");
        EXPECT_EQ(read.GetSize(), wxSize(3, 2)) << extension;
    }
    // The toolkit writes no GIF of a true-colour picture: the smallest GIF of one pixel.
    const std::string gif = folder + "/picture.gif";
    std::ofstream(gif, std::ios::binary) << std::string("GIF89a\1\0\1\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35);
    EXPECT_EQ(read_picture_file(gif, limit, "failed").GetSize(), wxSize(1, 1));
}

} // namespace
} // namespace pelarn::test
