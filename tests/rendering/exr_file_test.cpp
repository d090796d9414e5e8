// OpenEXR files of the renderer's images: half-float values, data windows, the size
// limit, damaged files, and the files of the OpenEXR tools in both directions.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfTiledRgbaFile.h>
#include <Imath/half.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rendering/hdri.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Checks the OpenEXR reading and writing of hdri against the OpenEXR library itself and, where
// installed, its command-line tools. Most tests work in a temporary folder of their own: they
// write a file through hdri or the library, sometimes alter its bytes, then load it and compare
// pixels or the exact error. Written images are compared after rounding to half precision, because
// that is what the files store. Failure tests also check what is left behind, in the image and on
// disk.
bool on_path(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of a shell command.
std::string output_of(const std::string& command)
{
    // Stays empty when the pipe cannot be opened, so a search in the result fails instead of
    // crashing.
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    // Lines longer than the buffer arrive in pieces and are joined again by the appending.
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe)) text += buffer;
    pclose(pipe);
    return text;
}

void write_file(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // caller reads it. Binary mode keeps the bytes unchanged, including zeros.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Rounds to the nearest half and widens again. Between 512 and 1024 halves are 0.5 apart, so
// 1003.3 becomes 1003.5.
float as_half(float v) { return static_cast<float>(half(v)); }

// A w x h image whose channels differ per pixel, beyond [0, 1] and below 0.
hdri test_image(int w, int h)
{
    // The stored mipmap fixture was made from this same pattern, so a change of the formula also
    // requires a new fixture file.
    hdri image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red follows the column and green the row, so a shifted or swapped pixel shows up.
            // Pixel (2, 1) is about (0.24, 1.501, 1006.6). The sizes used here stay far below the
            // largest half, 65504.
            image.at(x, y) = color_t<float>(0.37f * x - 0.5f, 1.5f * y + 0.001f, 1000.0f + 3.3f * x * y);
        }
    }
    return image;
}

void expect_half_equal(const hdri& read, const hdri& written)
{
    // The sizes are compared first because the loops index both images by the size of the one
    // read. A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(read.width(), written.width());
    ASSERT_EQ(read.height(), written.height());
    for (int y = 0; y < read.height(); ++y) {
        for (int x = 0; x < read.width(); ++x) {
            const color_t<float>& a = read.at(x, y);
            const color_t<float>& b = written.at(x, y);
            ASSERT_EQ(a, color_t<float>(as_half(b.r), as_half(b.g), as_half(b.b))) << x << ", " << y;
        }
    }
}

class exr_file_test : public ::testing::Test {
protected:
    void SetUp() override { folder_ = make_temp_dir("exr_file_test"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // Saves the image under the name and reads it back.
    hdri round_trip(const hdri& image, const std::string& name) const
    {
        image.save(path(name));
        // Starts empty, so both size and pixels must come from the file.
        hdri back;
        back.load(path(name));
        return back;
    }

    std::string folder_;
};

TEST_F(exr_file_test, pixels_round_trip_at_half_precision)
{
    const hdri image = test_image(5, 3);
    expect_half_equal(round_trip(image, "image.exr"), image);
}

TEST_F(exr_file_test, the_file_is_piz_compressed_rgba_with_alpha_one)
{
    test_image(4, 2).save_exr(path("image.exr"));
    Imf::RgbaInputFile in(path("image.exr").c_str());
    EXPECT_EQ(in.compression(), Imf::PIZ_COMPRESSION);
    EXPECT_EQ(in.lineOrder(), Imf::INCREASING_Y);
    EXPECT_EQ(in.channels(), Imf::WRITE_RGBA);
    // Data windows include their maximum, so 4 x 2 pixels end at (3, 1).
    EXPECT_EQ(in.dataWindow(), Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(3, 1)));
    EXPECT_EQ(in.pixelAspectRatio(), 1.0f);
    std::vector<Imf::Rgba> pixels(8);
    // Steps of 1 per column and 4 per row put pixel (3, 1) at index 3 + 4 = 7, the last one, which
    // is checked below.
    in.setFrameBuffer(pixels.data(), 1, 4);
    in.readPixels(0, 1);
    EXPECT_EQ(static_cast<float>(pixels[7].a), 1.0f);
}

TEST_F(exr_file_test, a_data_window_away_from_the_origin_lands_at_pixel_zero)
{
    // Three columns (10 to 12) and two rows (-20 and -19), with the rows wholly outside the
    // display window.
    const Imath::Box2i window(Imath::V2i(10, -20), Imath::V2i(12, -19));
    {
        const Imf::Header header(Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(99, 99)), window);
        Imf::RgbaOutputFile out(path("offset.exr").c_str(), header, Imf::WRITE_RGB);
        std::vector<Imf::Rgba> pixels;
        for (int i = 0; i < 6; ++i) pixels.emplace_back(static_cast<float>(i), 0.5f, 0.25f);
        // The library finds pixel (x, y) at base + x + 3y. Moving the base by -10 + 60 makes the
        // window's first pixel (10, -20) land on index 0.
        out.setFrameBuffer(pixels.data() - 10 + 20 * 3, 1, 3);
        out.writePixels(2);
    }
    hdri image;
    image.load(path("offset.exr"));
    ASSERT_EQ(image.rect(), wxRect(0, 0, 3, 2));
    EXPECT_EQ(image.at(0, 0), color_t<float>(0.0f, 0.5f, 0.25f));
    // Red holds the index in writing order, and column 2 of row 1 is index 3 + 2 = 5.
    EXPECT_EQ(image.at(2, 1), color_t<float>(5.0f, 0.5f, 0.25f));
}

