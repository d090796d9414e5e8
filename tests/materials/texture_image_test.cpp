/*
 * Checks a texture that takes its colours from a picture file, from opening the file to bilinear
 * lookups, gradients, thumbnails, the OpenGL texture and the saved document. A load turns the file
 * into pixels with power-of-two sides, stored bottom row first, which the lookups by uv then read.
 * Textures naming the same unchanged file share one decoded picture, while a failed load or reload
 * leaves the old one in place. The OpenGL functions are installed in one shared object, so the
 * fixture removes them after each test. Files that a test changes are written to its own folder,
 * never over the fixtures.
 */
#include "materials/texture_image.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "materials/empty_thumbnail.h"
#include "materials/materials_test.h"
#include "materials/shared_texture_hooks.h"
#include "support/picture_headers.h"
#include "util/memory_budget.h"
#include "util/string_functions.h"

namespace pelarn::test {
namespace {

// The fixture rgb_4x2.png, as rows of the picture from the top:
//   (0,0,0)     (40,80,120) (80,160,240) (120,240,0)
//   (255,0,0)   (0,255,0)   (0,0,255)    (255,255,255)
// Stored upside down, so pixel row 0 is the bottom row and v grows upward.
const std::string image_rgb_fixture = fixture_path("rgb_4x2.png");

color_t<float> bytes(float r, float g, float b)
{
    return color_t<float>(r / 255.0f, g / 255.0f, b / 255.0f);
}

void expect_color(const color_t<float>& actual, const color_t<float>& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
}

// The temporary stream closes at the end of the statement, so the file is complete when the
// function returns. An existing file is emptied and written in place, and so stays the same file
// on disk.
void write_bytes(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

void write_png(const std::string& path, int w, int h)
{
    // A new wxImage of a given size is cleared to black, so the file is a black picture; the
    // reload tests rely on that to tell it from the fixture.
    wxImage image(w, h);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
}

// A 2 x 2 picture of one colour as binary PPM: the same bytes but three, whatever
// the colour.
void write_ppm(const std::string& path, unsigned char r, unsigned char g, unsigned char b)
{
    std::string content = "P6\n2 2\n255\n";
    // Four pixels of three bytes follow the 11 bytes of the header, so each file has 23 bytes. The
    // casts are needed because braces do not allow narrowing to char.
    for (int i = 0; i < 4; ++i) content += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    write_bytes(path, content);
}

// The bytes of a small baseline JPEG, as the toolkit writes it.
std::string encoded_jpeg()
{
    wxImage image(8, 8);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

class texture_image_test : public materials_test {
protected:
    void TearDown() override
    {
        // The installed functions capture local variables of the test body, which are gone by now.
        // They are removed before the base class cleans up, so that nothing released there can
        // call them.
        shared_texture_hooks::instance().uninstall();
        materials_test::TearDown();
    }
};

// A texture of 8192 x 8192 pixels, the size texture sets ship in, loads where the
// memory budget holds it (a gigabyte for its pixels, its flipped copy and the
// rescaling): its pixels are bounded by the budget, not by a fixed count. The
// renderer looks it up by uv as below.
TEST_F(texture_image_test, a_picture_of_8192_by_8192_pixels_loads_where_the_memory_allows)
{
    constexpr int side = 8192;
    // The need is 8192 * 8192 * 16 = 2^30 bytes, and half as much again is asked for as a margin.
    // The 64-bit type matters: the product with 3 no longer fits into an int. A machine with less
    // memory skips the test instead of failing it.
    if (available_memory() < (std::uint64_t(side) * side * 16) * 3 / 2)
        GTEST_SKIP() << "less memory available than a texture of 8192 x 8192 pixels takes";
    // Quadrants of four colours, written fast (the pixels compress to nothing).
    wxImage picture(side, side);
    unsigned char* p = picture.GetData();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x, p += 3) {
            // Red tells left from right and green top from bottom, so a mirrored or flipped
            // picture would fail one of the four lookups.
            p[0] = x < side / 2 ? 200 : 10;
            p[1] = y < side / 2 ? 150 : 20;
            p[2] = 60;
        }
    picture.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 1);
    const std::string path = folder + "/8k.png";
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    // Frees the 192 MiB of the source picture before the texture needs memory for its own.
    picture.Destroy();
    texture_image t;
    t.load(path);
    ASSERT_TRUE(t.ok()) << t.load_error();
    // 8192 is a power of two already, so the picture keeps its size.
    EXPECT_EQ(t.width(), side);
    EXPECT_EQ(t.height(), side);
    // v grows upward: the picture's top rows are at v near 1.
    expect_color(t.color_at_uv(uv(0.25f, 0.75f)), bytes(200, 150, 60));
    expect_color(t.color_at_uv(uv(0.75f, 0.75f)), bytes(10, 150, 60));
    expect_color(t.color_at_uv(uv(0.25f, 0.25f)), bytes(200, 20, 60));
    expect_color(t.color_at_uv(uv(0.75f, 0.25f)), bytes(10, 20, 60));
}

struct lookup_case {
    const char* name;
    uv coord;
    color_t<float> expected;
};

void PrintTo(const lookup_case& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the fixture with the parameter interface, so that each case runs as a test of its own with
// the fixture's setup and cleanup.
class texture_image_lookup : public texture_image_test, public ::testing::WithParamInterface<lookup_case> {};

TEST_P(texture_image_lookup, filters_bilinearly_with_wrapping)
{
    texture_image t(image_rgb_fixture);
    ASSERT_TRUE(t.ok());
    expect_color(t.color_at_uv(GetParam().coord), GetParam().expected);
}

// The fraction of a NaN is a NaN again, and converting that to a pixel index is undefined, so the
// lookup has to catch it beforehand.
const float nan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    cases, texture_image_lookup,
    ::testing::Values(
        lookup_case{"origin_is_the_bottom_left_pixel", uv(0.0f, 0.0f), bytes(255, 0, 0)},
        lookup_case{"centre_of_four_pixels_averages_them", uv(0.125f, 0.25f), bytes(73.75f, 83.75f, 30)},
        lookup_case{"coordinates_wrap_by_their_fraction", uv(1.125f, -0.75f), bytes(73.75f, 83.75f, 30)},
        lookup_case{"halfway_along_the_bottom_row", uv(0.375f, 0.0f), bytes(0, 127.5f, 127.5f)},
        lookup_case{"top_row_halfway_between_its_last_two", uv(0.625f, 0.5f), bytes(100, 200, 120)},
        lookup_case{"last_column_does_not_blend_with_the_first", uv(0.9f, 0.0f), bytes(255, 255, 255)},
        lookup_case{"top_row_does_not_blend_with_the_bottom", uv(0.25f, 0.75f), bytes(40, 80, 120)},
        lookup_case{"a_coordinate_that_is_not_a_number_counts_as_0", uv(nan, 0.0f), bytes(255, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The gradients are per whole unit of u or v, not per pixel, so on the byte scale they may exceed
// 255 or be negative.
struct gradient_case {
    const char* name;
    uv coord;
    color_t<float> du;
    color_t<float> dv;
};

void PrintTo(const gradient_case& c, std::ostream* os)
{
    *os << c.name;
}

class texture_image_gradient : public texture_image_test, public ::testing::WithParamInterface<gradient_case> {};

TEST_P(texture_image_gradient, takes_forward_differences_per_texture_unit)
{
    texture_image t(image_rgb_fixture);
    color_t<float> du;
    color_t<float> dv;
    t.differential_at_uv(GetParam().coord, du, dv);
    expect_color(du, GetParam().du);
    expect_color(dv, GetParam().dv);
}

// For the first case F(0.5, 0) is (127.5, 127.5, 0) and F(1.5, 0) is (0, 127.5, 127.5), so du =
// (-127.5, 0, 127.5) * 4 = (-510, 0, 510). F(0.5, 1) is (20, 40, 60), so dv = (-107.5, -87.5, 60)
// * 2 = (-215, -175, 120). At the last column or top row the step has nowhere to go and the
// difference is 0.
INSTANTIATE_TEST_SUITE_P(
    cases, texture_image_gradient,
    ::testing::Values(
        // F(1.5, 0) - F(0.5, 0) times the width 4; F(0.5, 1) - F(0.5, 0) times the height 2.
        gradient_case{"inside", uv(0.125f, 0.0f), bytes(-510, 0, 510), bytes(-215, -175, 120)},
        gradient_case{"last_column_has_no_u_change", uv(0.9f, 0.0f), color_t<float>(),
                      bytes(-270, -30, -510)},
        gradient_case{"top_row_has_no_v_change", uv(0.125f, 0.75f), bytes(160, 320, 480), color_t<float>()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(texture_image_test, loading_stores_the_absolute_path_and_fires_in_order)
{
    texture_image t;
    event_recorder events(t);
    t.load(image_rgb_fixture);
    EXPECT_TRUE(t.ok());
    EXPECT_EQ(t.filename(), image_rgb_fixture);
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(t.height(), 2);
    // The path is announced before the thumbnails, and its event carries the stored path as the
    // new value.
    EXPECT_EQ(events.names(), (std::vector<std::string>{"filename", "thumbnail", "large_thumbnail"}));
    EXPECT_EQ(boost::any_cast<std::string>(events.events[0].new_value()), image_rgb_fixture);
    // Both thumbnails are square although the picture is 4 x 2.
    EXPECT_EQ(t.thumbnail().GetSize(), wxSize(32, 32));
    EXPECT_EQ(t.large_thumbnail().GetSize(), wxSize(96, 96));
    // The thumbnails show the picture the right way up: red bottom-left, black top-left.
    EXPECT_GT(t.large_thumbnail().GetRed(0, 95), 150);
    EXPECT_LT(t.large_thumbnail().GetRed(0, 0), 50);
}

TEST_F(texture_image_test, pictures_are_stored_at_the_nearest_power_of_two_sizes)
{
    const std::string path = folder + "/300x200.png";
    write_png(path, 300, 200);
    texture_image t(path);
    // 300 is 44 away from 256 and 212 from 512; 200 is 56 away from 256 and 72 from 128. Each side
    // is rounded on its own, so the proportions may change.
    EXPECT_EQ(t.width(), 256);
    EXPECT_EQ(t.height(), 256);
    EXPECT_EQ(t.image().GetSize(), wxSize(256, 256));
}

TEST_F(texture_image_test, positional_lookups_are_refused)
{
    texture_image t(image_rgb_fixture);
    color_t<float> a, b, c;
    // Callers are expected to ask uses_uv first; a positional call throws a logic_error rather
    // than returning some colour.
    EXPECT_THROW_MESSAGE(t.color_at_position(vector()), std::logic_error, "color picking by 3d pos isn't supported!");
    EXPECT_THROW_MESSAGE(t.differential_at_position(vector(), a, b, c), std::logic_error,
                         "color differential by 3d pos isn't supported!");
    EXPECT_TRUE(t.uses_uv());
}

TEST_F(texture_image_test, an_empty_texture_looks_up_black_and_shows_the_empty_thumbnails)
{
    texture_image t;
    EXPECT_FALSE(t.ok());
    expect_color(t.color_at_uv(uv(0.3f, 0.3f)), color_t<float>());
    // Starting at 1 shows that the call writes black into both outputs, even without a picture.
    color_t<float> du(1, 1, 1), dv(1, 1, 1);
    t.differential_at_uv(uv(0.3f, 0.3f), du, dv);
    expect_color(du, color_t<float>());
    expect_color(dv, color_t<float>());
    EXPECT_EQ(t.thumbnail().GetSize(), wxSize(32, 32));
}

TEST_F(texture_image_test, unload_drops_everything_silently)
{
    texture_image t(image_rgb_fixture);
    // Attached after the load, so the list would hold only events raised by unload.
    event_recorder events(t);
    t.unload();
    EXPECT_FALSE(t.ok());
    EXPECT_EQ(t.filename(), "");
    EXPECT_EQ(t.width(), 0);
    EXPECT_EQ(t.thumbnail().GetSize(), wxSize(32, 32));
    // Without a picture the large thumbnail is 32 x 32 as well, not 96 x 96, so code that draws it
    // cannot count on a fixed size.
    EXPECT_EQ(t.large_thumbnail().GetSize(), wxSize(32, 32));
    EXPECT_TRUE(events.events.empty());
}

// The bytes of a small PNG, as the toolkit writes it.
std::string png_bytes(const std::string& folder)
{
    const std::string path = folder + "/written.png";
    write_png(path, 8, 8);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A TIFF of one 32-bit floating-point grey sample, which the decoder does not read.
std::string float_tiff()
{
    // One directory entry of 12 bytes: tag, type, a count of 1 and a field of four bytes. A value
    // of type 3 has two bytes and is padded with two zero bytes to fill the field.
    const auto entry = [](int tag, int type, std::uint32_t value) {
        return le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(value) + le16(0) : le32(value));
    };
    // The sample follows the directory, at 8 bytes of header + 2 for the count + 10 * 12 for the
    // entries + 4 for the next offset = 134, the value given for tag 273. Adding or removing an
    // entry moves it by 12.
    return "II" + le16(42) + le32(8) + le16(10) + entry(256, 3, 1) + entry(257, 3, 1) + entry(258, 3, 32) +
           entry(259, 3, 1) + entry(262, 3, 1) + entry(273, 4, 134) + entry(277, 3, 1) + entry(278, 3, 1) +
           entry(279, 4, 4) + entry(339, 3, 3) + le32(0) + le32(0x3F800000);
}

TEST_F(texture_image_test, unreadable_files_fail_saying_why)
{
    const std::string png = png_bytes(folder);
    const auto file = [this](const std::string& name, const std::string& bytes) {
        write_bytes(folder + "/" + name, bytes);
        return folder + "/" + name;
    };
    std::string jpeg = encoded_jpeg();
    // The frame header starts with its two marker bytes and a length of two bytes, so byte 4 is
    // the sample precision. Setting it to 12 makes a file that the decoder refuses.
    jpeg[jpeg.find("\xFF\xC0") + 4] = 12;
    const std::string dangling = folder + "/dangling.png";
    std::filesystem::create_symlink(folder + "/nowhere.png", dangling);
    const std::string loop = folder + "/loop.png";
    // The link names itself, so following it never ends at a file.
    std::filesystem::create_symlink(loop, loop);
    const std::string device = folder + "/device.png";
    // Reading /dev/zero would never reach an end, so the kind of file has to be checked before its
    // content is read.
    std::filesystem::create_symlink("/dev/zero", device);
    const std::string like_a_picture = folder + "/folder.png";
    std::filesystem::create_directory(like_a_picture);
    std::string bad_checksum = png;
    // The signature takes 8 bytes, the chunk's length and type 4 each and the IHDR data 13, so
    // byte 29 is the first of the checksum. Flipping one bit leaves the data itself intact.
    bad_checksum[29] = static_cast<char>(bad_checksum[29] ^ 1);
    // Each path is paired with the exact reason expected after the common start of the message.
    // The total limit of 268435456 is 16384 * 16384, so a picture of 16385 x 1 breaks only the
    // limit on a side, and by a single pixel.
    const std::pair<std::string, std::string> refused[] = {
        {folder + "/missing.png", "No such file or directory"},
        {dangling, "No such file or directory"},
        {loop, "Too many levels of symbolic links"},
        {folder, "it is a folder"},
        {like_a_picture, "it is a folder"},
        {folder + "/" + std::string(300, 'a') + ".png", "File name too long"},
        {device, "it is not a regular file"},
        // Refused before decoding, by the size its header declares.
        {fixture_path("huge_header.png"),
         "it is too large (100000 x 100000 pixels; the limit is 16384 on each side and 268435456 in all)"},
        {fixture_path("too_wide.png"), "it is too large (16385 x 1 pixels; the limit is 16384 on each side and 268435456 in all)"},
        {file("text.png", "plain text"), "it is no picture of a format the program reads"},
        {file("truncated.png", png.substr(0, png.size() / 2)), "its chunk \"sBIT\" claims 3 bytes, past the end of the file"},
        // Refused by its checksums, which the decoder would refuse it for.
        {file("empty.png", png_header(0, 0)), "its chunk \"IHDR\" is damaged: its checksum does not match its data"},
        {file("checksum.png", bad_checksum), "its chunk \"IHDR\" is damaged: its checksum does not match its data"},
        // Refused by the decoder, in its own words.
        {file("corrupt.png", "\x89PNG\r\n\x1a\n this is no picture"),
         "s[20]is: invalid chunk type; Couldn't load a PNG image - file is corrupted or not enough memory."},
        {file("empty.gif", gif_file(0, 0, gif_frame(0, 0))), "GIF: error in GIF image format."},
        {file("empty.tga", tga_header(0, 0)), "TGA: couldn't allocate memory."},
        {file("twelve_bits.jpg", jpeg), "JPEG: Couldn't load - file is probably corrupted."},
        {file("float.tif", float_tiff()), "Sorry, can not handle images with 32-bit samples (in module \"image\"); TIFF: Error reading image."},
    };
    for (const auto& [path, reason] : refused) {
        // A new texture for each file, so that ok() being false cannot come from an earlier
        // failure.
        texture_image t;
        EXPECT_THROW_MESSAGE(t.load(path), std::runtime_error,
                             "failed to open the texture image '" + path + "': " + reason);
        EXPECT_FALSE(t.ok());
    }
    // A path longer than any path can be (a text of a document) is quoted by its start.
    const std::string endless = folder + "/" + std::string(5000, 'a') + ".png";
    // The quote is cut after 40 characters. The name of 300 characters in the table above is still
    // quoted in full.
    texture_image t;
    EXPECT_THROW_MESSAGE(t.load(endless), std::runtime_error,
                         "failed to open the texture image '" + endless.substr(0, 40) + "...': File name too long");
}

TEST_F(texture_image_test, a_failed_reload_keeps_the_old_picture)
{
    // Works on a copy, because the test overwrites the file and other tests read the fixture.
    const std::string path = copy_into_folder(image_rgb_fixture, "tex.png");
    texture_image t(path);
    write_bytes(path, "garbage");
    event_recorder events(t);
    EXPECT_THROW_MESSAGE(t.reload(), std::runtime_error,
                         "failed to open the texture image '" + path + "': it is no picture of a format the program reads");
    EXPECT_TRUE(t.ok());
    EXPECT_EQ(t.filename(), path);
    expect_color(t.color_at_uv(uv(0, 0)), bytes(255, 0, 0));
    // A failed reload changes nothing a listener could see, so it raises no event.
    EXPECT_TRUE(events.events.empty());

    write_png(path, 2, 2);
    t.reload();
    EXPECT_EQ(t.width(), 2);
    // The bottom-left pixel was red before; black proves that the pixels come from the new file.
    expect_color(t.color_at_uv(uv(0, 0)), color_t<float>());
}

TEST_F(texture_image_test, a_failed_load_of_another_file_keeps_the_old_picture)
{
    texture_image t(image_rgb_fixture);
    EXPECT_THROW(t.load(folder + "/missing.png"), std::runtime_error);
    EXPECT_TRUE(t.ok());
    // The new path is taken over only with its picture, so path and pixels still belong together
    // after the failure.
    EXPECT_EQ(t.filename(), image_rgb_fixture);
}

TEST_F(texture_image_test, a_missing_file_at_construction_keeps_the_path_and_reports_it)
{
    const std::string path = folder + "/later.png";
    // Unlike load, the constructor does not throw for a missing file. It keeps the path, and the
    // failure is found in load_error.
    texture_image t(path);
    EXPECT_FALSE(t.ok());
    EXPECT_EQ(t.filename(), path);
    EXPECT_EQ(message_of(std::runtime_error(t.load_error())),
              "failed to open the texture image '" + path + "': No such file or directory");
    expect_color(t.color_at_uv(uv(0, 0)), color_t<float>());

    copy_into_folder(image_rgb_fixture, "later.png");
    // Tries the kept path again, now that a file is there; success also clears the stored error.
    t.reload();
    EXPECT_TRUE(t.ok());
    EXPECT_EQ(t.load_error(), "");
}

TEST_F(texture_image_test, sources_of_one_file_share_its_decoded_picture_until_the_file_changes)
{
    const std::string path = copy_into_folder(image_rgb_fixture, "shared.png");
    std::vector<std::unique_ptr<texture_image>> sources;
    for (int i = 0; i < 3; ++i) sources.push_back(std::make_unique<texture_image>(path));
    // One decoded picture: the images are the same object, not equal copies.
    EXPECT_TRUE(sources[0]->large_thumbnail().IsSameAs(sources[1]->large_thumbnail()));
    // For wxImage, IsSameAs compares the shared data behind the two objects and not their pixels.
    EXPECT_TRUE(sources[0]->thumbnail().IsSameAs(sources[2]->thumbnail()));
    expect_color(sources[2]->color_at_uv(uv(0, 0)), bytes(255, 0, 0));

    // A changed file is read again; the sources that read it before keep their picture.
    write_png(path, 2, 2);
    texture_image later(path);
    // The width of 2 instead of 4 shows that the earlier picture was not reused, although the path
    // is the same.
    EXPECT_EQ(later.width(), 2);
    EXPECT_FALSE(later.large_thumbnail().IsSameAs(sources[0]->large_thumbnail()));
    expect_color(sources[0]->color_at_uv(uv(0, 0)), bytes(255, 0, 0));
}

TEST_F(texture_image_test, reload_reads_a_file_rewritten_in_place_with_its_size_and_time_put_back)
{
    const std::string path = folder + "/in_place.ppm";
    write_ppm(path, 200, 0, 0);
    texture_image reloaded(path);
    const texture_image other(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // As an editor that keeps the file's time does: the same file, size and time.
    write_ppm(path, 0, 0, 200);
    // Access and modification time are put back to the nanosecond. The assertions below make sure
    // that file number, size and time all match the first state; without that the test would prove
    // nothing about reload.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    // Must read the content itself, as neither size nor modification time tells that it has
    // changed.
    reloaded.reload();
    expect_color(reloaded.color_at_uv(uv(0.5f, 0.5f)), bytes(0, 0, 200));
    // A source loading the file from now on gets what the reload read; one that was
    // not reloaded keeps its picture, as it does after any change of the file.
    const texture_image later(path);
    expect_color(later.color_at_uv(uv(0.5f, 0.5f)), bytes(0, 0, 200));
    EXPECT_TRUE(later.large_thumbnail().IsSameAs(reloaded.large_thumbnail()));
    expect_color(other.color_at_uv(uv(0.5f, 0.5f)), bytes(200, 0, 0));
}

TEST_F(texture_image_test, names_that_lead_to_one_file_share_its_decoded_picture_and_a_copy_of_it_does_not)
{
    // A picture of a few kilobytes can decode to hundreds of megabytes: sixty
    // textures naming it through sixty links must not decode it sixty times.
    namespace fs = std::filesystem;
    const std::string path = copy_into_folder(image_rgb_fixture, "picture.png");
    // Hides the fixture's member of the same name; both are used only to build paths.
    const fs::path folder = fs::path(path).parent_path();
    fs::create_symlink(path, folder / "link.png");
    fs::create_hard_link(path, folder / "hard.png");
    fs::create_directory(folder / "sub");
    // A link to the parent folder, so the last part of the path is an ordinary file name and the
    // link is in the middle.
    fs::create_directory_symlink(folder, folder / "sub" / "up");
    fs::copy_file(path, folder / "copy.png");
    // With bytes, size and time equal, being another file on disk is the one difference left to
    // tell the copy by.
    fs::last_write_time(folder / "copy.png", fs::last_write_time(path));
    const texture_image first(path);
    struct name_case {
        std::string name;
        bool shared;
    };
    const std::vector<name_case> cases = {
        {(folder / "link.png").string(), true},
        {(folder / "hard.png").string(), true},
        {(folder / "sub" / "up" / "picture.png").string(), true},
        // Another file of the same bytes, size and time is another picture.
        {(folder / "copy.png").string(), false},
    };
    for (const name_case& c : cases) {
        const texture_image other(c.name);
        EXPECT_EQ(other.large_thumbnail().IsSameAs(first.large_thumbnail()), c.shared) << c.name;
        // Sharing goes by the file, but the name is kept per texture and links are not replaced by
        // their target.
        EXPECT_EQ(other.filename(), c.name) << "each source keeps the name it was given";
        expect_color(other.color_at_uv(uv(0, 0)), bytes(255, 0, 0));
    }
}

TEST_F(texture_image_test, a_copy_reads_the_file_again)
{
    texture_image t(image_rgb_fixture);
    t.set_name("bricks");
    std::unique_ptr<texture_image> copy(t.clone());
    EXPECT_NE(copy->id(), t.id());
    EXPECT_EQ(copy->name(), "bricks");
    EXPECT_EQ(copy->filename(), image_rgb_fixture);
    expect_color(copy->color_at_uv(uv(0.125f, 0.25f)), t.color_at_uv(uv(0.125f, 0.25f)));

    texture_image empty;
    // An empty texture has no file to read again, so clone throws instead of returning an empty
    // copy.
    EXPECT_THROW_MESSAGE(empty.clone(), std::runtime_error,
                         "failed to open the texture image '" + absolute_path("") + "': it is a folder");
}

TEST_F(texture_image_test, is_usable_without_any_opengl_view)
{
    texture_image t(image_rgb_fixture);
    EXPECT_TRUE(t.ok());
    // No functions are installed here, and 0 is the OpenGL name that stands for no texture.
    EXPECT_EQ(t.gl_texture_id(), 0u);
}

TEST_F(texture_image_test, makes_its_opengl_texture_on_first_use_while_a_view_exists)
{
    std::vector<std::pair<int, int>> made;
    std::vector<unsigned int> deleted;
    std::vector<unsigned char> first_pixel;
    shared_texture_hooks::instance().install(
        [&](int w, int h, const unsigned char* rgb) {
            made.emplace_back(w, h);
            // Copies the pixel, so the test does not depend on how long the buffer lives after the
            // call.
            first_pixel.assign(rgb, rgb + 3);
            // The size of the list plus 10 gives each texture a name of its own: 11 for the first
            // and 12 for the second.
            return static_cast<unsigned int>(made.size() + 10);
        },
        [&](unsigned int id) { deleted.push_back(id); });

    texture_image t(image_rgb_fixture);
    // Loading alone creates nothing; the first request does, and the second one returns the same
    // name.
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(t.gl_texture_id(), 11u);
    EXPECT_EQ(t.gl_texture_id(), 11u);
    EXPECT_EQ(made, (std::vector<std::pair<int, int>>{{4, 2}}));
    // The first pixel handed over is the red one at the bottom left, in line with OpenGL, which
    // takes the bottom row first.
    EXPECT_EQ(first_pixel, (std::vector<unsigned char>{255, 0, 0}));

    t.reload();  // new pixels: the old texture goes, a new one is made when asked
    EXPECT_EQ(deleted, (std::vector<unsigned int>{11}));
    EXPECT_EQ(t.gl_texture_id(), 12u);

    // The last view closed: its names are dead and never deleted.
    shared_texture_hooks::instance().uninstall();
    EXPECT_EQ(t.gl_texture_id(), 0u);
    t.unload();
    EXPECT_EQ(deleted.size(), 1u);
}

TEST_F(texture_image_test, a_failing_opengl_texture_leaves_the_picture_usable_and_is_not_retried)
{
    int attempts = 0;
    shared_texture_hooks::instance().install(
        [&](int, int, const unsigned char*) -> unsigned int {
            ++attempts;
            throw std::logic_error("no shared_gl_window instance exists");
        },
        [](unsigned int) {});
    texture_image t(image_rgb_fixture);
    EXPECT_EQ(t.gl_texture_id(), 0u);
    EXPECT_EQ(t.gl_texture_id(), 0u);
    // The exception does not reach the caller, who gets 0. The failure is remembered, so drawing
    // again and again does not repeat a call that cannot work.
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(t.ok());
    expect_color(t.color_at_uv(uv(0, 0)), bytes(255, 0, 0));
}

TEST_F(texture_image_test, the_file_keeps_a_path_relative_to_the_document)
{
    wxFileName::Mkdir(wxString::FromUTF8(folder + "/images"));
    const std::string image_path = copy_into_folder(image_rgb_fixture, "images/tex.png");
    auto* t = new texture_image(image_path);
    t->set_name("bricks");
    doc().add_data(t);
    sources().push_back(t);
    doc().save(folder + "/scene.pelarn");
    // The angle brackets pin the whole text of the element, so an absolute path that merely ends
    // in images/tex.png would not match.
    EXPECT_NE(read_file(folder + "/scene.pelarn").find(">images/tex.png<"), std::string::npos);

    // From here on the test uses the loaded object and no longer touches t, which belonged to the
    // document before.
    doc().load(folder + "/scene.pelarn");
    ASSERT_EQ(sources().size(), 1);
    auto* loaded = dynamic_cast<texture_image*>(sources().at(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name(), "bricks");
    // The relative path from the file is resolved against the document's folder and is absolute
    // again in memory.
    EXPECT_EQ(loaded->filename(), image_path);
    EXPECT_TRUE(loaded->ok());
}

TEST_F(texture_image_test, a_missing_image_at_open_keeps_its_path_through_the_next_save)
{
    wxFileName::Mkdir(wxString::FromUTF8(folder + "/images"));
    const std::string image_path = copy_into_folder(image_rgb_fixture, "images/tex.png");
    auto* t = new texture_image(image_path);
    doc().add_data(t);
    sources().push_back(t);
    doc().save(folder + "/scene.pelarn");
    // Removed between saving and loading, so the document refers to a picture that is gone.
    // Loading it must still succeed, with the texture empty and its path kept.
    wxRemoveFile(wxString::FromUTF8(image_path));

    doc().load(folder + "/scene.pelarn");
    ASSERT_EQ(sources().size(), 1);
    auto* loaded = dynamic_cast<texture_image*>(sources().at(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->ok());
    EXPECT_EQ(loaded->filename(), image_path);
    EXPECT_NE(loaded->load_error().find("failed to open the texture image"), std::string::npos);
    expect_color(loaded->color_at_uv(uv(0, 0)), color_t<float>());

    doc().save(folder + "/again.pelarn");
    // The second save writes the same relative path, so the picture is found again once the file
    // is back in its place.
    EXPECT_NE(read_file(folder + "/again.pelarn").find(">images/tex.png<"), std::string::npos);
}

TEST_F(texture_image_test, an_image_texture_without_a_file_can_be_saved)
{
    auto* t = new texture_image;
    doc().add_data(t);
    sources().push_back(t);
    save_and_open();
    ASSERT_EQ(sources().size(), 1);
    auto* loaded = dynamic_cast<texture_image*>(sources().at(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->filename(), "");
    // A texture that never had a file is no failed load, so it comes back without an error, unlike
    // the missing picture above.
    EXPECT_EQ(loaded->load_error(), "");
}

} // namespace
} // namespace pelarn::test
