// Pictures are decoded in decoder processes: a decoder that crashes, aborts, ends or
// hangs costs one picture, refused with what became of the decoder, and a fresh
// decoder reads the next; a decoder takes no more memory than the program's budget
// allows; and pictures the toolkit decodes read with the toolkit's own pixels,
// however unusual their structure.
#include "materials/picture_decoder.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "materials/image_handlers.h"
#include "materials/materials_test.h"
#include "support/picture_headers.h"

namespace pelarn::test {
namespace {

const picture_size_limit small_limit{4096, 1 << 22, 8};

class picture_decoder_test : public materials_test {
protected:
    void TearDown() override
    {
        set_picture_decoder_settings(picture_decoder_settings());
        materials_test::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A 3 x 2 picture of distinct pixels as the toolkit writes it.
    static std::string small_png()
    {
        ensure_image_handlers();
        wxImage picture(3, 2);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y) picture.SetRGB(x, y, 80 * x, 200 * y, 40);
        wxMemoryOutputStream out;
        EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
        std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
        out.CopyTo(&bytes[0], bytes.size());
        return bytes;
    }

    // A good picture reads, in full, after whatever went before.
    void expect_good_picture_reads()
    {
        const wxImage read = read_picture_file(write("good.png", small_png()), small_limit, "failed");
        ASSERT_EQ(read.GetSize(), wxSize(3, 2));
        EXPECT_EQ(read.GetRed(2, 1), 160);
        EXPECT_EQ(read.GetGreen(2, 1), 200);
    }
};

struct decoder_fault {
    const char* word;
    const char* reason;
};

void PrintTo(const decoder_fault& c, std::ostream* os) { *os << c.word; }

class decoder_fault_test : public picture_decoder_test, public ::testing::WithParamInterface<decoder_fault> {};

TEST_P(decoder_fault_test, refuses_that_picture_and_a_fresh_decoder_reads_the_next)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    faulty.time_limit = 0.5;
    set_picture_decoder_settings(faulty);
    const std::size_t started = picture_decoders_started();
    expect_good_picture_reads();
    const std::string path =
        write("faulty.png", small_png() + std::string("pelarn-test-decoder:") + GetParam().word);
    EXPECT_THROW_MESSAGE(read_picture_file(path, small_limit, "failed"), std::runtime_error,
                         std::string("failed: ") + GetParam().reason);
    expect_good_picture_reads();
    expect_good_picture_reads();
    // One decoder served the first picture and failed on the second; one more
    // serves every picture after it.
    EXPECT_EQ(picture_decoders_started(), started + 2);
}

INSTANTIATE_TEST_SUITE_P(
    faults, decoder_fault_test,
    ::testing::Values(decoder_fault{"segv", "the picture decoder ended with signal 11 (Segmentation fault) reading it"},
                      decoder_fault{"abort", "the picture decoder ended with signal 6 (Aborted) reading it"},
                      decoder_fault{"exit", "the picture decoder ended with exit code 7 reading it"},
                      decoder_fault{"sleep", "the picture decoder took longer than 0.5 seconds reading it"}),
    [](const ::testing::TestParamInfo<decoder_fault>& info) { return std::string(info.param.word); });

// A decoder that refused a damaged picture is ended, with whatever the toolkit's
// decoder leaked or left half filled reading it: the next picture has a fresh one.
TEST_F(picture_decoder_test, a_decoder_that_refused_a_damaged_picture_serves_no_other)
{
    expect_good_picture_reads();
    const std::size_t started = picture_decoders_started();
    std::string damaged = small_png();
    const std::size_t data = damaged.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    damaged[data + 5] = static_cast<char>(damaged[data + 5] ^ 0x5a);
    const std::string path = write("damaged.png", damaged);
    EXPECT_THROW(read_picture_file(path, small_limit, "failed"), std::runtime_error);
    // The decoder that read the good picture read the damaged one.
    EXPECT_EQ(picture_decoders_started(), started);
    expect_good_picture_reads();
    expect_good_picture_reads();
    EXPECT_EQ(picture_decoders_started(), started + 1);
}

// IFF pictures that crash the toolkit's own decoder: 24 planes (true colour) and
// hold-and-modify in 8 planes, each without the colour map the decoder reads anyway.
TEST_F(picture_decoder_test, an_iff_picture_that_crashes_the_toolkits_decoder_is_refused_and_the_program_goes_on)
{
    for (const std::string& bytes : {ilbm_file(8, 4, 24, ""), ilbm_file(8, 4, 8, "", 0x800)}) {
        const std::string path = write("crash.iff", bytes);
        EXPECT_THROW_MESSAGE(read_picture_file(path, small_limit, "failed"), std::runtime_error,
                             "failed: the picture decoder ended with signal 11 (Segmentation fault) reading it");
        expect_good_picture_reads();
    }
}

// A decoder may take what the picture's pixels need and room for its work, no more:
// one that takes 512 MB for a picture of 3 x 2 pixels fails, and only it.
TEST_F(picture_decoder_test, a_decoder_is_held_to_the_memory_its_picture_is_allowed)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    const std::string path = write("hog.png", small_png() + "pelarn-test-decoder:hog");
    EXPECT_THROW_MESSAGE(read_picture_file(path, small_limit, "failed"), std::runtime_error,
                         "failed: the picture decoder ran out of memory reading it");
    expect_good_picture_reads();
}

