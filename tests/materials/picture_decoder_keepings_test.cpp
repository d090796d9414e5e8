// What a reading keeps beside a picture's pixels crosses only in a form its writers
// honour with those pixels: a decoder sends no more (keepings_of), the program takes
// no more from a decoder (keep_beside_pixels), and the toolkit's decoding in the
// program's own process and every save give the writers no more
// (picture_with_honoured_keepings).
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagtiff.h>
#include <wx/palette.h>

#include "materials/picture_decoder_protocol.h"

namespace pelarn::test {
namespace {

// A 4 x 3 picture whose pixels take the colours of palette entries 0 .. `used` - 1.
wxImage mapped_picture(int colours, int used, bool alpha = false)
{
    std::vector<unsigned char> red(colours), green(colours), blue(colours);
    for (int i = 0; i < colours; ++i) {
        red[i] = static_cast<unsigned char>(i * 7);
        green[i] = static_cast<unsigned char>(i * 13 + 1);
        blue[i] = static_cast<unsigned char>(i / 256 * 50 + 2);
    }
    wxImage picture(4, 3);
    if (alpha) picture.SetAlpha();
    for (int i = 0; i < 12; ++i) {
        const int entry = i < used ? i * (used - 1) / 11 : 0;
        picture.SetRGB(i % 4, i / 4, red[entry], green[entry], blue[entry]);
    }
    picture.SetPalette(wxPalette(colours, red.data(), green.data(), blue.data()));
    return picture;
}

// The picture's palette, three bytes a colour.
std::string palette_bytes(const wxImage& picture)
{
    std::string colours;
    if (!picture.HasPalette()) return colours;
    for (int i = 0; i < picture.GetPalette().GetColoursCount(); ++i) {
        unsigned char rgb[3];
        picture.GetPalette().GetRGB(i, &rgb[0], &rgb[1], &rgb[2]);
        colours.append(reinterpret_cast<const char*>(rgb), 3);
    }
    return colours;
}

// `picture`'s pixels (and mask) with what keepings_of sends of it, as the program takes them.
wxImage crossed(const wxImage& picture)
{
    const picture_keepings kept = keepings_of(picture);
    const std::size_t pixels = std::size_t(picture.GetWidth()) * picture.GetHeight();
    wxImage taken(picture.GetWidth(), picture.GetHeight(), false);
    std::memcpy(taken.GetData(), picture.GetData(), pixels * 3);
    if (picture.HasAlpha()) {
        taken.SetAlpha();
        std::memcpy(taken.GetAlpha(), picture.GetAlpha(), pixels);
    }
    if (picture.HasMask()) taken.SetMaskColour(picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue());
    std::string fault;
    EXPECT_TRUE(keep_beside_pixels(kept.bytes.data(), kept.palette_colours,
                                   kept.bytes.size() - kept.palette_colours * 3u, taken, fault))
        << fault;
    return taken;
}

// A palette of 256 colours or fewer that holds every colour of the pixels crosses as it
// is, colour for colour; a longer one is cut to the first 256, which an 8-bit index
// reaches; one whose pixels take a colour beyond them, or none of its, crosses not at all.
TEST(picture_decoder_keepings, a_palette_crosses_with_the_colours_a_writer_indexes_and_the_pixels_take)
{
    struct palette_case {
        int colours, used;
        std::size_t crossing;
    };
    for (const palette_case& c : {palette_case{5, 5, 5}, palette_case{256, 256, 256}, palette_case{300, 200, 256},
                                  palette_case{1000, 256, 256}, palette_case{300, 300, 0}}) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours, " + std::to_string(c.used) + " used");
        const wxImage picture = mapped_picture(c.colours, c.used);
        const wxImage taken = crossed(picture);
        EXPECT_EQ(palette_bytes(taken), palette_bytes(picture).substr(0, c.crossing * 3));
        // The same where the toolkit decodes in the program's own process, and on saving.
        EXPECT_EQ(palette_bytes(picture_with_honoured_keepings(picture)), palette_bytes(taken));
    }
    wxImage stray = mapped_picture(5, 5);
    stray.SetRGB(3, 2, 1, 2, 3);
    EXPECT_FALSE(crossed(stray).HasPalette());
    EXPECT_FALSE(picture_with_honoured_keepings(stray).HasPalette());
}

// Pixels of the mask colour do not count against the palette, which the writers give
// an entry of its own; a pixel of another colour the palette lacks still does.
TEST(picture_decoder_keepings, pixels_of_the_mask_colour_do_not_count_against_the_palette)
{
    struct mask_case {
        const char* what;
        bool masked;
        unsigned char stray_green; // the stray pixel's green; its red and blue are those of the mask
        bool kept;
    };
    for (const mask_case& c : {mask_case{"a pixel of the mask colour", true, 2, true},
                               mask_case{"no mask, a pixel of that colour", false, 2, false},
                               mask_case{"a mask, a pixel of another colour", true, 3, false}}) {
        SCOPED_TRACE(c.what);
        wxImage picture = mapped_picture(5, 5);
        picture.SetRGB(3, 2, 1, c.stray_green, 3);
        if (c.masked) picture.SetMaskColour(1, 2, 3);
        const wxImage taken = crossed(picture);
        EXPECT_EQ(taken.HasPalette(), c.kept);
        const wxImage honoured = picture_with_honoured_keepings(picture);
        EXPECT_EQ(honoured.HasPalette(), c.kept);
        EXPECT_EQ(honoured.HasMask(), c.masked) << "the mask is kept where the palette is not";
        std::string fault;
        wxImage from_decoder = picture.Copy();
        from_decoder.SetPalette(wxNullPalette);
        const std::string colours = palette_bytes(picture);
        EXPECT_EQ(keep_beside_pixels(colours.data(), 5, 0, from_decoder, fault), c.kept) << fault;
    }
}

// A palette picture's pixels cross as their entries, from the one walk that checks
// the palette, where every pixel's colour is an entry's; the program makes their
// colours of the entries again and takes no entry past the palette.
TEST(picture_decoder_keepings, palette_pixels_cross_as_their_entries_within_the_palette)
{
    const wxImage picture = mapped_picture(5, 5);
    const std::string colours = palette_bytes(picture);
    const auto* palette = reinterpret_cast<const unsigned char*>(colours.data());
    std::basic_string<unsigned char> entries;
    const auto take = [&entries](const unsigned char* given, std::size_t count) {
        entries.append(given, count);
        return true;
    };
    ASSERT_TRUE(keepings_of(picture, take).pixels_as_entries);
    ASSERT_EQ(entries.size(), 12u);
    std::string rgb(36, '\0');
    EXPECT_TRUE(colours_of_entries(entries.data(), 12, palette, 5, reinterpret_cast<unsigned char*>(&rgb[0])));
    EXPECT_EQ(rgb, std::string(reinterpret_cast<const char*>(picture.GetData()), 36));
    for (const unsigned char past : {5, 255}) {
        entries[7] = past;
        EXPECT_FALSE(colours_of_entries(entries.data(), 12, palette, 5, reinterpret_cast<unsigned char*>(&rgb[0])))
            << int(past);
    }
    // Not as entries where a pixel's colour is none of the palette's, not even the
    // mask's, nor where the entries could not all be taken; the palette crosses still.
    wxImage masked = picture.Copy();
    masked.SetRGB(0, 0, 1, 2, 3);
    masked.SetMaskColour(1, 2, 3);
    const picture_keepings with_mask = keepings_of(masked, take);
    EXPECT_EQ(with_mask.palette_colours, 5u);
    EXPECT_FALSE(with_mask.pixels_as_entries);
    const picture_keepings refused = keepings_of(picture, [](const unsigned char*, std::size_t) { return false; });
    EXPECT_EQ(refused.palette_colours, 5u);
    EXPECT_FALSE(refused.pixels_as_entries);
}

// What the program takes from a decoder is checked against the same rule, and a
// refusal says what was wrong.
TEST(picture_decoder_keepings, a_palette_the_writers_cannot_honour_is_refused_from_a_decoder)
{
    const wxImage picture = mapped_picture(5, 5);
    std::string colours = palette_bytes(picture);
    std::string fault;
    wxImage taken = picture.Copy();
    taken.SetPalette(wxNullPalette);
    std::string long_palette = colours + std::string(3 * 252, '\x01');
    EXPECT_FALSE(keep_beside_pixels(long_palette.data(), 257, 0, taken, fault));
    EXPECT_EQ(fault, "the picture decoder answered wrongly: the palette holds 257 colours, more than the 256 a writer indexes");
    // Red and blue of each colour swapped: no pixel's colour is in it.
    std::string swapped = colours;
    for (std::size_t i = 0; i < swapped.size(); i += 3) std::swap(swapped[i], swapped[i + 2]);
    EXPECT_FALSE(keep_beside_pixels(swapped.data(), 5, 0, taken, fault));
    EXPECT_EQ(fault, "the picture decoder answered wrongly: the palette lacks a colour of the pixels");
    EXPECT_FALSE(taken.HasPalette());
    EXPECT_TRUE(keep_beside_pixels(colours.data(), 5, 0, taken, fault)) << fault;
    EXPECT_EQ(palette_bytes(taken), colours);
}

struct option_case {
    const char* name;
    std::string value;
    bool alpha;
    bool crosses;
    const char* refusal; // what keep_beside_pixels says of it, where it does not cross
};

void PrintTo(const option_case& c, std::ostream* os) { *os << c.name << " " << c.value; }

class option_rule_test : public ::testing::TestWithParam<option_case> {};

// A TIFF's samples, bits and photometric cross only where they describe the pixels
// held (8-bit red, green and blue, with alpha where there is alpha), its compression
// only where it is lossless for such pixels, a resolution unit only of the toolkit's
// values; other options as they are.
TEST_P(option_rule_test, an_option_crosses_only_where_the_writers_honour_it_with_the_pixels)
{
    const option_case& c = GetParam();
    wxImage picture(2, 2);
    if (c.alpha) picture.SetAlpha();
    picture.SetOption(c.name, c.value);
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONX, 300);
    const picture_keepings kept = keepings_of(picture);
    const std::string option = std::string(c.name) + '\0' + c.value + '\0';
    EXPECT_EQ(kept.bytes.find(option) != std::string::npos, c.crosses) << kept.bytes;
    // The option that does not cross leaves the others as they are.
    EXPECT_NE(kept.bytes.find(std::string("ResolutionX") + '\0' + "300" + '\0'), std::string::npos);
    const wxImage given = picture_with_honoured_keepings(picture);
    EXPECT_EQ(given.HasOption(c.name), c.crosses);
    EXPECT_EQ(given.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONX), 300);
    EXPECT_EQ(given.IsSameAs(picture), c.crosses) << "a copy only where something is left behind";
    EXPECT_EQ(given.HasAlpha(), c.alpha);
    // A decoder that sends it anyway.
    wxImage taken(2, 2);
    if (c.alpha) taken.SetAlpha();
    std::string fault;
    EXPECT_EQ(keep_beside_pixels(option.data(), 0, option.size(), taken, fault), c.crosses);
    EXPECT_EQ(fault, c.crosses ? "" : c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    options, option_rule_test,
    ::testing::Values(
        option_case{"SamplesPerPixel", "3", false, true, ""},
        option_case{"SamplesPerPixel", "4", true, true, ""},
        option_case{"SamplesPerPixel", "4", false, false,
                    "the picture decoder answered wrongly: it sent the option SamplesPerPixel 4, not the samples of red, green and blue"},
        option_case{"SamplesPerPixel", "64", true, false,
                    "the picture decoder answered wrongly: it sent the option SamplesPerPixel 64, not the samples of red, green and blue "
                    "and alpha"},
        option_case{"BitsPerSample", "8", false, true, ""},
        option_case{"BitsPerSample", "16", false, false,
                    "the picture decoder answered wrongly: it sent the option BitsPerSample 16, not the 8 bits of each sample held"},
        option_case{"Photometric", "2", false, true, ""},
        option_case{"Photometric", "5", false, false,
                    "the picture decoder answered wrongly: it sent the option Photometric 5, not red, green and blue samples"},
        option_case{"Photometric", "1", false, false,
                    "the picture decoder answered wrongly: it sent the option Photometric 1, not red, green and blue samples"},
        option_case{"Compression", "5", false, true, ""},
        option_case{"Compression", "32773", false, true, ""},
        option_case{"Compression", "7", false, false,
                    "the picture decoder answered wrongly: it sent the option Compression 7, no lossless compression of 8-bit samples"},
        option_case{"Compression", "4", false, false,
                    "the picture decoder answered wrongly: it sent the option Compression 4, no lossless compression of 8-bit samples"},
        option_case{"ResolutionUnit", "2", false, true, ""},
        option_case{"ResolutionUnit", "0", false, true, ""},
        option_case{"ResolutionUnit", "3", false, false,
                    "the picture decoder answered wrongly: it sent the option ResolutionUnit 3, a resolution unit the writers do not know"},
        option_case{"ResolutionUnit", "1x", false, false,
                    "the picture decoder answered wrongly: it sent the option ResolutionUnit 1x, a resolution unit the writers do not "
                    "know"},
        option_case{"HotSpotX", "7", false, true, ""}));

