// PNM grey and pixel maps as texture images: every maxval from 1 to 65535 gives the
// same fractions of white, in the plain and the raw forms; a malformed picture is
// left out with a warning that names its file and its fault, and never ends the
// process.
#include "materials/pnm_image_handler.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>

#include "materials/materials_test.h"
#include "materials/texture_image.h"
#include "util/warnings.h"

namespace pelarn::test {
namespace {

void write_picture_bytes(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// One sample as its form writes it: decimal text, or one or two bytes (the more
// significant first) when the maxval is above 255.
std::string sample_text(bool plain, unsigned maxval, unsigned value)
{
    if (plain) return std::to_string(value) + " ";
    if (maxval > 255) return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
    return std::string(1, static_cast<char>(value));
}

// A 2 x 2 picture whose pixels all have the colour (r, g, b); grey maps take r.
std::string uniform_pnm(char format, unsigned maxval, unsigned r, unsigned g, unsigned b)
{
    const bool plain = format == '2' || format == '3';
    const bool colour = format == '3' || format == '6';
    std::string text = std::string("P") + format + "\n# a comment\n2 2\n" + std::to_string(maxval) + "\n";
    for (int pixel = 0; pixel < 4; ++pixel) {
        text += sample_text(plain, maxval, r);
        if (colour) text += sample_text(plain, maxval, g) + sample_text(plain, maxval, b);
    }
    return text;
}

struct readable_case {
    const char* label;
    std::string bytes;
    // The colour every pixel should have, as fractions of white.
    float r, g, b;
};

void PrintTo(const readable_case& c, std::ostream* os) { *os << c.label; }

class pnm_test : public materials_test {
protected:
    void TearDown() override
    {
        set_warning_receiver({});
        materials_test::TearDown();
    }

    std::string write_picture(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        write_picture_bytes(path, bytes);
        return path;
    }
};

class pnm_texture_test : public pnm_test, public ::testing::WithParamInterface<readable_case> {};

TEST_P(pnm_texture_test, reads_as_the_fractions_of_white_it_holds)
{
    const std::string path = write_picture("picture.pnm", GetParam().bytes);
    texture_image t;
    t.load(path);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.width(), 2);
    ASSERT_EQ(t.height(), 2);
    // Every pixel: the mean of the picture is the colour of each.
    for (const uv at : {uv(0.1f, 0.1f), uv(0.9f, 0.1f), uv(0.1f, 0.9f), uv(0.9f, 0.9f)}) {
        const color_t<float> c = t.color_at_uv(at);
        // Scaled to a byte with rounding: within half a step of 1/255 (and a float's
        // rounding), where truncating would miss by up to a whole step.
        const float half_step = 0.5f / 255.0f + 1e-6f;
        EXPECT_NEAR(c.r, GetParam().r, half_step);
        EXPECT_NEAR(c.g, GetParam().g, half_step);
        EXPECT_NEAR(c.b, GetParam().b, half_step);
    }
}

INSTANTIATE_TEST_SUITE_P(
    maxvals_and_forms, pnm_texture_test,
    ::testing::Values(
        readable_case{"plain_grey_maxval_1", uniform_pnm('2', 1, 1, 0, 0), 1.0f, 1.0f, 1.0f},
        readable_case{"plain_grey_maxval_15", uniform_pnm('2', 15, 5, 0, 0), 1 / 3.0f, 1 / 3.0f, 1 / 3.0f},
        readable_case{"plain_grey_16_bit", uniform_pnm('2', 1000, 500, 0, 0), 0.5f, 0.5f, 0.5f},
        readable_case{"plain_colour_maxval_255", uniform_pnm('3', 255, 255, 128, 0), 1.0f, 128 / 255.0f, 0.0f},
        readable_case{"plain_colour_16_bit", uniform_pnm('3', 65535, 65535, 32768, 16384), 1.0f, 0.5f, 0.25f},
        readable_case{"raw_grey_maxval_1", uniform_pnm('5', 1, 1, 0, 0), 1.0f, 1.0f, 1.0f},
        readable_case{"raw_grey_maxval_100", uniform_pnm('5', 100, 50, 0, 0), 0.5f, 0.5f, 0.5f},
        readable_case{"raw_grey_maxval_255", uniform_pnm('5', 255, 128, 0, 0), 128 / 255.0f, 128 / 255.0f,
                      128 / 255.0f},
        readable_case{"raw_grey_16_bit", uniform_pnm('5', 65535, 32768, 0, 0), 0.5f, 0.5f, 0.5f},
        readable_case{"raw_grey_maxval_256", uniform_pnm('5', 256, 64, 0, 0), 0.25f, 0.25f, 0.25f},
        readable_case{"raw_colour_maxval_255", uniform_pnm('6', 255, 0, 255, 51), 0.0f, 1.0f, 0.2f},
        readable_case{"raw_colour_maxval_7", uniform_pnm('6', 7, 7, 0, 0), 1.0f, 0.0f, 0.0f},
        readable_case{"raw_colour_16_bit", uniform_pnm('6', 65535, 16384, 65535, 32768), 0.25f, 1.0f, 0.5f}),
    [](const ::testing::TestParamInfo<readable_case>& info) { return std::string(info.param.label); });

struct refused_case {
    const char* label;
    std::string bytes;
    // What the warning and the load's error say after the file's name.
    std::string reason;
};

void PrintTo(const refused_case& c, std::ostream* os) { *os << c.label; }

TEST_F(pnm_test, each_fault_is_left_out_with_a_warning_naming_the_file)
{
    const std::string maxval_0 = "the picture has the maxval 0 (a PNM maxval is 1 to 65535)";
    const refused_case cases[] = {
        {"plain_grey_maxval_0", "P2\n2 2\n0\n0 0 0 0\n", maxval_0},
        {"plain_colour_maxval_0", "P3 1 1 0 0 0 0\n", maxval_0},
        {"raw_grey_maxval_0", std::string("P5 2 2 0\n") + std::string(4, '\0'), maxval_0},
        {"raw_colour_maxval_0", std::string("P6 1 1 0\n") + std::string(3, '\0'), maxval_0},
        {"maxval_above_65535", "P2 1 1 65536\n1\n", "the picture has the maxval 65536 (a PNM maxval is 1 to 65535)"},
        {"no_pixels", "P5 0 4 255\n", "the picture has no pixels (0 x 4 in its PNM header)"},
        {"no_maxval", "P6 1 1 x\n", "the picture has no maxval in its PNM header"},
        {"sample_above_maxval", "P2 1 1 10\n11\n", "a sample of the picture (11) is larger than its maxval 10"},
        {"cut_short", std::string("P6 2 2 65535\n") + std::string(5, '\x7f'),
         "the picture's pixels end before its last one (2 x 2 pixels in 18 bytes)"},
        {"text_in_the_samples", "P3 1 1 255\n1 2 z\n", "the picture holds \"z\" where a sample should stand"},
        {"byte_in_the_samples", "P3 1 1 255\n1 \xB2 3\n", "the picture holds the byte 0xB2 where a sample should stand"},
    };
    std::vector<std::string> warnings;
    set_warning_receiver([&warnings](const std::string& text) { warnings.push_back(text); });
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = write_picture(std::string(c.label) + ".ppm", c.bytes);
        warnings.clear();
        // As a document or the MQO reader makes it: the picture is left out.
        const texture_image made(path);
        EXPECT_FALSE(made.ok());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(path), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        // A load asked for by a user or a script fails with the same reason.
        texture_image t;
        try {
            t.load(path);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            const std::string text = message_of(e);
            EXPECT_NE(text.find(path), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
        EXPECT_FALSE(t.ok());
    }
}

// The window program registers every handler of the toolkit at start-up; the
// program's reader still takes PNM files, through any wxImage load.
TEST(pnm_image_handler, replaces_the_toolkits_reader_once_installed)
{
    wxInitAllImageHandlers();
    ensure_image_handlers();
    EXPECT_NE(dynamic_cast<pnm_image_handler*>(wxImage::FindHandler(wxBITMAP_TYPE_PNM)), nullptr);
    ensure_image_handlers();
    int pnm_handlers = 0;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
        pnm_handlers += static_cast<wxImageHandler*>(node->GetData())->GetType() == wxBITMAP_TYPE_PNM ? 1 : 0;
    EXPECT_EQ(pnm_handlers, 1);
    const std::string folder = make_temp_dir("pelarn_pnm_");
    const std::string path = folder + "/grey16.pgm";
    write_picture_bytes(path, uniform_pnm('5', 65535, 32768, 0, 0));
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY));
    EXPECT_EQ(picture.GetRed(1, 1), 128);
    write_picture_bytes(path, "P5 2 2 0\n\1\1\1\1");
    {
        wxLogNull quiet;
        EXPECT_FALSE(picture.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY));
    }
    std::remove(path.c_str());
    std::remove(folder.c_str());
}

} // namespace
} // namespace pelarn::test