TEST_F(picture_decoder_test, threads_decode_at_once_each_its_own_pictures)
{
    const std::string path = write("shared.png", small_png());
    std::vector<std::thread> threads;
    std::vector<int> read(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&read, &path, t] {
            for (int i = 0; i < 10; ++i)
                read[t] += read_picture_file(path, small_limit, "failed").GetRed(2, 1) == 160 ? 1 : 0;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(read, std::vector<int>(4, 10));
}

// Valid pictures that structure checks of the past refused, each read as the toolkit
// alone reads it, pixel for pixel.
struct valid_picture {
    const char* name;
    std::function<std::string()> bytes;
};

void PrintTo(const valid_picture& c, std::ostream* os) { *os << c.name; }

class valid_picture_test : public picture_decoder_test, public ::testing::WithParamInterface<valid_picture> {};

TEST_P(valid_picture_test, reads_with_the_pixels_the_toolkit_alone_decodes)
{
    const std::string bytes = GetParam().bytes();
    ensure_image_handlers();
    wxImage alone;
    {
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        ASSERT_TRUE(alone.LoadFile(stream, wxBITMAP_TYPE_ANY));
    }
    const wxImage read = read_picture_file(write(GetParam().name, bytes), small_limit, "failed");
    ASSERT_EQ(read.GetSize(), alone.GetSize());
    const std::size_t pixels = static_cast<std::size_t>(alone.GetWidth()) * alone.GetHeight();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), pixels * 3),
              std::string(reinterpret_cast<const char*>(alone.GetData()), pixels * 3));
    ASSERT_EQ(read.HasAlpha(), alone.HasAlpha());
    if (alone.HasAlpha())
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetAlpha()), pixels),
                  std::string(reinterpret_cast<const char*>(alone.GetAlpha()), pixels));
    ASSERT_EQ(read.HasMask(), alone.HasMask());
    if (alone.HasMask()) {
        EXPECT_EQ(read.GetMaskRed(), alone.GetMaskRed());
        EXPECT_EQ(read.GetMaskGreen(), alone.GetMaskGreen());
        EXPECT_EQ(read.GetMaskBlue(), alone.GetMaskBlue());
    }
}

// A picture of many colours, as the toolkit's XPM writer writes it: with this many
// colours its pixel keys hold '*' and '/'.
std::string many_colour_xpm()
{
    ensure_image_handlers();
    wxImage picture(100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) picture.SetRGB(x, y, x * 2, y * 5, (x * y) % 251);
    wxMemoryOutputStream out;
    EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_XPM));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    EXPECT_NE(bytes.find("*/"), std::string::npos);
    return bytes;
}

// A 2 x 2 bitmap of 24 bits a pixel with an info header of `header_size` bytes.
std::string bitmap_with_header(std::uint32_t header_size)
{
    std::string header = le32(header_size) + le32(2) + le32(2) + le16(1) + le16(24) + le32(0) + le32(16);
    header += std::string(header_size - header.size(), '\0');
    const std::string pixels = picture_bytes({255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 9, 9, 9, 0});
    return "BM" + le32(static_cast<std::uint32_t>(14 + header.size() + pixels.size())) + le32(0) +
           le32(static_cast<std::uint32_t>(14 + header.size())) + header + pixels;
}

// A run-length coded bitmap of 8 bits a pixel, 4 x 2, whose rows end but whose
// picture has no end-of-bitmap escape.
std::string unended_rle8_bitmap()
{
    const std::string palette = picture_bytes({0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0});
    const std::string pixels = picture_bytes({4, 1, 0, 0, 2, 2, 2, 0, 0, 0});
    const std::string header = le32(40) + le32(4) + le32(2) + le16(1) + le16(8) + le32(1) +
                               le32(static_cast<std::uint32_t>(pixels.size())) + le32(0) + le32(0) + le32(3) + le32(0);
    return "BM" + le32(static_cast<std::uint32_t>(14 + 40 + palette.size() + pixels.size())) + le32(0) +
           le32(static_cast<std::uint32_t>(14 + 40 + palette.size())) + header + palette + pixels;
}

std::string colour_map(int entries)
{
    std::string map;
    for (int i = 0; i < entries; ++i) map += picture_bytes({i * 7 % 256, i * 13 % 256, i * 29 % 256});
    return map;
}

INSTANTIATE_TEST_SUITE_P(
    formats, valid_picture_test,
    ::testing::Values(
        valid_picture{"star_and_slash_keys.xpm",
                      [] {
                          return std::string("/* XPM */\nstatic const char *p[] = {\n\"2 2 2 1\",\n"
                                             "\"* c #FF0000\",\n\"/ c #0000FF\",\n\"*/\",\n\"/*\"\n};\n");
                      }},
        valid_picture{"written_by_the_toolkit.xpm", many_colour_xpm},
        valid_picture{"extensions_on_the_last_row.xpm",
                      [] {
                          return std::string("/* XPM */\nstatic char *p[] = {\n\"2 1 1 1 XPMEXT\",\n"
                                             "\"a c #FF0000\",\n\"aa\", \"XPMEXT ext\", \"XPMENDEXT\"\n};\n");
                      }},
        valid_picture{"extra_half_brite.iff", [] { return ilbm_file(8, 4, 6, colour_map(32), 0x80); }},
        valid_picture{"ham6.iff", [] { return ilbm_file(8, 4, 6, colour_map(16), 0x800); }},
        valid_picture{"ham8.iff", [] { return ilbm_file(8, 4, 8, colour_map(64), 0x800); }},
        valid_picture{"short_map.iff", [] { return ilbm_file(8, 4, 4, colour_map(8)); }},
        valid_picture{"os2_header.bmp", [] { return bitmap_with_header(64); }},
        valid_picture{"unended_rle8.bmp", unended_rle8_bitmap},
        valid_picture{"long_comments.ppm",
                      [] { return "P6\n#" + std::string(70000, 'c') + "\n2 1\n255\n" + picture_bytes({1, 2, 3, 4, 5, 6}); }}),
    [](const ::testing::TestParamInfo<valid_picture>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace
} // namespace pelarn::test