// Options no decoder could send whole stay behind rather than cost the picture: one
// holding a zero byte, and all but the comment once 16 KiB are taken; a GIF's comment,
// a text of any length, is cut to the room left, between two characters.
TEST(picture_decoder_keepings, options_that_cannot_cross_whole_stay_behind_or_are_cut)
{
    wxImage picture(2, 2);
    picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, wxString("1\0" "2", 3));
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONX, wxString(most_option_bytes, '9'));
    // An odd count of bytes left for the comment: "é" is two bytes, and the cut falls
    // inside one.
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONY, 1500);
    wxString comment;
    for (int i = 0; i < 10000; ++i) comment += wxString::FromUTF8("\xC3\xA9");
    picture.SetOption(wxIMAGE_OPTION_GIF_COMMENT, comment);
    const picture_keepings kept = keepings_of(picture);
    EXPECT_LE(kept.bytes.size(), most_option_bytes);
    wxImage taken(2, 2);
    std::string fault;
    ASSERT_TRUE(keep_beside_pixels(kept.bytes.data(), 0, kept.bytes.size(), taken, fault)) << fault;
    EXPECT_FALSE(taken.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X));
    EXPECT_FALSE(taken.HasOption(wxIMAGE_OPTION_RESOLUTIONX));
    EXPECT_EQ(taken.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONY), 1500);
    const wxString cut = taken.GetOption(wxIMAGE_OPTION_GIF_COMMENT);
    EXPECT_GT(cut.length(), 8000u);
    EXPECT_EQ(cut, comment.Left(cut.length()));
    EXPECT_GE(kept.bytes.size() + 2, most_option_bytes) << "no more than a character's room is left";
}

} // namespace
} // namespace pelarn::test
