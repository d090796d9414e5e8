// Every picture saves as GIF through the program's one picture writer: with exactly
// the colours its opaque pixels use where they fit a palette (255 beside the
// transparent entry where pixels are transparent), whatever palette it came with;
// reduced to a palette where they do not, losing little; its transparent pixels (of
// the mask colour, or of alpha below half) transparent exactly, its comment kept. A
// save that runs short of memory is refused with that reason, the old file kept, or
// written whole, never a crash.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <filesystem>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/palette.h>

#include "materials/image_handlers.h"
#include "rendering/hdri.h"
#include "support/ordinary_pictures.h"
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
    // A picture made otherwise than picture_of makes it.
    std::function<wxImage()> make = nullptr;
    // Where not negative, the most any channel of an opaque pixel may read back off
    // by: 0 for a picture that must read back exactly.
    int most_off = -1;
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

// Transparent as a GIF keeps it: of the mask colour, or of alpha below half.
bool masked_at(const wxImage& p, int x, int y)
{
    if (p.HasAlpha() && p.GetAlpha(x, y) < 128) return true;
    return p.HasMask() && p.GetRed(x, y) == p.GetMaskRed() && p.GetGreen(x, y) == p.GetMaskGreen() &&
           p.GetBlue(x, y) == p.GetMaskBlue();
}

// The colour an opaque pixel of `picture` reads back as from its GIF, `back`, where
// written exactly: its own, but for magenta. The toolkit's reader shows transparent
// pixels magenta, and so an opaque magenta entry one level less blue.
rgb as_read(const wxImage& picture, const wxImage& back, int x, int y)
{
    const rgb own{picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)};
    const bool reader_took_magenta =
        back.HasMask() && back.GetMaskRed() == 255 && back.GetMaskGreen() == 0 && back.GetMaskBlue() == 255;
    return reader_took_magenta && own.r == 255 && own.g == 0 && own.b == 255 ? rgb{255, 0, 254} : own;
}

wxPalette palette_of(const std::vector<rgb>& colours)
{
    std::vector<unsigned char> red, green, blue;
    for (const rgb& c : colours) {
        red.push_back(static_cast<unsigned char>(c.r));
        green.push_back(static_cast<unsigned char>(c.g));
        blue.push_back(static_cast<unsigned char>(c.b));
    }
    return wxPalette(static_cast<int>(colours.size()), red.data(), green.data(), blue.data());
}

// 256 palette entries, ramps of no colour the mask's.
std::vector<rgb> ramp_entries()
{
    std::vector<rgb> entries;
    for (int i = 0; i < 256; ++i) entries.push_back({i, 255 - i, (i * 7) & 255});
    return entries;
}

// An 8-bit icon as its reader gives it: a palette of 256 entries, 16 of them used, and
// its AND mask over the top left quarter in a colour of no entry.
wxImage icon_of_few_used_entries()
{
    const std::vector<rgb> entries = ramp_entries();
    wxImage picture(side, side, false);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const rgb c = x < side / 2 && y < side / 2 ? mask_colour : entries[(x + 3 * y) % 16 * 11];
            picture.SetRGB(x, y, c.r, c.g, c.b);
        }
    picture.SetPalette(palette_of(entries));
    picture.SetMaskColour(mask_colour.r, mask_colour.g, mask_colour.b);
    return picture;
}

// A palette PNG of 256 entries, 12 of them used, entry 0 transparent (a tRNS table of
// one entry), as the toolkit reads it.
wxImage palette_png_with_a_transparent_entry()
{
    std::string palette;
    for (const rgb& e : ramp_entries()) palette += picture_bytes({e.r, e.g, e.b});
    std::vector<std::string> rows;
    for (int y = 0; y < side; ++y) {
        std::string row(side, '\0');
        for (int x = 0; x < side; ++x) row[x] = static_cast<char>((x * y + x) % 12 * 20);
        rows.push_back(row);
    }
    std::string png = png_file(side, side, 8, 3, rows, palette);
    png.insert(png.find("IDAT") - 4, be32(1) + "tRNS" + std::string(1, '\0') + be32(0));
    png = png_with_whole_checksums(png);
    ensure_image_handlers();
    wxMemoryInputStream in(png.data(), png.size());
    wxImage read;
    EXPECT_TRUE(read.LoadFile(in, wxBITMAP_TYPE_PNG));
    return read;
}