TEST_F(exr_file_test, a_picture_taller_than_a_reading_band_reads_every_row_in_place)
{
    // More rows than a band, and a last band that is not full.
    const hdri image = test_image(9, 75);
    expect_half_equal(round_trip(image, "tall.exr"), image);

    // Written bottom row first, with its data window away from the origin.
    const int w = 4;
    const int h = 70;
    const Imath::Box2i window(Imath::V2i(-3, 20), Imath::V2i(-3 + w - 1, 20 + h - 1));
    {
        Imf::Header header(Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(9, 99)), window);
        header.lineOrder() = Imf::DECREASING_Y;
        Imf::RgbaOutputFile out(path("offset_tall.exr").c_str(), header, Imf::WRITE_RGB);
        std::vector<Imf::Rgba> pixels;
        // Red names the column and green the row, so a row read into the wrong place is noticed.
        // These small whole numbers are exact as halves and need no rounding below.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.5f);
        // The window starts at (-3, 20), so the base is moved by 3 - 20w to bring that pixel to
        // index 0.
        out.setFrameBuffer(pixels.data() + 3 - 20 * w, 1, w);
        out.writePixels(h);
    }
    hdri back;
    back.load(path("offset_tall.exr"));
    ASSERT_EQ(back.rect(), wxRect(0, 0, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(back.at(x, y), color_t<float>(static_cast<float>(x), static_cast<float>(y), 0.5f)) << x << ", " << y;
}

TEST_F(exr_file_test, a_luminance_file_reads_as_grey)
{
    {
        const Imf::Header header(2, 1);
        // Stores a single luminance channel in place of three colours; the reader has to spread it
        // over red, green and blue.
        Imf::RgbaOutputFile out(path("grey.exr").c_str(), header, Imf::WRITE_Y);
        const Imf::Rgba pixels[2] = {Imf::Rgba(0.5f, 0.5f, 0.5f), Imf::Rgba(2.0f, 2.0f, 2.0f)};
        out.setFrameBuffer(pixels, 1, 2);
        out.writePixels(1);
    }
    hdri image;
    image.load(path("grey.exr"));
    ASSERT_EQ(image.width(), 2);
    // Luminance is a weighted sum of the channels, so a small rounding tolerance is allowed.
    EXPECT_NEAR(image.at(1, 0).r, 2.0f, 0.01f);
    EXPECT_NEAR(image.at(1, 0).g, 2.0f, 0.01f);
    EXPECT_NEAR(image.at(0, 0).b, 0.5f, 0.01f);
}

TEST_F(exr_file_test, a_missing_or_foreign_file_is_not_an_openexr_file_and_changes_nothing)
{
    // White marks the old content, so the last check can tell that three failed loads left it
    // alone.
    hdri image(2, 2, color_t<float>::white());
    EXPECT_THROW_MESSAGE(image.load(path("missing.exr")), std::invalid_argument,
                         "not a OpenEXR file '" + path("missing.exr") + "'");
    write_file(path("text.exr"), "plain text, not an image");
    EXPECT_THROW_MESSAGE(image.load_exr(path("text.exr")), std::invalid_argument,
                         "not a OpenEXR file '" + path("text.exr") + "'");
    // Only the first three of the four bytes that open an OpenEXR file.
    write_file(path("short.exr"), "v/1");
    EXPECT_THROW(image.load_exr(path("short.exr")), std::invalid_argument);
    EXPECT_EQ(image.at(1, 1), color_t<float>::white());
}

TEST_F(exr_file_test, a_truncated_file_is_a_reading_error_that_empties_the_image)
{
    test_image(40, 30).save_exr(path("whole.exr"));
    const std::string bytes = read_file(path("whole.exr"));
    // The first half still begins like an OpenEXR file, so it is recognised and the failure counts
    // as a reading error, not as a foreign file.
    write_file(path("cut.exr"), bytes.substr(0, bytes.size() / 2));
    hdri image(2, 2);
    EXPECT_THROW_MESSAGE(image.load(path("cut.exr")), std::runtime_error, "error during OpenEXR reading");
    // Unlike a file that is not recognised, one that fails during reading does not leave the old 2
    // x 2 image in place.
    EXPECT_EQ(image.rect(), wxRect(0, 0, 0, 0));
}

// The OpenEXR file `bytes` with the data window's maximum x set to `max_x` (and its
// maximum y to `max_y` when that is not negative).
std::string with_data_window_max_x(std::string bytes, std::int32_t max_x, std::int32_t max_y = -1)
{
    // The explicit length keeps the zero bytes inside: 11 for the first name and 6 for the second,
    // each with its terminator.
    const std::string name("dataWindow\0box2i\0", 17);
    const auto at = bytes.find(name);
    // An empty result tells the caller that the attribute was not found; callers assert against
    // it.
    if (at == std::string::npos) return std::string();
    // After the names: the attribute size (4 bytes), then min x, min y, max x, max y.
    const std::size_t field = at + name.size() + 4 + 8;
    // Integers are stored lowest byte first: 5999 is 0x176f and becomes 6f 17 00 00.
    for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<char>((max_x >> (8 * i)) & 0xff);
    if (max_y >= 0)
        for (int i = 0; i < 4; ++i) bytes[field + 4 + i] = static_cast<char>((max_y >> (8 * i)) & 0xff);
    return bytes;
}

// Within the side limit but beyond the pixel limit: refused from the header, naming
// the file, before a pixel is allocated (36 million would take 430 MB).
TEST_F(exr_file_test, a_data_window_of_more_pixels_than_a_picture_may_hold_is_refused)
{
    test_image(2, 2).save_exr(path("small.exr"));
    // The maximum is inclusive, so 5999 means 6000 pixels a side. That is under 10000, but
    // 36000000 in all exceeds 33554432.
    const std::string many = with_data_window_max_x(read_file(path("small.exr")), 5999, 5999);
    ASSERT_FALSE(many.empty());
    // Room for the offsets of the rows it claims, so that the library opens it.
    write_file(path("many.exr"), many + std::string(6000 * 8, '\0'));
    hdri image(1, 1);
    EXPECT_THROW_MESSAGE(image.load(path("many.exr")), std::runtime_error,
                         "failed to open '" + path("many.exr") +
                             "': it is too large (6000 x 6000 pixels; the limit is 10000 on each side and 33554432 in "
                             "all)");
    EXPECT_FALSE(image.has_pixels());
}

TEST_F(exr_file_test, images_as_wide_as_the_renderer_limit_read_and_wider_ones_are_refused)
{
    // These channel values are exact as halves, so the last column can be compared without
    // rounding.
    hdri wide(max_image_dimension, 1, color_t<float>(0.5f, 0.25f, 1.0f));
    wide.save_exr(path("limit.exr"));
    hdri image;
    image.load(path("limit.exr"));
    EXPECT_EQ(image.width(), max_image_dimension);
    EXPECT_EQ(image.at(max_image_dimension - 1, 0), color_t<float>(0.5f, 0.25f, 1.0f));

    test_image(2, 2).save_exr(path("small.exr"));
    // Only the width is changed; the height keeps its two rows. This size ends in the general
    // reading error, not in the message that names the limits.
    const std::string huge = with_data_window_max_x(read_file(path("small.exr")), 2000000000);
    ASSERT_FALSE(huge.empty());
    write_file(path("huge.exr"), huge);
    EXPECT_THROW_MESSAGE(image.load(path("huge.exr")), std::runtime_error, "error during OpenEXR reading");
    // The image still held the picture of limit.exr before this load, so the failure must have
    // emptied it.
    EXPECT_FALSE(image.has_pixels());
}

TEST_F(exr_file_test, an_attribute_larger_than_the_file_is_refused_before_the_library_allocates_it)
{
    {
        Imf::Header header(2, 2);
        header.insert("comments", Imf::StringAttribute("made here"));
        Imf::RgbaOutputFile out(path("comment.exr").c_str(), header, Imf::WRITE_RGBA);
        const Imf::Rgba pixels[4];
        out.setFrameBuffer(pixels, 1, 2);
        out.writePixels(2);
    }
    std::string bytes = read_file(path("comment.exr"));
    // Name and type, each with its terminating zero, make 9 + 7 = 16 bytes. The four bytes after
    // them hold the size of the value.
    const std::string attribute("comments\0string\0", 16);
    const auto at = bytes.find(attribute);
    ASSERT_NE(at, std::string::npos);
    // A value of 2 GiB - 1 bytes in a file of a few hundred.
    bytes.replace(at + attribute.size(), 4, "\xff\xff\xff\x7f");
    write_file(path("huge_comment.exr"), bytes);
    hdri image(1, 1);
    EXPECT_THROW_MESSAGE(image.load(path("huge_comment.exr")), std::runtime_error, "error during OpenEXR reading");
    EXPECT_FALSE(image.has_pixels());
}

TEST_F(exr_file_test, the_first_part_of_a_multi_part_file_is_read)
{
    std::vector<Imf::Header> headers;
    for (const char* name : {"beauty", "extra"}) {
        Imf::Header header(2, 1);
        // Each part of a multi-part file needs a name of its own and a type.
        header.setName(name);
        header.setType(Imf::SCANLINEIMAGE);
        for (const char* channel : {"R", "G", "B"}) header.channels().insert(channel, Imf::Channel(Imf::HALF));
        headers.push_back(header);
    }
    {
        Imf::MultiPartOutputFile out(path("parts.exr").c_str(), headers.data(), 2);
        for (int part = 0; part < 2; ++part) {
            // Part 0 holds 0.5 and 0.25, part 1 holds 1.5 and 1.25, so the values read show which
            // part they came from.
            const half values[2] = {half(part + 0.5f), half(part + 0.25f)};
            Imf::FrameBuffer buffer;
            for (const char* channel : {"R", "G", "B"}) {
                // All three channels point at the same two values, which makes the pixels grey.
                // The row step can be 0 because there is one row. The cast only satisfies the type
                // of Slice; writing reads from the buffer.
                buffer.insert(channel, Imf::Slice(Imf::HALF, const_cast<char*>(reinterpret_cast<const char*>(values)),
                                                  sizeof(half), 0));
            }
            Imf::OutputPart writer(out, part);
            writer.setFrameBuffer(buffer);
            writer.writePixels(1);
        }
    }
    hdri image;
    image.load(path("parts.exr"));
    ASSERT_EQ(image.rect(), wxRect(0, 0, 2, 1));
    EXPECT_EQ(image.at(0, 0), color_t<float>(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(image.at(1, 0), color_t<float>(0.25f, 0.25f, 0.25f));
}

TEST_F(exr_file_test, an_empty_image_is_not_written)
{
    EXPECT_THROW_MESSAGE(hdri().save(path("empty.exr")), std::runtime_error, "no pixel exists");
    // The refusal must come before a file is created.
    EXPECT_FALSE(std::filesystem::exists(path("empty.exr")));
}

TEST_F(exr_file_test, a_failed_write_keeps_the_old_file_and_leaves_no_temporary_file)
{
    test_image(3, 3).save_exr(path("kept.exr"));
    // Kept to prove that the failed save below did not touch the existing file.
    const std::string old_bytes = read_file(path("kept.exr"));
    // The library refuses to write an image beyond the renderer's limit.
    const hdri too_wide(max_image_dimension + 1, 1);
    EXPECT_THROW_MESSAGE(too_wide.save(path("kept.exr")), std::runtime_error, "error during OpenEXR writing");
    EXPECT_EQ(read_file(path("kept.exr")), old_bytes);
    // The system's reason comes along.
    EXPECT_THROW_MESSAGE(test_image(2, 2).save(path("no/such/folder.exr")), std::runtime_error,
                         "error during OpenEXR writing: cannot create a temporary file for \"" +
                             path("no/such/folder.exr") + "\": No such file or directory");
    int entries = 0;
    // Adds 1 for each regular file. Only kept.exr may remain, so a leftover temporary file would
    // raise the count to 2.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(exr_file_test, a_write_into_a_read_only_folder_gives_the_systems_reason)
{
    const std::string read_only = path("read-only");
    std::filesystem::create_directory(read_only);
    using std::filesystem::perms;
    // Lets other users pass through the temporary folder. Otherwise the child could be denied here
    // already, and the test would not reach the read-only folder.
    std::filesystem::permissions(folder_, perms::owner_all | perms::group_read | perms::group_exec |
                                              perms::others_read | perms::others_exec);
    std::filesystem::permissions(read_only, perms::owner_read | perms::owner_exec | perms::group_read |
                                                perms::group_exec | perms::others_read | perms::others_exec);
    // The superuser writes anywhere: the save runs in a child as an ordinary user.
    int channel[2];
    // Carries the child's message back, since memory changed after the fork is not shared with the
    // parent.
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        // Sent back unchanged when the switch of user fails, so the failed comparison in the
        // parent shows the cause.
        std::string said = "no change of user";
        // An ordinary user needs no switch. For the superuser the group goes first, because after
        // giving up the user id the process may no longer change its group.
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            try {
                test_image(2, 2).save(read_only + "/image.exr");
                said = "saved";
            } catch (const std::exception& e) {
                said = e.what();
            }
        }
        // Leaving by _exit skips destructors and exit handlers, so the child neither removes the
        // test folder nor reports test results of its own.
        if (::write(channel[1], said.data(), said.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[512];
    // Reads until the end of the pipe, which comes only when every writing end is closed; that is
    // why the parent closes its own first.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(said.find("error during OpenEXR writing: cannot create a temporary file for \"" + read_only +
                        "/image.exr\": Permission denied"),
              std::string::npos)
        << said;
    // The refused save must leave no temporary file either.
    EXPECT_TRUE(std::filesystem::is_empty(read_only));
}

TEST(exr_fixture_test, a_tiled_mipmap_file_of_exrmaketiled_reads_its_full_resolution_level)
{
    // Made by exrmaketiled -m -t 4 4 -z zip from a 9 x 5 test_image written here.
    hdri image;
    // Comes from the test data folder, so this test needs no temporary folder.
    image.load(std::string(PELARN_TEST_DATA_DIR) + "/rendering/tiled_mipmap.exr");
    expect_half_equal(image, test_image(9, 5));
}

TEST_F(exr_file_test, exrheader_reads_the_written_header)
{
    if (!on_path("exrheader")) GTEST_SKIP() << "exrheader (Debian package openexr) is not installed";
    test_image(5, 3).save(path("image.exr"));
    // The quotes keep the path one shell argument even if it contains spaces.
    const std::string header = output_of("exrheader '" + path("image.exr") + "'");
    EXPECT_NE(header.find("compression (type compression): piz"), std::string::npos) << header;
    EXPECT_NE(header.find("dataWindow (type box2i): (0 0) - (4 2)"), std::string::npos) << header;
    EXPECT_NE(header.find("lineOrder (type lineOrder): increasing y"), std::string::npos) << header;
    // Alpha is expected too, although the image has only three channels; the writer adds it.
    for (const char* channel : {"R", "G", "B", "A"}) {
        EXPECT_NE(header.find(std::string(channel) + ", 16-bit floating-point"), std::string::npos) << header;
    }
}

TEST_F(exr_file_test, exrmaketiled_copies_of_a_written_file_read_back_with_the_same_pixels)
{
    if (!on_path("exrmaketiled")) GTEST_SKIP() << "exrmaketiled (Debian package openexr) is not installed";
    const hdri image = test_image(37, 21);
    image.save(path("scanlines.exr"));
    // Neither tile size divides 37 x 21 evenly, so partly filled edge tiles are read too: with 8 x
    // 8 tiles, 5 columns and 5 rows are left over. The second run adds smaller mipmap levels, of
    // which only the full one may be read.
    for (const std::string options : {"-t 8 8 -z zip", "-m -t 16 4 -z none"}) {
        const std::string tiled = path("tiled.exr");
        ASSERT_EQ(std::system(("exrmaketiled " + options + " '" + path("scanlines.exr") + "' '" + tiled + "'").c_str()),
                  0);
        {
            // Opening it as a tiled file confirms that the tool made what this test is about. The
            // block closes the file again before the load.
            Imf::TiledRgbaInputFile check(tiled.c_str());
            EXPECT_TRUE(check.isValidLevel(0, 0)) << options;
        }
        hdri back;
        back.load(tiled);
        expect_half_equal(back, image);
    }
}

} // namespace
} // namespace pelarn::test
