// Every picture saves as GIF through the program's one picture writer: with exactly
// its colours where they fit a palette (255 and the mask colour where pixels are
// transparent), whether or not it came with a palette; reduced to a palette where they
// do not, its transparent pixels kept; refused only where a full palette leaves the
// mask no entry and pixels need one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/palette.h>

#include "materials/image_handlers.h"
#include "rendering/hdri.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

constexpr int side = 100;

struct rgb {
    int r, g, b;
};

// Colour `i` of a picture's own colours: all distinct below 10,000, and none the mask
// colour (their green is never 2).
rgb colour_of(int i) { return {i & 255, 8 + 6 * (i >> 8), 60}; }

// The mask colour: the colour the toolkit's colour reduction gives the pixels near
// black (the middle of the smallest box of colours it counts), so that pixels reduced
// to it would turn transparent.
constexpr rgb mask_colour{4, 2, 4};

enum class mask_kind { none, unheld, held };

struct gif_picture {
    const char* name;
    int colours;
    mask_kind mask;
    // The picture carries the palette of its own colours.
    bool palette;
    // Pixels the reduction gives the mask colour.
    bool near_mask = false;
    // The refusal, empty where the picture is saved.
    const char* refusal = "";
};

void PrintTo(const gif_picture& c, std::ostream* os) { *os << c.name; }

// A picture of `side` x `side` pixels: pixel i of colour i modulo its colours, but for
// every seventh of the mask colour where pixels hold it, and the next of a colour near
// the mask's where asked.
wxImage picture_of(const gif_picture& c)
{
    wxImage picture(side, side, false);
    for (int i = 0; i < side * side; ++i) {
        const rgb colour = c.mask == mask_kind::held && i % 7 == 0 ? mask_colour
                           : c.near_mask && i % 7 == 1           ? rgb{5, 1, 3 + i % 3}
                                                                 : colour_of(i % c.colours);
        picture.SetRGB(i % side, i / side, colour.r, colour.g, colour.b);
    }
    if (c.mask != mask_kind::none) picture.SetMaskColour(mask_colour.r, mask_colour.g, mask_colour.b);
    if (c.palette) {
        std::vector<unsigned char> red, green, blue;
        for (int i = 0; i < c.colours; ++i) {
            red.push_back(colour_of(i).r);
            green.push_back(colour_of(i).g);
            blue.push_back(colour_of(i).b);
        }
        picture.SetPalette(wxPalette(c.colours, red.data(), green.data(), blue.data()));
    }
    return picture;
}

bool masked_at(const wxImage& p, int x, int y)
{
    return p.HasMask() && p.GetRed(x, y) == p.GetMaskRed() && p.GetGreen(x, y) == p.GetMaskGreen() &&
           p.GetBlue(x, y) == p.GetMaskBlue();
}

class gif_save_test : public ::testing::TestWithParam<gif_picture> {
protected:
    void SetUp() override { folder_ = make_temp_dir("gif_save"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

TEST_P(gif_save_test, reads_back_with_its_colours_or_reduced_to_a_palette)
{
    const gif_picture& c = GetParam();
    const wxImage picture = picture_of(c);
    const std::string path = folder_ + "/" + c.name + ".gif";
    const std::string failure = "failed to save '" + path + "'";
    if (*c.refusal) {
        EXPECT_THROW_MESSAGE(save_picture(picture, path, -1, failure), std::runtime_error,
                             failure + ": " + c.refusal);
        EXPECT_FALSE(std::filesystem::exists(path));
        return;
    }
    try {
        save_picture(picture, path, -1, failure);
    } catch (const std::runtime_error& e) {
        FAIL() << e.what();
    }
    ensure_image_handlers();
    wxImage back;
    ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_GIF));
    ASSERT_EQ(back.GetSize(), picture.GetSize());
    const int held = (c.mask == mask_kind::held) + (c.near_mask ? 3 : 0);
    const bool exact = c.palette || c.colours + held <= 256;
    std::size_t transparency_differs = 0, colour_differs = 0;
    long difference = 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool masked = masked_at(picture, x, y);
            transparency_differs += masked != masked_at(back, x, y);
            if (masked) continue;
            const int dr = std::abs(back.GetRed(x, y) - picture.GetRed(x, y));
            const int dg = std::abs(back.GetGreen(x, y) - picture.GetGreen(x, y));
            const int db = std::abs(back.GetBlue(x, y) - picture.GetBlue(x, y));
            colour_differs += dr + dg + db != 0;
            difference += dr + dg + db;
            colours.insert(back.GetRed(x, y) << 16 | back.GetGreen(x, y) << 8 | back.GetBlue(x, y));
        }
    EXPECT_EQ(transparency_differs, 0u) << "pixels read back transparent where they were not, or the reverse";
    if (exact) {
        EXPECT_EQ(colour_differs, 0u) << "pixels read back with other colours";
    } else {
        EXPECT_LE(colours.size(), 256u);
        // Reduced, each channel of a pixel is on average within a few steps of its colour.
        EXPECT_LT(double(difference) / (3.0 * side * side), 6.0);
    }
    // A mask no pixel holds takes no entry: a picture of 128 colours keeps a table of 128.
    if (c.mask == mask_kind::unheld && c.colours == 128) {
        ASSERT_TRUE(back.HasPalette());
        EXPECT_EQ(back.GetPalette().GetColoursCount(), 128);
    }
}

INSTANTIATE_TEST_SUITE_P(
    pictures, gif_save_test,
    ::testing::Values(gif_picture{"one", 1, mask_kind::none, false},
                      gif_picture{"one_masked", 1, mask_kind::held, false},
                      gif_picture{"two", 2, mask_kind::none, false},
                      gif_picture{"two_palette", 2, mask_kind::none, true},
                      gif_picture{"c128_unheld_mask", 128, mask_kind::unheld, false},
                      gif_picture{"c128_unheld_mask_palette", 128, mask_kind::unheld, true},
                      gif_picture{"c200", 200, mask_kind::none, false},
                      gif_picture{"c200_masked_palette", 200, mask_kind::held, true},
                      gif_picture{"c255_masked", 255, mask_kind::held, false},
                      gif_picture{"c256", 256, mask_kind::none, false},
                      gif_picture{"c256_unheld_mask", 256, mask_kind::unheld, false},
                      gif_picture{"full_palette", 256, mask_kind::none, true},
                      // An 8-bit icon: its reader sets a mask colour no pixel holds.
                      gif_picture{"full_palette_unheld_mask", 256, mask_kind::unheld, true},
                      gif_picture{"full_palette_masked", 256, mask_kind::held, true, false,
                                  "the palette is full and the mask has no entry of its own"},
                      gif_picture{"c256_masked", 256, mask_kind::held, false},
                      gif_picture{"c257", 257, mask_kind::none, false},
                      gif_picture{"c10000", 10000, mask_kind::none, false},
                      gif_picture{"c10000_unheld_mask", 10000, mask_kind::unheld, false},
                      gif_picture{"c10000_masked", 10000, mask_kind::held, false, true}),
    [](const ::testing::TestParamInfo<gif_picture>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelarn::test