// Colours on a smooth ramp whose alpha is 0 on the top left quarter.
wxImage rgba_of_a_clear_quarter()
{
    wxImage picture(side, side, false);
    picture.SetAlpha();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            picture.SetRGB(x, y, 2 * x, 2 * y, 90 + (x + y) % 3);
            picture.SetAlpha(x, y, x < side / 2 && y < side / 2 ? 0 : 200 + (x + y) % 56);
        }
    return picture;
}

// The RGBA picture above with `colour(x, y)` on its pixels, clear or not.
wxImage rgba_of_a_clear_quarter_coloured(const std::function<rgb(int, int)>& colour)
{
    wxImage picture = rgba_of_a_clear_quarter();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const rgb c = colour(x, y);
            picture.SetRGB(x, y, c.r, c.g, c.b);
        }
    return picture;
}

// On every eleventh pixel of the opaque part, the colour transparent pixels take where
// no opaque pixel holds it (magenta) or one of the 15 a step bluer from it that take
// its place where one does, in turn: more than a reduction gives entries of their own.
bool magenta_neighbour_at(int x, int y) { return (x + side * y) % 11 == 0 && !(x < side / 2 && y < side / 2); }
rgb magenta_neighbour(int x, int y) { return {255, 0, 255 - (x + side * y) / 11 % 16}; }

// 300 colours in 150 pairs, each pair's channels within 2 levels of each other.
wxImage near_pairs()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(2, 253), step(-2, 2);
    std::vector<rgb> colours;
    for (int i = 0; i < 150; ++i) {
        const rgb first{level(random), level(random), level(random)};
        rgb second{first.r + step(random), first.g + step(random), first.b + step(random)};
        if (second.r == first.r && second.g == first.g && second.b == first.b) ++second.r;
        colours.push_back(first);
        colours.push_back(second);
    }
    wxImage picture(side, side, false);
    for (int i = 0; i < side * side; ++i) {
        const rgb c = colours[i % colours.size()];
        picture.SetRGB(i % side, i / side, c.r, c.g, c.b);
    }
    return picture;
}

