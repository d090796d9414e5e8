// The PNG writer read back by libpng alone: full palettes and one entry past them, rows
// that open with black (the colour and alpha whose palette key is zero), and a sink
// that fails at any point of the file.
#include "materials/png_writer_picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/palette.h>

#include "support/png_reading.h"

namespace pelarn::test {
namespace {

std::string png_of(const wxImage& picture)
{
    std::string bytes;
    write_png(picture,
              [&](const unsigned char* b, std::size_t size) { bytes.append(reinterpret_cast<const char*>(b), size); });
    return bytes;
}

// What every pixel must read back as: its colour, transparent where it is of the
// mask colour, else its alpha, else opaque.
std::vector<unsigned char> rgba_of(const wxImage& picture)
{
    const std::size_t pixels = std::size_t(picture.GetWidth()) * picture.GetHeight();
    const unsigned char* rgb = picture.GetData();
    const unsigned char* alpha = picture.GetAlpha();
    std::vector<unsigned char> rgba;
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
        const bool masked = picture.HasMask() && rgb[0] == picture.GetMaskRed() && rgb[1] == picture.GetMaskGreen()
                            && rgb[2] == picture.GetMaskBlue();
        unsigned char a = alpha ? alpha[i] : 255;
        if (masked) a = 0;
        rgba.insert(rgba.end(), {rgb[0], rgb[1], rgb[2], a});
    }
    return rgba;
}

// `w` x `h` pixels of colour `colour(i)` (0xRRGGBB) for pixel i, alpha `alpha(i)`
// where given, and a palette: what the writer indexes is the pixels, not the palette's
// entries, so one entry stands for it.
wxImage palette_picture(int w, int h, const std::function<unsigned long(int)>& colour,
                        const std::function<int(int)>& alpha = nullptr)
{
    wxImage picture = colour_picture(w, h, colour, alpha);
    const unsigned char grey = 128;
    picture.SetPalette(wxPalette(1, &grey, &grey, &grey));
    return picture;
}

wxImage masked(wxImage picture, unsigned long mask)
{
    picture.SetMaskColour(mask >> 16 & 255, mask >> 8 & 255, mask & 255);
    return picture;
}

// Colour `i` of as many as a test needs, none black and none the mask colour below.
unsigned long distinct(int i)
{
    return static_cast<unsigned long>(i & 255) << 16 | static_cast<unsigned long>(i >> 8) << 8 | 0x40;
}
constexpr unsigned long mask_colour = 0x0A0B0C;

// Red first, so that it takes entry 0, then rows that open with black: without alpha,
// black's key is zero, as is black's with alpha 0.
unsigned long red_then_rows_of_black(int i) { return i == 0 ? 0xFF0000 : i % 5 == 0 || i == 7 ? 0x000000 : 0x00FF00; }

struct written_picture {
    const char* name;
    std::function<wxImage()> make;
    int colour_type;
    int palette_entries;
};
void PrintTo(const written_picture& c, std::ostream* os) { *os << c.name; }

class png_writer_picture_test : public ::testing::TestWithParam<written_picture> {};

TEST_P(png_writer_picture_test, reads_back_pixel_for_pixel_in_the_colour_type_its_entries_allow)
{
    const wxImage picture = GetParam().make();
    const png_reading back = read_png_bytes(png_of(picture));
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.colour_type, GetParam().colour_type);
    EXPECT_EQ(back.palette_entries, GetParam().palette_entries);
    ASSERT_EQ(back.width, unsigned(picture.GetWidth()));
    ASSERT_EQ(back.height, unsigned(picture.GetHeight()));
    const std::vector<unsigned char> expected = rgba_of(picture);
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        ASSERT_EQ(std::vector<unsigned char>(back.rgba.begin() + i, back.rgba.begin() + i + 4),
                  std::vector<unsigned char>(expected.begin() + i, expected.begin() + i + 4))
            << "pixel " << i / 4;
    }
}

