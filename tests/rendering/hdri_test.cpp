// The colour image: conversion to and from 8-bit images, the choice of file format by
// extension, Radiance files with their failures and ImageMagick's view of them, PNGs
// of many pieces read back by libpng, and files that are replaced only by complete
// new ones, also where the disk or the memory runs short.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/palette.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder_protocol.h"
#include "rendering/hdri.h"
#include "rendering/rgbe_file.h"
#include "rendering/tone_curve.h"
#include "support/ordinary_pictures.h"
#include "support/png_reading.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

void write_hdri_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ImageMagick with its Radiance coder; a stand-in `convert` without it does not count.
bool image_magick_reads_hdr()
{
    return std::system("convert -list format 2>/dev/null | grep -q '^ *HDR'") == 0;
}

// A colour as it comes back from an RGBE file.
color_t<float> through_rgbe(const color_t<float>& c)
{
    unsigned char rgbe[4];
    float_to_rgbe(rgbe, c.r, c.g, c.b);
    color_t<float> back;
    rgbe_to_float(&back.r, &back.g, &back.b, rgbe);
    return back;
}

// Channels in [0, 1] (so an 8-bit or 16-bit tool keeps them), differing per pixel.
hdri gradient(int w, int h)
{
    hdri image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.at(x, y) = color_t<float>(static_cast<float>(x) / w, static_cast<float>(y) / h, x < w / 2 ? 0.75f : 0.1f);
        }
    }
    return image;
}

class hdri_test : public ::testing::Test {
protected:
    void SetUp() override { folder_ = make_temp_dir("hdri_test"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    int regular_files() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) count += entry.is_regular_file();
        return count;
    }

    std::string folder_;
};

TEST(hdri_conversion_test, channels_become_truncated_clamped_bytes)
{
    hdri image(6, 1);
    const float channels[] = {1.5f, -0.2f, 0.999f, NAN, 1e10f, 0.5f};
    for (int x = 0; x < 6; ++x) image.at(x, 0) = color_t<float>(channels[x], 0.0f, 1.0f);
    wxImage out;
    image.to_image(out);
    ASSERT_TRUE(out.IsOk());
    const int expected[] = {255, 0, 254, 0, 255, 127};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out.GetRed(x, 0), expected[x]) << "x = " << x;
    EXPECT_EQ(out.GetBlue(5, 0), 255);
}

TEST(hdri_conversion_test, an_empty_image_gives_an_image_that_is_not_ok)
{
    wxImage out(3, 3);
    hdri().to_image(out);
    EXPECT_FALSE(out.IsOk());
    hdri image(2, 2);
    image.from_image(wxImage());
    EXPECT_EQ(image.rect(), wxRect(0, 0, 0, 0));
}

TEST(hdri_conversion_test, bytes_become_channels_over_255)
{
    wxImage in(2, 1);
    in.SetRGB(1, 0, 255, 51, 0);
    hdri image;
    image.from_image(in);
    ASSERT_EQ(image.rect(), wxRect(0, 0, 2, 1));
    EXPECT_EQ(image.at(1, 0), color_t<float>(1.0f, 0.2f, 0.0f));
    EXPECT_EQ(image.at(0, 0), color_t<float>::black());
}

TEST(hdri_conversion_test, a_tone_curve_maps_every_pixel)
{
    hdri image(2, 1, color_t<float>(0.5f, 1.0f, 2.0f));
    tone_curve halve({{0.0f, 0.0f}, {1.0f, 0.5f}});
    halve.set_interpolation_type(tone_curve::linear);
    image.apply_tone_curve(halve);
    EXPECT_EQ(image.at(1, 0), color_t<float>(0.25f, 0.5f, 0.5f));
}

class hdri_lossless_format_test : public hdri_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(hdri_lossless_format_test, round_trips_through_wx_image)
{
    hdri image(3, 2);
    image.at(2, 1) = color_t<float>(1.0f, 0.2f, 0.6f);
    const std::string name = path(std::string("image.") + GetParam());
    image.save(name);
    hdri back;
    back.load(name);
    ASSERT_EQ(back.rect(), wxRect(0, 0, 3, 2));
    EXPECT_EQ(back.at(2, 1), color_t<float>(1.0f, 0.2f, 0.6f));
    EXPECT_EQ(back.at(0, 0), color_t<float>::black());
}

