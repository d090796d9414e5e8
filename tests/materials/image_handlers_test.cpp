// Every picture format the toolkit decodes, as a texture image: a file of a few bytes
// claiming 16000 x 16000 pixels (more than the memory budget leaves) is refused from
// its header, naming the file and the figures, before the decoder allocates for it;
// a file whose counts and offsets lead the toolkit's own decoder astray costs that
// picture and nothing else; and small pictures of every format the toolkit writes
// still read.
#include "materials/image_handlers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imagtga.h>
#include <wx/mstream.h>

#include "materials/materials_test.h"
#include "materials/texture_image.h"
#include "support/picture_headers.h"
#include "materials/picture_decoder.h"
#include "util/memory_budget.h"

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

// A case's file name as a test name: "small.ani" becomes "small_ani".
template <class Case>
std::string file_case_name(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// The smallest GIF: one pixel. The toolkit writes no GIF of a true-colour picture.
std::string one_pixel_gif()
{
    return std::string("GIF89a\1\0\1\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35);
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
    // A control group with 1 GiB left: the texture's pixels are bounded by the budget.
    const std::string group = make_temp_dir("pelarn_picture_budget_");
    std::ofstream(group + "/memory.max") << (std::uint64_t(2) << 30);
    std::ofstream(group + "/memory.current") << (std::uint64_t(1) << 30);
    set_control_group_source(group, "0::/\n");
    // The process's peak resident size starts again from what it holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = process_status_bytes("VmRSS");
    texture_image t;
    // Sixteen bytes a pixel, and the decoder's own copy: a byte a pixel for GIF, four for TIFF.
    const std::string extension = std::filesystem::path(path).extension().string();
    const std::uint64_t bytes_per_pixel = 16 + (extension == ".gif" ? 1 : extension == ".tif" ? 4 : 0);
    EXPECT_THROW_MESSAGE(t.load(path), std::runtime_error,
                         "failed to open the texture image '" + path + "': the picture of 16000 x 16000 pixels needs " +
                             std::to_string(16000ull * 16000 * bytes_per_pixel / (1 << 20)) +
                             " MB of memory, but only 1024 MB are available");
    set_control_group_source("", "");
    std::filesystem::remove_all(group);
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
    file_case_name<hostile_picture>);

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
    const std::string gif = folder + "/picture.gif";
    std::ofstream(gif, std::ios::binary) << one_pixel_gif();
    EXPECT_EQ(read_picture_file(gif, limit, "failed").GetSize(), wxSize(1, 1));
}

// The bytes the toolkit writes for a small picture in `type`.
std::string encoded_picture(wxBitmapType type)
{
    wxImage picture(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) picture.SetRGB(x, y, 80 * x, 200 * y, 40);
    wxMemoryOutputStream out;
    ensure_image_handlers();
    EXPECT_TRUE(picture.SaveFile(out, type));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

std::string with_bytes(std::string bytes, std::size_t at, const std::string& replacement)
{
    return bytes.replace(at, replacement.size(), replacement);
}

// The bytes are made when the case runs: the toolkit writes some of them, and it is
// not set up while the table is built. Damaged pictures reach the toolkit's decoders,
// which run in a process of their own: each is refused with the decoder's complaint
// or with what became of the decoder (where the reason starts with the text given),
// or decoded where the decoder makes something of it (no reason: a decoder that reads
// memory past its tables may make something one time and crash the next), and the
// program goes on to read the next picture.
struct malformed_picture {
    const char* name;
    std::string (*bytes)();
    const char* reason;
};

void PrintTo(const malformed_picture& c, std::ostream* os) { *os << c.name; }

class malformed_picture_test : public materials_test, public ::testing::WithParamInterface<malformed_picture> {};

TEST_P(malformed_picture_test, is_refused_with_its_reason_and_the_next_picture_reads)
{
    const std::string path = folder + "/" + GetParam().name;
    std::ofstream(path, std::ios::binary) << GetParam().bytes();
    try {
        read_picture_file(path, {256, 65536, 8}, "failed");
        EXPECT_EQ(GetParam().reason, nullptr) << "read";
    } catch (const std::runtime_error& e) {
        if (GetParam().reason) EXPECT_THAT(message_of(e), ::testing::StartsWith(std::string("failed: ") + GetParam().reason));
    }
    const std::string good = folder + "/good.tga";
    std::ofstream(good, std::ios::binary) << encoded_picture(wxBITMAP_TYPE_TGA);
    EXPECT_EQ(read_picture_file(good, {256, 65536, 8}, "failed").GetSize(), wxSize(3, 2));
}

std::string icon() { return encoded_picture(wxBITMAP_TYPE_ICO); }
std::string mapped_tga_start()
{
    return picture_bytes({0, 1, 1}) + le16(0) + le16(2) + picture_bytes({24}) + le16(0) +
                                     le16(0) + le16(2) + le16(1) + picture_bytes({8, 0}) +
                                     picture_bytes({0, 0, 255, 255, 0, 0});
}
std::string rle_tga_start()
{
    return picture_bytes({0, 0, 10, 0, 0, 0, 0, 0}) + le16(0) + le16(0) + le16(2) + le16(2) +
                                  picture_bytes({24, 0});
}
// An IFF bitmap of 2 x 1 pixels in one plane, up to its body.
std::string iff_start(std::uint32_t transparent = 0)
{
    return "FORM" + be32(46) + "ILBM" + "BMHD" + be32(20) + be16(2) + be16(1) + std::string(4, '\0') +
           picture_bytes({1, 0, 0, 0}) + be16(transparent) + picture_bytes({10, 11}) + be16(2) + be16(1);
}

INSTANTIATE_TEST_SUITE_P(
    formats, malformed_picture_test,
    ::testing::Values(
        // Animated cursors whose header counts more than the file holds, which the
        // toolkit's decoder indexes by regardless.
        malformed_picture{"one_frame_two_steps.ani", [] { return std::string(ani_file({icon()}, 1, 2)); },
                          "the picture decoder ended with signal"},
        malformed_picture{"three_frames_four_steps.ani", [] { return std::string(ani_file({icon()}, 3, 4)); },
                          "the picture decoder ended with signal"},
        malformed_picture{"hundred_frames.ani", [] { return std::string(ani_file({icon()}, 100, 100)); },
                          "the picture decoder ended with signal"},
        malformed_picture{"billion_steps.ani", [] { return std::string(ani_file({icon()}, 3, 1000000000)); },
                          "the picture decoder ended with signal"},
        malformed_picture{"billion_steps_one_frame.ani", [] { return std::string(ani_file({icon()}, 1, 1000000000)); },
                          "the picture decoder ended with signal"},
        malformed_picture{"sequence_past_the_frames.ani", [] { return std::string(ani_file({icon()}, 1, 2, "seq " + le32(8) + le32(0) + le32(5))); },
                          nullptr},
        malformed_picture{"short_sequence.ani", [] { return std::string(ani_file({icon()}, 1, 3, "seq " + le32(8) + le32(0) + le32(0))); },
                          "the decoder could not read it"},
        malformed_picture{"cut.ani", [] { return std::string(ani_file({icon()}).substr(0, 100)); },
                          "the decoder could not read it"},
        malformed_picture{"broken_frame.ani", [] { return std::string(ani_file({with_bytes(icon(), 18, le32(5000))})); },
                          "the decoder could not read it"},
        malformed_picture{"far_icon.ico", [] { return std::string(with_bytes(icon(), 18, le32(5000))); },
                          "the decoder could not read it"},
        malformed_picture{"far_icon.cur", [] { return with_bytes(encoded_picture(wxBITMAP_TYPE_CUR), 18, le32(5000)); },
                          "the decoder could not read it"},
        malformed_picture{"huge_palette.bmp",
                          [] {
                              return "BM" + le32(70) + le32(0) + le32(54) + le32(40) + le32(2) + le32(2) + le16(1) +
                                     le16(8) + le32(0) + le32(0) + le32(0) + le32(0) + le32(100000) + le32(0) +
                                     std::string(16, '\0');
                          },
                          "BMP: header has biClrUsed=100000 when biBitCount=8."},
        malformed_picture{"cut.bmp", [] { return std::string(encoded_picture(wxBITMAP_TYPE_BMP).substr(0, 60)); },
                          "Error in reading image DIB."},
        malformed_picture{"narrow_rows.pcx", [] { return std::string(with_bytes(encoded_picture(wxBITMAP_TYPE_PCX), 66, le16(1))); },
                          "PCX: image format unsupported"},
        malformed_picture{"index_past_the_map.tga", [] { return std::string(mapped_tga_start() + picture_bytes({0, 5})); },
                          nullptr},
        malformed_picture{"long_run.tga", [] { return std::string(rle_tga_start() + picture_bytes({0x84, 1, 2, 3})); },
                          "TGA: couldn't read image data."},
        malformed_picture{"wide_codes.gif", [] { return std::string(with_bytes(one_pixel_gif(), 29, picture_bytes({12}))); },
                          nullptr},
        malformed_picture{"missing_rows.xpm", [] { return std::string("/* XPM */\nstatic char *p[] = {\n\"2 3 1 1\",\n\"a c #FF0000\",\n\"aa\",\n};\n"); },
                          "XPM: truncated image data at line 3!"},
        malformed_picture{"long_body.iff", [] { return std::string(iff_start() + "BODY" + be32(4000) + picture_bytes({0x40, 0})); },
                          nullptr},
        // Found by the picture fuzzer.
        malformed_picture{"map_from_entry_65531.tga",
                          [] {
                              return picture_bytes({0, 1, 1}) + le16(65531) + le16(2) + picture_bytes({24}) + le16(0) +
                                     le16(0) + le16(2) + le16(1) + picture_bytes({8, 0, 0, 0, 255, 255, 0, 0, 0, 1});
                          },
                          nullptr},
        malformed_picture{"transparent_past_the_map.iff",
                          [] {
                              return iff_start(16384) + "CMAP" + be32(6) + picture_bytes({0, 0, 0, 255, 255, 255}) +
                                     "BODY" + be32(2) + picture_bytes({0x40, 0});
                          },
                          nullptr},
        malformed_picture{"unended_comment.xpm",
                          [] { return std::string("/* XPM */\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"\n/* no end"); },
                          nullptr},
        malformed_picture{"stray_comment_end.xpm",
                          [] { return std::string("/* XPM */ixel */\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"\n"); },
                          nullptr},
        malformed_picture{"two_strings_on_a_line.xpm",
                          [] { return std::string("/* XPM */\n\"1 1 1 1\", \"a c #FF0000\",\n\"a\"\n"); },
                          nullptr},
        malformed_picture{"cut_frame.gif",
                          [] {
                              return "GIF80a" + le16(1) + le16(1) + picture_bytes({0x80, 0, 0, 11, 0, 255, 255, 255, 0, 0, 0}) +
                                     picture_bytes({0x2C}) + le16(0) + le16(0) + le16(1) + le16(1) +
                                     picture_bytes({0xF8, 2, 2, 0x44, 1, 0, 0x3B});
                          },
                          // The GIF decoder crashes on it or complains, as its heap happens to lie.
                          nullptr},
        malformed_picture{"far_directory.tif",
                          [] { return "MM" + be16(43) + be16(8) + be16(0) + be32(0x274DFFFF) + be32(0xFFFFFFFF) + std::string(64, '\xFF'); },
                          "image: Seek error accessing TIFF directory"},
        // A closing quote at the very end, and a comment straight after another one
        // (the decoder steps over the character after each comment, so the second
        // stays, and with it a quote), send the decoder's string search past its buffer.
        malformed_picture{"ends_on_a_quote.xpm", [] { return std::string("/* XPM */\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\""); },
                          nullptr},
        malformed_picture{"quote_in_a_second_comment.xpm",
                          [] { return std::string("/* XPM *//* \" */\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"\n};\n"); },
                          "XPM: incorrect header format!"},
        // The reader copies each string over the text it dropped before it; a first
        // string right behind the header has no such text, and blanks put there would
        // change which comments the reader takes out (as the picture fuzzer found).
        malformed_picture{"glued_first_string.xpm",
                          [] { return std::string("/* XPM */\"1 1 1 1\",\n\"a c #FF0000/* x */\",\n\"a\"\n};\n"); },
                          nullptr},
        // libpng reads a chunk to the length it claims, a few bytes at a time, long past
        // the file's end: these 102 bytes of 3 x 2 pixels kept it busy for a minute.
        malformed_picture{"long_chunk.png",
                          [] {
                              return std::string("\x89PNG\x0d\x0a\x1a\x0a\x00\x00\x00\x0dIHDR\x00\x00\x00\x03\x00\x00\x00\x02\x08\x06\x00"
                                                 "\x00\x00\x9dtf\x1a\x00\x00\x00\x04sBITNSt6locale5!IDAT\x08\x99\x05\xc1\x01\x0d\x00"
                                                 "0\x08\x00 \xdc\x1e\xc6" "8\x96" "0\xd5\x0b\xd9J!\xc8-\x14%\x01\x8d\xa2\xa2\xa2\xa2\xa2"
                                                 "\x7f\x00\x00\x00IEND\xae" "B`\x82",
                                                 102);
                          },
                          "its chunk \"IDAT\" claims 1818572065 bytes, past the end of the file"},
        malformed_picture{"maxval_0.ppm", [] { return std::string("P6 1 1 0\n"); }, "the picture has the maxval 0 (a PNM maxval is 1 to 65535)"}),
    file_case_name<malformed_picture>);

// The seeds of the picture fuzzer are small sound files of every format start-up
// registers, some made by the toolkit and some by hand (animated cursors, run-length
// coded and colour-mapped TGA, IFF): the checks before decoding take each of them.
TEST_F(materials_test, every_seed_of_the_picture_fuzzer_reads)
{
    std::set<std::string> formats;
    for (const auto& format : std::filesystem::directory_iterator(std::string(PELARN_SOURCE_DIR) + "/fuzz/corpus/picture_file")) {
        for (const auto& seed : std::filesystem::directory_iterator(format.path())) {
            EXPECT_NO_THROW(read_picture_file(seed.path().string(), {256, 65536, 8}, "failed")) << seed.path();
            formats.insert(format.path().filename().string());
        }
    }
    EXPECT_EQ(formats.size(), wxImage::GetHandlers().GetCount());
}

// The toolkit's XPM reader copies each string down over the text it has dropped
// before it; a string longer than that text makes the copy overlap its source: a
// wide row of a picture of few colours, even in a file the toolkit wrote itself, or
// (as the picture fuzzer found) a first string straight after the header comment.
// The copy still gives the picture's pixels.
TEST_F(materials_test, an_xpm_whose_strings_outgrow_the_text_before_them_reads_with_its_pixels)
{
    wxImage picture(2000, 2);
    for (int x = 0; x < 2000; ++x) picture.SetRGB(x, x % 2, 200, 7, 9);
    wxMemoryOutputStream out;
    ASSERT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_XPM));
    std::string written(out.GetSize(), '\0');
    out.CopyTo(&written[0], written.size());
    const std::string unheaded = "/* XPM */\"3 2 2 1\"\n\"  c #000000\"\n\"X c #C80709\"\n\"X X\"\n\" X \"\n";
    for (const std::string& text : {written, unheaded}) {
        const std::string path = folder + "/outgrown.xpm";
        std::ofstream(path, std::ios::binary) << text;
        const wxImage read = read_picture_file(path, {4096, 1 << 20, 8}, "failed");
        ASSERT_EQ(read.GetSize(), text == written ? wxSize(2000, 2) : wxSize(3, 2));
        for (const int x : {0, 1, read.GetWidth() - 2, read.GetWidth() - 1})
            for (const int y : {0, 1}) EXPECT_EQ(read.GetRed(x, y), x % 2 == y ? 200 : 0) << x << "," << y;
    }
}

// Stands for a decoder that makes more of a file than its header said.
class oversized_decoder : public wxImageHandler {
public:
    oversized_decoder()
    {
        SetName("oversized decoder");
        SetType(wxBITMAP_TYPE_TGA);
    }
    bool LoadFile(wxImage* image, wxInputStream&, bool, int) override { return image->Create(300, 200); }

protected:
    bool DoCanRead(wxInputStream&) override { return true; }
};

TEST_F(materials_test, a_picture_decoded_larger_than_its_header_said_is_still_held_to_the_limit)
{
    const std::string path = folder + "/small.tga";
    std::ofstream(path, std::ios::binary) << encoded_picture(wxBITMAP_TYPE_TGA);
    const picture_size_limit limit{256, 65536, 8};
    ASSERT_EQ(read_picture_file(path, limit, "failed").GetSize(), wxSize(3, 2));
    // The toolkit keeps one handler of a type: the stand-in takes the TGA decoder's place.
    wxImage::RemoveHandler(wxImage::FindHandler(wxBITMAP_TYPE_TGA)->GetName());
    wxImage::InsertHandler(new oversized_decoder);
    // The stand-in lives in this process: the toolkit decodes here.
    picture_decoder_settings in_process;
    in_process.in_process = true;
    set_picture_decoder_settings(in_process);
    struct restore_decoder {
        ~restore_decoder()
        {
            wxImage::RemoveHandler("oversized decoder");
            wxImage::AddHandler(new wxTGAHandler);
            set_picture_decoder_settings(picture_decoder_settings());
        }
    } const restoring;
    EXPECT_THROW_MESSAGE(read_picture_file(path, limit, "failed"), std::runtime_error,
                         "failed: it is too large (300 x 200 pixels; the limit is 256 on each side and 65536 in all)");
}

} // namespace
} // namespace pelarn::test