// Every grey, and one red pixel.
wxImage greys_and_a_red_pixel()
{
    wxImage picture(256, 64, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) picture.SetRGB(x, y, x, x, x);
    picture.SetRGB(17, 33, 255, 0, 0);
    return picture;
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
    const wxImage picture = c.make ? c.make() : picture_of(c);
    ASSERT_TRUE(picture.IsOk());
    const int width = picture.GetWidth(), height = picture.GetHeight();
    const std::string path = folder_ + "/" + c.name + ".gif";
    const std::string failure = "failed to save '" + path + "'";
    try {
        save_picture(picture, path, -1, failure);
    } catch (const std::runtime_error& e) {
        FAIL() << e.what();
    }
    ensure_image_handlers();
    wxImage back;
    ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_GIF));
    ASSERT_EQ(back.GetSize(), picture.GetSize());
    // The colours the opaque pixels use decide whether it is written exactly.
    std::set<unsigned long> used;
    bool transparent = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            transparent = transparent || masked_at(picture, x, y);
            if (!masked_at(picture, x, y))
                used.insert(picture.GetRed(x, y) << 16 | picture.GetGreen(x, y) << 8 | picture.GetBlue(x, y));
        }
    const bool exact = used.size() <= (transparent ? 255u : 256u);
    std::size_t transparency_differs = 0, colour_differs = 0;
    long difference = 0;
    int most_off = 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool masked = masked_at(picture, x, y);
            transparency_differs += masked != masked_at(back, x, y);
            if (masked) continue;
            const rgb expected = as_read(picture, back, x, y);
            const int dr = std::abs(back.GetRed(x, y) - expected.r);
            const int dg = std::abs(back.GetGreen(x, y) - expected.g);
            const int db = std::abs(back.GetBlue(x, y) - expected.b);
            colour_differs += dr + dg + db != 0;
            difference += dr + dg + db;
            most_off = std::max({most_off, dr, dg, db});
            colours.insert(back.GetRed(x, y) << 16 | back.GetGreen(x, y) << 8 | back.GetBlue(x, y));
        }
    EXPECT_EQ(transparency_differs, 0u) << "pixels read back transparent where they were not, or the reverse";
    if (exact) {
        EXPECT_EQ(colour_differs, 0u) << "pixels read back with other colours";
    } else {
        EXPECT_LE(colours.size(), 256u);
        // Reduced, each channel of a pixel is on average within a few steps of its colour.
        EXPECT_LT(double(difference) / (3.0 * width * height), 6.0);
    }
    if (c.most_off >= 0) {
        EXPECT_LE(most_off, c.most_off) << "a channel read back this far off";
    }
    // A mask no pixel holds takes no entry: a picture of 128 colours keeps a table of 128.
    if (c.mask == mask_kind::unheld && c.colours == 128) {
        ASSERT_TRUE(back.HasPalette());
        EXPECT_EQ(back.GetPalette().GetColoursCount(), 128);
    }
    EXPECT_EQ(back.GetOption(wxIMAGE_OPTION_GIF_COMMENT), picture.GetOption(wxIMAGE_OPTION_GIF_COMMENT));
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
                      // 256 colours used and transparent pixels: reduced, the two nearest merged.
                      gif_picture{"full_palette_masked", 256, mask_kind::held, true, false, nullptr, 1},
                      // A full palette of few used colours, with transparent pixels.
                      gif_picture{"icon_of_few_used_entries", 0, mask_kind::none, false, false,
                                  icon_of_few_used_entries, 0},
                      gif_picture{"palette_png_with_a_transparent_entry", 0, mask_kind::none, false, false,
                                  palette_png_with_a_transparent_entry, 0},
                      gif_picture{"rgba_of_a_clear_quarter", 0, mask_kind::none, false, false, rgba_of_a_clear_quarter},
                      gif_picture{"rgba_of_few_colours_and_a_clear_quarter", 0, mask_kind::none, false, false,
                                  [] {
                                      wxImage picture = rgba_of_a_clear_quarter();
                                      for (int i = 0; i < side * side; ++i)
                                          picture.SetRGB(i % side, i / side, i % side / 10 * 20, i / side / 10 * 20, 90);
                                      return picture;
                                  },
                                  0},
                      // Clear pixels black, as most RGBA pictures hold them: a picture
                      // without a mask reports black as its mask colour.
                      gif_picture{"rgba_of_few_colours_and_a_clear_black_quarter", 0, mask_kind::none, false, false,
                                  [] {
                                      return rgba_of_a_clear_quarter_coloured([](int x, int y) {
                                          return x < side / 2 && y < side / 2 ? rgb{0, 0, 0}
                                                                              : rgb{x / 10 * 20, y / 10 * 20, 90};
                                      });
                                  },
                                  0},
                      // Clear pixels black and coloured beside opaque pixels of the colours
                      // the transparent entry could take: written exactly, or reduced.
                      gif_picture{"rgba_beside_opaque_magenta", 0, mask_kind::none, false, false,
                                  [] {
                                      return rgba_of_a_clear_quarter_coloured([](int x, int y) {
                                          return magenta_neighbour_at(x, y) ? magenta_neighbour(x, y)
                                                 : x < side / 4                  ? rgb{0, 0, 0}
                                                 : x < side / 2 && y < side / 2  ? rgb{30, 60, 90}
                                                                                 : rgb{x / 10 * 20, y / 10 * 20, 0};
                                      });
                                  },
                                  0},
                      gif_picture{"rgba_reduced_beside_opaque_magenta", 0, mask_kind::none, false, false,
                                  [] {
                                      return rgba_of_a_clear_quarter_coloured([](int x, int y) {
                                          return magenta_neighbour_at(x, y) ? magenta_neighbour(x, y)
                                                 : x < side / 4                  ? rgb{0, 0, 0}
                                                 : x < side / 2 && y < side / 2  ? rgb{30, 60, 90}
                                                                                 : colour_of((x + side * y) % 1000);
                                      });
                                  }},
                      // A few colours too many: the nearest merge, every other kept.
                      gif_picture{"near_pairs", 0, mask_kind::none, false, false, near_pairs, 2},
                      gif_picture{"greys_and_a_red_pixel", 0, mask_kind::none, false, false, greys_and_a_red_pixel, 2},
                      gif_picture{"c10000_commented", 0, mask_kind::none, false, false,
                                  [] {
                                      wxImage picture = picture_of({"", 10000, mask_kind::none, false});
                                      picture.SetOption(wxIMAGE_OPTION_GIF_COMMENT, "made by pelarn");
                                      return picture;
                                  }},
                      // The fewest colours the reduction counts coarser (2^17 + 1), on
                      // as many pixels: the smallest picture that takes that path.
                      gif_picture{"c131073_counted_coarser", 0, mask_kind::none, false, false,
                                  [] {
                                      constexpr int colours = (1 << 17) + 1, width = 3;
                                      wxImage picture(width, colours / width, false);
                                      for (int i = 0; i < colours; ++i)
                                          picture.SetRGB(i % width, i / width, i >> 9 & 255, i >> 1 & 255,
                                                         (i & 1) + 2 * (i >> 17));
                                      return picture;
                                  }},
                      gif_picture{"c256_masked", 256, mask_kind::held, false},
                      gif_picture{"c257", 257, mask_kind::none, false},
                      gif_picture{"c10000", 10000, mask_kind::none, false},
                      gif_picture{"c10000_unheld_mask", 10000, mask_kind::unheld, false},
                      gif_picture{"c10000_masked", 10000, mask_kind::held, false, true}),
    [](const ::testing::TestParamInfo<gif_picture>& info) { return std::string(info.param.name); });