INSTANTIATE_TEST_SUITE_P(extensions, hdri_lossless_format_test, ::testing::Values("png", "bmp", "tif", "pcx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A picture whose PNG the program writes through libpng itself, and the same bytes
// must come out as from the toolkit's PNG writer given what a save gives it.
struct png_picture {
    const char* name;
    std::function<wxImage()> make;
    // Where the toolkit's writer goes wrong: the picture it is given instead, and the
    // change to its bytes.
    std::function<wxImage(const wxImage&)> toolkit_picture = nullptr;
    std::function<std::string(std::string)> toolkit_bytes = nullptr;
};
void PrintTo(const png_picture& c, std::ostream* os) { *os << c.name; }

unsigned long noise_colour(int i)
{
    std::mt19937 random(static_cast<unsigned>(i));
    return random() & 0xFFFFFF;
}

// The palette of `colours` (0xRRGGBB each).
wxPalette palette_of(const std::vector<unsigned long>& colours)
{
    std::vector<unsigned char> r, g, b;
    for (unsigned long c : colours) {
        r.push_back(c >> 16 & 255);
        g.push_back(c >> 8 & 255);
        b.push_back(c & 255);
    }
    return wxPalette(static_cast<int>(colours.size()), r.data(), g.data(), b.data());
}

const std::vector<unsigned long> five = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
unsigned long of_five(int i) { return five[(i * 7 + i / 13) % 5]; }

// A picture of five colours with their palette, the mask colour `mask` where given.
wxImage five_colour_palette(int w, int h, const std::function<int(int)>& alpha = nullptr, long mask = -1)
{
    wxImage picture = colour_picture(w, h, of_five, alpha);
    std::vector<unsigned long> entries = five;
    if (mask >= 0) {
        entries.push_back(static_cast<unsigned long>(mask));
        picture.SetMaskColour(mask >> 16 & 255, mask >> 8 & 255, mask & 255);
    }
    picture.SetPalette(palette_of(entries));
    return picture;
}

wxImage with_resolution(wxImage picture, const char* x, const char* y, int unit)
{
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONX, x);
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONY, y);
    if (unit >= 0) picture.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, unit);
    return picture;
}

class png_save_test : public hdri_test, public ::testing::WithParamInterface<png_picture> {};