INSTANTIATE_TEST_SUITE_P(
    pictures, png_writer_picture_test,
    ::testing::Values(
        written_picture{"palette_of_256_colours", [] { return palette_picture(16, 16, distinct); },
                        PNG_COLOR_TYPE_PALETTE, 256},
        // The 257th colour is the last of the first row; the second row repeats them.
        written_picture{"palette_of_257_colours",
                        [] { return palette_picture(257, 2, [](int i) { return distinct(i < 257 ? i : 513 - i); }); },
                        PNG_COLOR_TYPE_RGB, 0},
        // The mask colour's entry comes first, held by a pixel or not.
        written_picture{"mask_and_255_colours",
                        [] {
                            return masked(
                                palette_picture(16, 16, [](int i) { return i == 9 ? mask_colour : distinct(i); }),
                                mask_colour);
                        },
                        PNG_COLOR_TYPE_PALETTE, 256},
        written_picture{"mask_and_256_colours",
                        [] {
                            return masked(palette_picture(
                                              16, 17, [](int i) { return i == 256 ? mask_colour : distinct(i % 256); }),
                                          mask_colour);
                        },
                        PNG_COLOR_TYPE_RGB_ALPHA, 0},
        // Entries are colours and alphas: 128 colours in two alphas each fill them.
        written_picture{"alpha_256_keys",
                        [] {
                            return palette_picture(
                                16, 16, [](int i) { return distinct(i / 2); }, [](int i) { return i % 2 ? 255 : 100; });
                        },
                        PNG_COLOR_TYPE_PALETTE, 256},
        written_picture{"alpha_257_keys",
                        [] {
                            return palette_picture(
                                257, 1, [](int i) { return distinct(i / 2); }, [](int i) { return i % 2 ? 255 : 100; });
                        },
                        PNG_COLOR_TYPE_RGB_ALPHA, 0},
        written_picture{"rows_opening_with_black", [] { return palette_picture(5, 4, red_then_rows_of_black); },
                        PNG_COLOR_TYPE_PALETTE, 3},
        // Black with alpha 0 opening the rows, black opaque within one.
        written_picture{"rows_opening_with_clear_black",
                        [] {
                            return palette_picture(5, 4, red_then_rows_of_black,
                                                   [](int i) { return i % 5 == 0 && i > 0 ? 0 : 255; });
                        },
                        PNG_COLOR_TYPE_PALETTE, 4},
        // The mask colour's entry is entry 0, and transparent.
        written_picture{"rows_opening_with_black_beside_a_mask",
                        [] { return masked(palette_picture(5, 4, red_then_rows_of_black), mask_colour); },
                        PNG_COLOR_TYPE_PALETTE, 4},
        written_picture{"opening_with_black",
                        [] { return palette_picture(5, 4, [](int i) { return i < 2 ? 0ul : distinct(i % 3); }); },
                        PNG_COLOR_TYPE_PALETTE, 4}),
    [](const ::testing::TestParamInfo<written_picture>& info) { return std::string(info.param.name); });

// What a disk's writer throws: the writer gives it back as it was thrown.
struct disk_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(png_writer_sink_test, a_sink_failing_at_any_write_is_what_the_writer_throws)
{
    wxImage picture(64, 64, false);
    std::mt19937 random(3);
    for (int i = 0; i < 64 * 64 * 3; ++i) picture.GetData()[i] = static_cast<unsigned char>(random());
    std::size_t writes = 0;
    write_png(picture, [&](const unsigned char*, std::size_t) { ++writes; });
    // The signature, each chunk's head, data and checksum, and the pixels in more than one chunk.
    ASSERT_GT(writes, 10u);
    for (std::size_t failing = 0; failing < writes; ++failing) {
        SCOPED_TRACE("failing at write " + std::to_string(failing));
        std::size_t write = 0;
        const auto sink = [&](const unsigned char*, std::size_t) {
            if (write++ == failing) throw disk_failure("No space left on device");
        };
        try {
            write_png(picture, sink);
            ADD_FAILURE() << "the failure was not reported";
        } catch (const disk_failure& e) {
            EXPECT_STREQ(e.what(), "No space left on device");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the writer threw \"" << e.what() << "\" in its place";
        }
        EXPECT_EQ(write, failing + 1) << "the writer went on writing";
        if (HasFailure()) break;
    }
    // A sink short of memory makes a save short of memory.
    EXPECT_THROW(write_png(picture, [](const unsigned char*, std::size_t) { throw std::bad_alloc(); }), std::bad_alloc);
}

} // namespace
} // namespace pelarn::test