// A palette that holds the mask colour (a GIF read back holds its transparent entry)
// is written as it stands: that entry the transparent one, no other added, every entry
// where it was.
struct palette_with_mask_entry {
    const char* name;
    int entries;
    int mask_entry;
};

TEST(gif_save, a_palette_holding_its_mask_colour_keeps_every_entry_where_it_was)
{
    const palette_with_mask_entry cases[] = {{"sixteen_entries", 16, 5}, {"a_full_palette", 256, 200}};
    const std::string folder = make_temp_dir("gif_mask_entry");
    ensure_image_handlers();
    for (const palette_with_mask_entry& c : cases) {
        const std::vector<rgb> all = ramp_entries();
        const std::vector<rgb> entries(all.begin() + 256 - c.entries, all.end());
        const rgb mask = entries[c.mask_entry];
        wxImage picture(side, side, false);
        for (int i = 0; i < side * side; ++i) {
            const rgb colour = i % 7 == 0 ? mask : entries[(i * 5 + 3) % c.entries];
            picture.SetRGB(i % side, i / side, colour.r, colour.g, colour.b);
        }
        picture.SetPalette(palette_of(entries));
        picture.SetMaskColour(mask.r, mask.g, mask.b);
        const std::string path = folder + "/" + c.name + ".gif";
        save_picture(picture, path, -1, "failed to save '" + path + "'");
        wxImage back;
        ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_GIF)) << c.name;
        ASSERT_TRUE(back.HasPalette() && back.HasMask()) << c.name;
        const wxPalette& palette = back.GetPalette();
        ASSERT_EQ(palette.GetColoursCount(), c.entries) << c.name << ": entries added or dropped";
        for (int e = 0; e < c.entries; ++e) {
            unsigned char r = 0, g = 0, b = 0;
            palette.GetRGB(e, &r, &g, &b);
            const rgb expected = e == c.mask_entry ? rgb{back.GetMaskRed(), back.GetMaskGreen(), back.GetMaskBlue()}
                                                   : entries[e];
            EXPECT_TRUE(r == expected.r && g == expected.g && b == expected.b) << c.name << ": entry " << e;
        }
        std::size_t transparency_differs = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) transparency_differs += masked_at(picture, x, y) != masked_at(back, x, y);
        EXPECT_EQ(transparency_differs, 0u) << c.name;
    }
    std::filesystem::remove_all(folder);
}

// A picture of many colours reduced to a palette loses, on every channel, no more than
// a median cut of the same picture would: Heckbert's, written here as the yardstick
// (the box of the widest channel range split at its pixels' median, colours equal in
// that channel ordered by the next channels; each box's rounded mean an entry, each
// pixel the nearest entry, the first of equals).
struct mean_errors {
    double channel[3] = {0, 0, 0};
};

mean_errors errors_between(const wxImage& picture, const wxImage& reduced)
{
    mean_errors e;
    const std::size_t pixels = std::size_t(picture.GetWidth()) * picture.GetHeight();
    for (std::size_t i = 0; i < 3 * pixels; ++i) e.channel[i % 3] += std::abs(picture.GetData()[i] - reduced.GetData()[i]);
    for (double& c : e.channel) c /= double(pixels);
    return e;
}