TEST_P(png_save_test, writes_the_bytes_of_the_toolkits_writer)
{
    const wxImage picture = GetParam().make();
    ASSERT_TRUE(picture.IsOk());
    ensure_image_handlers();
    const png_picture& c = GetParam();
    const wxImage toolkit_picture = c.toolkit_picture ? c.toolkit_picture(picture) : picture;
    wxImage given = picture_view_for_writers(toolkit_picture);
    wxMemoryOutputStream toolkit;
    ASSERT_TRUE(given.SaveFile(toolkit, wxBITMAP_TYPE_PNG));
    std::string expected(static_cast<std::size_t>(toolkit.GetLength()), '\0');
    toolkit.CopyTo(expected.data(), expected.size());
    if (c.toolkit_bytes) expected = c.toolkit_bytes(expected);
    const std::string name = path(std::string(GetParam().name) + ".png");
    save_picture(picture, name, -1, "failed to save");
    const std::string written = read_file(name);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the bytes differ from the toolkit's writer's";
    EXPECT_EQ(regular_files(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    pictures, png_save_test,
    ::testing::Values(
        png_picture{"one_pixel", [] { return colour_picture(1, 1, [](int) { return 0x123456ul; }); }},
        // Noise over several compressed chunks.
        png_picture{"rgb_noise", [] { return colour_picture(203, 97, noise_colour); }},
        png_picture{"grey", [] { return colour_picture(64, 33, [](int i) { return (i % 256) * 0x010101ul; }); }},
        png_picture{"rgba", [] { return colour_picture(37, 21, noise_colour, [](int i) { return i * 5 % 256; }); }},
        png_picture{"rgb_masked",
                    [] {
                        wxImage p = colour_picture(40, 20, [](int i) { return i % 3 ? noise_colour(i) : 0x010203ul; });
                        p.SetMaskColour(1, 2, 3);
                        return p;
                    }},
        png_picture{"rgba_masked",
                    [] {
                        wxImage p = colour_picture(
                            40, 20, [](int i) { return i % 3 ? noise_colour(i) : 0x010203ul; },
                            [](int i) { return i % 7 * 40; });
                        p.SetMaskColour(1, 2, 3);
                        return p;
                    }},
        png_picture{"palette", [] { return five_colour_palette(50, 30); }},
        // The mask colour comes first in the table, held by pixels or not.
        png_picture{"palette_masked",
                    [] {
                        wxImage p = five_colour_palette(50, 30, nullptr, 0x0A0B0C);
                        for (int x = 0; x < 50; x += 3) p.SetRGB(x, 7, 10, 11, 12);
                        return p;
                    }},
        // The toolkit's writer leaves the colour of the mask's entry unset.
        png_picture{"palette_unheld_mask", [] { return five_colour_palette(50, 30, nullptr, 0x0A0B0C); }, nullptr,
                    [](std::string png) {
                        png.replace(png.find("PLTE") + 4, 3, "\x0A\x0B\x0C");
                        return png_with_whole_checksums(png);
                    }},
        png_picture{"palette_alpha", [] { return five_colour_palette(50, 30, [](int i) { return i % 3 * 100; }); }},
        // Alpha beside a mask: written as the toolkit writes it without its palette
        // (with the palette, its writer looks the pixels up in a table they are not
        // in and refuses).
        png_picture{"palette_alpha_masked",
                    [] {
                        wxImage p = five_colour_palette(50, 30, [](int i) { return i % 4 ? 255 : 0; }, 0x0A0B0C);
                        p.SetRGB(3, 3, 10, 11, 12);
                        return p;
                    },
                    [](const wxImage& p) {
                        wxImage bare = p.Copy();
                        bare.SetPalette(wxNullPalette);
                        return bare;
                    }},
        // Five colours in 60 alphas: more entries than a table holds.
        png_picture{"palette_alpha_past_256",
                    [] { return five_colour_palette(50, 30, [](int i) { return i % 60; }); }},
        png_picture{"inches",
                    [] { return with_resolution(colour_picture(9, 5, noise_colour), "72", "96", wxIMAGE_RESOLUTION_INCHES); }},
        // As the toolkit's reader gives a PNG's pHYs: centimetres, in hundredths.
        png_picture{"centimetres",
                    [] { return with_resolution(colour_picture(9, 5, noise_colour), "28.35", "39.37", wxIMAGE_RESOLUTION_CM); }},
        png_picture{"no_unit", [] { return with_resolution(five_colour_palette(9, 5), "300", "150", -1); }}),
    [](const ::testing::TestParamInfo<png_picture>& info) { return std::string(info.param.name); });

// Noise of `w` x `h` pixels: its PNG takes about as many bytes as its pixels.
wxImage noise_of(int w, int h)
{
    wxImage picture(w, h, false);
    std::mt19937 random(5);
    unsigned char* rgb = picture.GetData();
    for (std::size_t i = 0; i < std::size_t(w) * h * 3; ++i) rgb[i] = static_cast<unsigned char>(random());
    return picture;
}

// The first pixel of `picture` that `back` does not hold opaque; -1 where none.
long first_pixel_differing(const wxImage& picture, const png_reading& back)
{
    const unsigned char* rgb = picture.GetData();
    const long pixels = long(picture.GetWidth()) * picture.GetHeight();
    if (back.rgba.size() != std::size_t(pixels) * 4) return 0;
    for (long i = 0; i < pixels; ++i, rgb += 3) {
        const unsigned char* read = &back.rgba[std::size_t(i) * 4];
        if (read[0] != rgb[0] || read[1] != rgb[1] || read[2] != rgb[2] || read[3] != 255) return i;
    }
    return -1;
}

// A PNG goes to its file in pieces of 64 KiB as it is made.
struct png_pieces_case {
    const char* name;
    int width;
    int height;
};
void PrintTo(const png_pieces_case& c, std::ostream* os) { *os << c.name; }

class png_pieces_test : public hdri_test, public ::testing::WithParamInterface<png_pieces_case> {};

TEST_P(png_pieces_test, a_png_of_several_pieces_reads_back_pixel_for_pixel)
{
    const wxImage picture = noise_of(GetParam().width, GetParam().height);
    const std::string name = path("noise.png");
    save_picture(picture, name, -1, "failed to save");
    const std::string bytes = read_file(name);
    ASSERT_GT(bytes.size(), std::size_t(64) << 10);
    const png_reading back = read_png_bytes(bytes);
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(back.width, unsigned(picture.GetWidth()));
    ASSERT_EQ(back.height, unsigned(picture.GetHeight()));
    EXPECT_EQ(first_pixel_differing(picture, back), -1);
    EXPECT_EQ(regular_files(), 1);
}

INSTANTIATE_TEST_SUITE_P(sizes, png_pieces_test,
                         ::testing::Values(png_pieces_case{"one_piece_and_a_part", 160, 160},
                                           png_pieces_case{"megabytes", 1024, 768}),
                         [](const ::testing::TestParamInfo<png_pieces_case>& info) {
                             return std::string(info.param.name);
                         });

// A disk that takes the first pieces and no more: the disk's reason is the save's,
// and the file that was there stays as it was.
TEST_F(hdri_test, a_png_the_disk_cannot_hold_keeps_the_old_file_and_gives_the_disks_reason)
{
    const std::string name = path("noise.png");
    write_hdri_file(name, "old");
    const wxImage picture = noise_of(1024, 768);
    {
        // A file size limit fails a write as a full disk does, here with EFBIG.
        const file_size_limit limit(100 << 10);
        EXPECT_THROW_MESSAGE(save_picture(picture, name, -1, "failed to save"), std::runtime_error,
                             "failed to save: cannot write file \"" + name + "\": " + std::strerror(EFBIG));
    }
    EXPECT_EQ(read_file(name), "old");
    EXPECT_EQ(regular_files(), 1);
}

// The address space the process maps, in bytes.
std::size_t address_space_in_use()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "VmSize:") == 0) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// In a process held to 1 MiB more address space than it maps (an address-space
// limit, as ulimit -v sets): 0 where the saves of a picture whose file takes
// megabytes are each refused for want of memory when the file in memory can grow no
// further, the old file kept and nothing left beside it; else the step that went
// wrong. The JPEG writer takes no notice of a stream that fails and reports success;
// the BMP writer stops and complains.
int saves_whose_file_outgrows_memory(const std::string& folder)
{
    ensure_image_handlers();
    // Narrow: each writer's own buffers take a few rows, the file takes megabytes.
    const wxImage picture = noise_of(512, 8192);
    const std::vector<std::string> names = {folder + "/old.jpg", folder + "/old.bmp"};
    for (const std::string& name : names) write_hdri_file(name, "old");
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return 10;
    limit.rlim_cur = address_space_in_use() + (1 << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 11;
    for (const std::string& name : names) {
        const std::string failure = "failed to save '" + name + "'";
        try {
            save_picture(picture, name, -1, failure);
            return 12;
        } catch (const std::runtime_error& e) {
            if (message_of(e) != failure + ": not enough memory to save the picture") return 13;
        }
        std::string kept;
        std::getline(std::ifstream(name), kept);
        if (kept != "old") return 14;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    return files == names.size() ? 0 : 15;
}

TEST_F(hdri_test, a_save_whose_file_outgrows_memory_is_refused_as_short_of_memory)
{
    if (!c_library_heap_in_use()) GTEST_SKIP() << "a sanitizer's allocator maps its own reserve";
    // A fresh process: a forked one could take the memory its parent's heap holds free.
    // It runs this test again, in a folder of its own, which it removes.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto verdict = [&] {
        const int code = saves_whose_file_outgrows_memory(folder_);
        std::filesystem::remove_all(folder_);
        return code;
    };
    EXPECT_EXIT(std::_Exit(verdict()), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(hdri_test, saving_through_a_tone_curve_leaves_the_image_unchanged)
{
    hdri image(4, 4, color_t<float>(0.8f, 0.4f, 0.2f));
    tone_curve halve({{0.0f, 0.0f}, {1.0f, 0.5f}});
    halve.set_interpolation_type(tone_curve::linear);
    image.save(path("toned.jpg"), 90, &halve);
    image.save(path("toned.png"), -1, &halve);
    EXPECT_EQ(image.at(3, 3), color_t<float>(0.8f, 0.4f, 0.2f));
    hdri back;
    back.load(path("toned.png"));
    EXPECT_EQ(back.at(0, 0), color_t<float>(102 / 255.0f, 51 / 255.0f, 25 / 255.0f));
    ensure_image_handlers();
    EXPECT_TRUE(wxImage(path("toned.jpg"), wxBITMAP_TYPE_JPEG).IsOk());
}

TEST_F(hdri_test, the_jpeg_quality_reaches_the_writer)
{
    hdri noisy(64, 64);
    for (int i = 0; i < noisy.pixel_count(); ++i) noisy.data()[i] = color_t<float>((i * 37 % 101) / 100.0f, 0.5f, 0.0f);
    noisy.save(path("low.jpg"), 5);
    noisy.save(path("high.jpg"), 100);
    EXPECT_LT(read_file(path("low.jpg")).size(), read_file(path("high.jpg")).size());
}

TEST_F(hdri_test, the_extension_chooses_the_format_in_any_case)
{
    const hdri image(3, 2, color_t<float>(1.0f, 0.5f, 0.25f));
    image.save(path("upper.HDR"));
    EXPECT_EQ(read_file(path("upper.HDR")).substr(0, 7), "#?RGBE\n");
    image.save(path("upper.EXR"));
    EXPECT_EQ(read_file(path("upper.EXR")).substr(0, 4), "\x76\x2f\x31\x01");
    hdri back;
    back.load(path("upper.HDR"));
    EXPECT_EQ(back.at(2, 1), color_t<float>(1.0f, 0.5f, 0.25f));
}

TEST_F(hdri_test, radiance_files_round_trip_at_rgbe_precision)
{
    hdri image = gradient(20, 3);
    image.at(0, 0) = color_t<float>(1234.5f, 0.001f, 7.0f);
    image.save(path("image.hdr"));
    const std::string bytes = read_file(path("image.hdr"));
    EXPECT_EQ(bytes.substr(0, bytes.find("+X")), "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 ");
    // Flat pixels: the size line is followed by exactly four bytes per pixel.
    EXPECT_EQ(bytes.size() - (bytes.find("+X 20\n") + 6), 20u * 3 * 4);
    hdri back;
    back.load(path("image.hdr"));
    ASSERT_EQ(back.rect(), wxRect(0, 0, 20, 3));
    for (int i = 0; i < image.pixel_count(); ++i) ASSERT_EQ(back.data()[i], through_rgbe(image.data()[i])) << i;
}

TEST_F(hdri_test, a_refused_radiance_header_leaves_the_image)
{
    write_hdri_file(path("crlf.hdr"), "#?RGBE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 1 +X 1\r\n\x80\x80\x80\x81");
    hdri image(2, 2, color_t<float>::white());
    EXPECT_THROW_MESSAGE(image.load(path("crlf.hdr")), std::runtime_error, "failed to read radiance HDR file header");
    EXPECT_EQ(image.rect(), wxRect(0, 0, 2, 2));
    EXPECT_EQ(image.at(1, 1), color_t<float>::white());
}

struct size_line_case {
    const char* name;
    const char* size_line;
    // The reason after the file's name for a size beyond the limit; none for a side
    // below 1.
    const char* too_large;
};

void PrintTo(const size_line_case& c, std::ostream* os) { *os << c.name; }

class hdri_size_line_test : public hdri_test, public ::testing::WithParamInterface<size_line_case> {};

TEST_P(hdri_size_line_test, is_refused_before_anything_is_allocated)
{
    write_hdri_file(path("size.hdr"), std::string("#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n") + GetParam().size_line + "\n");
    hdri image(2, 2, color_t<float>::white());
    const std::string refusal = GetParam().too_large
                                    ? "failed to open '" + path("size.hdr") + "': it is too large (" +
                                          GetParam().too_large +
                                          " pixels; the limit is 10000 on each side and 33554432 in all)"
                                    : std::string("radiance HDR image size out of range");
    EXPECT_THROW_MESSAGE(image.load(path("size.hdr")), std::runtime_error, refusal);
    EXPECT_EQ(image.at(1, 1), color_t<float>::white());
}

INSTANTIATE_TEST_SUITE_P(lines, hdri_size_line_test,
                         ::testing::Values(size_line_case{"too_wide", "-Y 1 +X 10001", "10001 x 1"},
                                           size_line_case{"too_tall", "-Y 10001 +X 1", "1 x 10001"},
                                           size_line_case{"too_many_pixels", "-Y 5793 +X 5793", "5793 x 5793"},
                                           size_line_case{"beyond_int", "-Y 99999999999 +X 99999999999",
                                                          "2147483647 x 2147483647"},
                                           size_line_case{"product_beyond_int", "-Y 65536 +X 65536",
                                                          "65536 x 65536"},
                                           size_line_case{"zero", "-Y 0 +X 5", nullptr},
                                           size_line_case{"negative", "-Y 5 +X -3", nullptr}),
                         [](const ::testing::TestParamInfo<size_line_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(hdri_test, the_largest_radiance_size_line_is_accepted)
{
    // Flat pixels of a 10000 x 1 image, all (1, 1, 1).
    std::string bytes = "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 10000\n";
    for (int i = 0; i < max_image_dimension; ++i) bytes += "\x80\x80\x80\x81";
    write_hdri_file(path("wide.hdr"), bytes);
    hdri image;
    image.load(path("wide.hdr"));
    EXPECT_EQ(image.width(), max_image_dimension);
    EXPECT_EQ(image.at(max_image_dimension - 1, 0), color_t<float>::white());
}

TEST_F(hdri_test, a_radiance_pixel_error_keeps_the_new_size_and_what_was_read)
{
    write_hdri_file(path("short.hdr"), "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n\x80\x80\x80\x81");
    hdri image(1, 1);
    EXPECT_THROW_MESSAGE(image.load(path("short.hdr")), std::runtime_error,
                         "failed to read pixels from radiance HDR file");
    EXPECT_EQ(image.rect(), wxRect(0, 0, 3, 2));
    EXPECT_EQ(image.at(0, 0), color_t<float>::white());
}

TEST_F(hdri_test, missing_and_unreadable_files_say_so)
{
    hdri image(1, 1, color_t<float>::white());
    EXPECT_THROW_MESSAGE(image.load(path("missing.hdr")), std::runtime_error,
                         "failed to open '" + path("missing.hdr") + "'");
    EXPECT_THROW_MESSAGE(image.load(path("missing.png")), std::runtime_error,
                         "failed to open '" + path("missing.png") + "': No such file or directory");
    write_hdri_file(path("text.png"), "not a picture");
    EXPECT_THROW_MESSAGE(image.load(path("text.png")), std::runtime_error,
                         "failed to open '" + path("text.png") + "': it is no picture of a format the program reads");
    EXPECT_EQ(image.at(0, 0), color_t<float>::white());
}

// The pictures an image-based background reads: PNM grey and pixel maps of any
// maxval, 16-bit ones too, scale to the same colours; a maxval of 0 is refused with
// its reason rather than ending the process.
TEST_F(hdri_test, pnm_pictures_of_any_maxval_read_as_their_fractions_of_white)
{
    // 2 x 1 pixels: half grey and white, two bytes a sample.
    write_hdri_file(path("grey16.pgm"), std::string("P5 2 1 65535\n\x80\x00\xff\xff", 17));
    write_hdri_file(path("colour16.ppm"), "P3 1 1 65535\n16384 32768 65535\n");
    write_hdri_file(path("grey15.pgm"), "P2 1 1 15\n5\n");
    hdri image;
    image.load(path("grey16.pgm"));
    EXPECT_EQ(image.at(0, 0), color_t<float>(128 / 255.0f, 128 / 255.0f, 128 / 255.0f));
    EXPECT_EQ(image.at(1, 0), color_t<float>::white());
    image.load(path("colour16.ppm"));
    EXPECT_EQ(image.at(0, 0), color_t<float>(64 / 255.0f, 128 / 255.0f, 1.0f));
    image.load(path("grey15.pgm"));
    EXPECT_EQ(image.at(0, 0), color_t<float>(85 / 255.0f, 85 / 255.0f, 85 / 255.0f));

    const std::string reason = "the picture has the maxval 0 (a PNM maxval is 1 to 65535)";
    const std::pair<const char*, std::string> refused[] = {
        {"p2.pgm", "P2 1 1 0\n0\n"},
        {"p3.ppm", "P3 1 1 0\n0 0 0\n"},
        {"p5.pgm", std::string("P5 1 1 0\n\0", 10)},
        {"p6.ppm", std::string("P6 1 1 0\n\0\0\0", 12)},
    };
    for (const auto& [name, bytes] : refused) {
        write_hdri_file(path(name), bytes);
        EXPECT_THROW_MESSAGE(image.load(path(name)), std::runtime_error,
                             "failed to open '" + path(name) + "': " + reason);
    }
    EXPECT_EQ(image.at(0, 0), color_t<float>(85 / 255.0f, 85 / 255.0f, 85 / 255.0f));
}

TEST_F(hdri_test, an_empty_or_unwritable_save_fails_without_a_file)
{
    EXPECT_THROW_MESSAGE(hdri().save(path("empty.hdr")), std::runtime_error, "no pixel exists");
    EXPECT_THROW_MESSAGE(hdri().save(path("empty.png")), std::runtime_error,
                         "failed to save '" + path("empty.png") + "': the picture has no pixels");
    // Wider than an icon may be.
    const hdri image(300, 2);
    EXPECT_THROW_MESSAGE(image.save(path("no/folder.hdr")), std::runtime_error,
                         "failed to open '" + path("no/folder.hdr") + "': cannot create a temporary file for \"" +
                             path("no/folder.hdr") + "\": No such file or directory");
    // Each failure names its reason, quoting the extension as an excerpt; a writer's
    // failure, its own complaint.
    const std::string long_extension(200, 'x');
    const struct {
        std::string name;
        std::string reason;
    } refused[] = {
        {"unknown.format", "no picture format has the extension \"format\""},
        {"unknown." + long_extension, "no picture format has the extension \"" + long_extension.substr(0, 40) + "...\""},
        {"no_extension", "the name has no extension to choose a picture format by"},
        {"animation.ani", "the toolkit has no writer for Windows animated cursor files"},
        {"amiga.iff", "the toolkit has no writer for IFF files"},
        {"wide.ico", "ICO: Image too wide for an icon."},
    };
    for (const auto& r : refused)
        EXPECT_THROW_MESSAGE(image.save(path(r.name)), std::runtime_error,
                             "failed to save '" + path(r.name) + "': " + r.reason);
    EXPECT_THROW_MESSAGE(image.save(path("no/folder.png")), std::runtime_error,
                         "failed to save '" + path("no/folder.png") + "': cannot create a temporary file for \"" +
                             path("no/folder.png") + "\": No such file or directory");
    EXPECT_EQ(regular_files(), 0);
}

TEST_F(hdri_test, a_save_that_cannot_replace_its_target_keeps_it_and_leaves_no_temporary_file)
{
    // A folder in the target's place: everything is written, then the rename fails.
    for (const std::string name : {"taken.hdr", "taken.exr", "taken.png"}) {
        std::filesystem::create_directories(path(name) + "/inside");
        EXPECT_THROW(hdri(2, 2).save(path(name)), std::runtime_error) << name;
        EXPECT_TRUE(std::filesystem::is_directory(path(name) + "/inside")) << name;
    }
    EXPECT_EQ(regular_files(), 0);
}

TEST_F(hdri_test, a_save_replaces_an_existing_file_completely)
{
    gradient(40, 30).save(path("image.hdr"));
    const hdri small(2, 1, color_t<float>(0.5f, 0.5f, 0.5f));
    small.save(path("image.hdr"));
    hdri back;
    back.load(path("image.hdr"));
    EXPECT_EQ(back.rect(), wxRect(0, 0, 2, 1));
    EXPECT_EQ(regular_files(), 1);
}

// One step of the 8-bit mantissa of the brightest channel, plus 16-bit rounding.
void expect_rgbe_near(const color_t<float>& got, const color_t<float>& written)
{
    const color_t<float> expected = through_rgbe(written);
    const float step = std::max(expected.r, std::max(expected.g, expected.b)) / 128.0f + 1e-4f;
    EXPECT_NEAR(got.r, expected.r, step);
    EXPECT_NEAR(got.g, expected.g, step);
    EXPECT_NEAR(got.b, expected.b, step);
}

TEST(hdri_fixture_test, a_run_length_file_of_image_magick_is_read)
{
    // ImageMagick's copy of gradient(16, 2) written here: extra header lines
    // (GAMMA, PRIMARIES, a second "#?" line) and run-length scanlines.
    hdri image;
    image.load(std::string(PELARN_TEST_DATA_DIR) + "/rendering/imagemagick_rle.hdr");
    const hdri written = gradient(16, 2);
    ASSERT_EQ(image.rect(), written.rect());
    for (int i = 0; i < image.pixel_count(); ++i) {
        SCOPED_TRACE(i);
        expect_rgbe_near(image.data()[i], written.data()[i]);
    }
}

TEST_F(hdri_test, image_magick_reads_written_radiance_files_and_its_own_are_read_here)
{
    if (!image_magick_reads_hdr()) GTEST_SKIP() << "ImageMagick (Debian package imagemagick) is not installed";
    const hdri image = gradient(24, 5);
    image.save(path("ours.hdr"));
    // ImageMagick decodes ours and writes its own file, run-length encoded.
    ASSERT_EQ(std::system(("convert '" + path("ours.hdr") + "' '" + path("theirs.hdr") + "'").c_str()), 0);
    const std::string theirs = read_file(path("theirs.hdr"));
    const auto pixels = theirs.find("+X 24\n");
    ASSERT_NE(pixels, std::string::npos) << theirs.substr(0, 200);
    EXPECT_EQ(theirs.substr(pixels + 6, 4), std::string("\x02\x02\x00\x18", 4));
    hdri back;
    back.load(path("theirs.hdr"));
    ASSERT_EQ(back.rect(), image.rect());
    for (int i = 0; i < image.pixel_count(); ++i) {
        SCOPED_TRACE(i);
        expect_rgbe_near(back.data()[i], image.data()[i]);
    }
}

TEST_F(hdri_test, image_magick_reads_run_length_scanlines_written_here)
{
    if (!image_magick_reads_hdr()) GTEST_SKIP() << "ImageMagick (Debian package imagemagick) is not installed";
    const hdri image = gradient(16, 4);
    {
        std::FILE* f = std::fopen(path("rle.hdr").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(rgbe_write_header(f, 16, 4, nullptr), 0);
        EXPECT_EQ(rgbe_write_pixels_rle(f, reinterpret_cast<const float*>(image.data()), 16, 4), 0);
        std::fclose(f);
    }
    // A text dump of ImageMagick's reading: "x,y: (r,g,b) ..." in 16-bit values.
    std::FILE* pipe = popen(("convert '" + path("rle.hdr") + "' -depth 16 txt:-").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    int checked = 0;
    while (std::fgets(line, sizeof(line), pipe)) {
        int x = 0;
        int y = 0;
        double r = 0;
        double g = 0;
        double b = 0;
        if (std::sscanf(line, "%d,%d: (%lf,%lf,%lf", &x, &y, &r, &g, &b) != 5) continue;
        const color_t<float> expected = through_rgbe(image.at(x, y));
        EXPECT_NEAR(r / 65535.0, expected.r, 1e-4) << line;
        EXPECT_NEAR(g / 65535.0, expected.g, 1e-4) << line;
        EXPECT_NEAR(b / 65535.0, expected.b, 1e-4) << line;
        ++checked;
    }
    pclose(pipe);
    EXPECT_EQ(checked, 16 * 4);
}

} // namespace
} // namespace pelarn::test