wxImage median_cut_of(const wxImage& picture, std::size_t entries)
{
    struct counted {
        std::array<int, 3> c;
        long pixels;
    };
    std::map<std::array<int, 3>, long> histogram;
    const unsigned char* rgb = picture.GetData();
    const std::size_t pixels = std::size_t(picture.GetWidth()) * picture.GetHeight();
    for (std::size_t i = 0; i < pixels; ++i) ++histogram[{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}];
    std::vector<counted> colours;
    for (const auto& [c, n] : histogram) colours.push_back({c, n});
    std::vector<std::pair<std::size_t, std::size_t>> boxes{{0, colours.size()}};
    const auto range = [&](std::pair<std::size_t, std::size_t> box, int c) {
        int low = 255, high = 0;
        for (std::size_t i = box.first; i < box.second; ++i) low = std::min(low, colours[i].c[c]), high = std::max(high, colours[i].c[c]);
        return high - low;
    };
    while (boxes.size() < entries) {
        std::size_t widest = boxes.size();
        int widest_range = 0, channel = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b)
            for (int c = 0; c < 3; ++c)
                if (range(boxes[b], c) > widest_range) widest = b, widest_range = range(boxes[b], c), channel = c;
        if (widest == boxes.size()) break;
        const auto [begin, end] = boxes[widest];
        std::sort(colours.begin() + begin, colours.begin() + end, [channel](const counted& a, const counted& b) {
            return std::array<int, 3>{a.c[channel], a.c[(channel + 1) % 3], a.c[(channel + 2) % 3]} <
                   std::array<int, 3>{b.c[channel], b.c[(channel + 1) % 3], b.c[(channel + 2) % 3]};
        });
        long total = 0, below = 0;
        for (std::size_t i = begin; i < end; ++i) total += colours[i].pixels;
        std::size_t cut = begin;
        while (cut + 1 < end && 2 * (below + colours[cut].pixels) <= total) below += colours[cut++].pixels;
        cut = std::max(cut, begin + 1);
        boxes[widest].second = cut;
        boxes.push_back({cut, end});
    }
    std::vector<std::array<int, 3>> palette;
    for (const auto& [begin, end] : boxes) {
        double sum[3] = {0, 0, 0}, n = 0;
        for (std::size_t i = begin; i < end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += double(colours[i].c[c]) * colours[i].pixels;
            n += colours[i].pixels;
        }
        palette.push_back({int(std::lround(sum[0] / n)), int(std::lround(sum[1] / n)), int(std::lround(sum[2] / n))});
    }
    wxImage reduced(picture.GetWidth(), picture.GetHeight(), false);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::size_t best = 0;
        int best_distance = -1;
        for (std::size_t e = 0; e < palette.size(); ++e) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d += (palette[e][c] - rgb[3 * i + c]) * (palette[e][c] - rgb[3 * i + c]);
            if (best_distance < 0 || d < best_distance) best_distance = d, best = e;
        }
        for (int c = 0; c < 3; ++c) reduced.GetData()[3 * i + c] = static_cast<unsigned char>(palette[best][c]);
    }
    return reduced;
}

struct reduced_picture {
    const char* name;
    std::function<wxImage()> make;
};
void PrintTo(const reduced_picture& c, std::ostream* os) { *os << c.name; }

// 400 colours that differ only in their low bits, each on as many pixels give or take
// one: the merges cost about the same on every channel.
wxImage low_bits_400()
{
    wxImage picture(side, side, false);
    for (int i = 0; i < side * side; ++i) {
        const int k = i % 400;
        picture.SetRGB(i % side, i / side, 120 + (k & 7), 64 + (k >> 3 & 7), 200 + (k >> 6));
    }
    return picture;
}

// A sky: blue across, green down, red flat with noise. A reduction that only lowers
// the whole error spends its entries on the wide channels and loses on red.
wxImage sky_gradient()
{
    constexpr int width = 160, height = 120;
    wxImage picture(width, height, false);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 3);
    const auto level = [](double v) { return std::clamp(int(v), 0, 255); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetRGB(x, y, level(60 + noise(random)), level(80 + y / 4 + noise(random)), x * 255 / width);
    return picture;
}

// Red across, green down, blue in a few small steps.
wxImage colour_ramps()
{
    constexpr int width = 160, height = 120;
    wxImage picture(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetRGB(x, y, x * 255 / (width - 1), y * 255 / (height - 1), (x + y) % 7 * 3 + 100);
    return picture;
}

class gif_reduction_test : public ::testing::TestWithParam<reduced_picture> {
protected:
    void SetUp() override { folder_ = make_temp_dir("gif_reduction"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

TEST_P(gif_reduction_test, loses_no_more_on_any_channel_than_a_median_cut)
{
    const wxImage picture = GetParam().make();
    const std::string path = folder_ + "/reduced.gif";
    save_picture(picture, path, -1, "failed to save '" + path + "'");
    ensure_image_handlers();
    wxImage back;
    ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_GIF));
    ASSERT_EQ(back.GetSize(), picture.GetSize());
    const mean_errors ours = errors_between(picture, back);
    const mean_errors median = errors_between(picture, median_cut_of(picture, 256));
    const char* names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) EXPECT_LE(ours.channel[c], median.channel[c] + 1e-9) << names[c];
}

INSTANTIATE_TEST_SUITE_P(pictures, gif_reduction_test,
                         ::testing::Values(reduced_picture{"low_bits_400", low_bits_400}, reduced_picture{"sky_gradient", sky_gradient},
                                           reduced_picture{"colour_ramps", colour_ramps}),
                         [](const ::testing::TestParamInfo<reduced_picture>& info) { return std::string(info.param.name); });

// The address space the process maps, in bytes.
std::size_t mapped_bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "VmSize:") == 0) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// As large as a user's: at 2048 a side the toolkit's writer, short of memory, never
// crashed here.
constexpr int noise_side = 4096;

// Noise: its PNG takes as many bytes as its pixels, its GIF is a reduction.
wxImage noise_picture()
{
    wxImage picture(noise_side, noise_side, false);
    std::mt19937 random(11);
    unsigned char* rgb = picture.GetData();
    for (std::size_t i = 0; i < std::size_t(noise_side) * noise_side * 3; ++i)
        rgb[i] = static_cast<unsigned char>(random());
    return picture;
}

// In a process held to `headroom` bytes more address space than it maps (an
// address-space limit, as ulimit -v sets): 0 where a GIF save (its colours reduced)
// and a PNG save of a picture of many colours are each refused for want of memory,
// the old file kept, or written whole, and nothing is left beside them; else the step
// that went wrong. With little room the PNG writer runs short inside libpng and zlib,
// whose complaints the toolkit's writer formats in memory it no longer has.
int saves_short_of_memory(const std::string& folder, std::size_t headroom)
{
    ensure_image_handlers();
    const wxImage picture = noise_picture();
    // The PNG in the heap the GIF's reduction left: a heap with little free in it, as a
    // user's process that has been running short has.
    const std::vector<std::string> names = {folder + "/old.gif", folder + "/old.png"};
    for (const std::string& name : names) std::ofstream(name) << "old";
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return 10;
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = mapped_bytes() + headroom;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 11;
    std::vector<std::string> written;
    const auto is_png = [](const std::string& name) { return name.compare(name.size() - 4, 4, ".png") == 0; };
    for (const std::string& name : names) {
        const std::string failure = "failed to save '" + name + "'";
        try {
            save_picture(picture, name, -1, failure);
            written.push_back(name);
            continue;
        } catch (const std::runtime_error& e) {
            if (message_of(e) != failure + ": not enough memory to save the picture") return 13;
        }
        std::string kept;
        std::getline(std::ifstream(name), kept);
        if (kept != "old") return 14;
    }
    // Room again to read back what was written: the PNG every pixel, the GIF its size.
    limit.rlim_cur = unlimited;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 11;
    for (const std::string& name : written) {
        wxImage back;
        if (!back.LoadFile(wxString::FromUTF8(name)) || back.GetSize() != picture.GetSize()) return 16;
        if (is_png(name) &&
            std::memcmp(back.GetData(), picture.GetData(), std::size_t(noise_side) * noise_side * 3) != 0)
            return 17;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    return files == names.size() ? 0 : 15;
}

class gif_save_memory_test : public ::testing::TestWithParam<int> {};

TEST_P(gif_save_memory_test, a_save_short_of_memory_is_refused_keeping_the_old_file_or_written_whole)
{
    if (!c_library_heap_in_use()) GTEST_SKIP() << "a sanitizer's allocator maps its own reserve";
    const std::string folder = make_temp_dir("gif_save_memory");
    // A fresh process: a forked one could take the memory its parent's heap holds free.
    // It runs this test again, and so saves in a folder of its own, which it removes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::size_t headroom = std::size_t(GetParam()) << 10;
    const auto verdict = [&] {
        const int code = saves_short_of_memory(folder, headroom);
        std::filesystem::remove_all(folder);
        return code;
    };
    EXPECT_EXIT(std::_Exit(verdict()), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(folder);
}

// Headroom in KiB: less than zlib's first blocks take, where the toolkit's PNG writer
// crashed formatting the complaint; less than libpng's blocks take, where it gave
// libpng's complaint; and room enough for the PNG written a piece at a time, but not
// for the GIF or for a PNG held in memory.
INSTANTIATE_TEST_SUITE_P(headroom, gif_save_memory_test, ::testing::Values(0, 64, 128, 256, 512),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "_kib"; });

} // namespace
} // namespace pelarn::test
