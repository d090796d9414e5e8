// The Radiance RGBE module: header lines, the shared-exponent pixel, and flat and
// run-length encoded scanlines in both directions.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "rendering/rgbe_file.h"

namespace pelarn::test {
namespace {

// What `write` puts into a stream, and its result.
std::string written(const std::function<int(std::FILE*)>& write, int expected_result = 0)
{
    // The stream allocates and grows this buffer itself. Pointer and size are dependable only
    // after a flush or close, so the string is built after fclose, and the buffer is then the
    // caller's to free.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(write(stream), expected_result);
    std::fclose(stream);
    // The explicit size matters because the binary output contains zero bytes, at which a plain C
    // string would end.
    std::string bytes(data, size);
    std::free(data);
    return bytes;
}

// Runs `read` on a stream over `bytes`.
int read_from(std::string bytes, const std::function<int(std::FILE*)>& read)
{
    bytes.push_back('\0');  // a memory stream cannot be empty; the extra byte is never reached
    // For input that is not empty the length leaves out the added byte, so the end of the file
    // comes right after the last given byte. The stream reads from this local string and is closed
    // before the string goes away.
    std::FILE* stream = fmemopen(&bytes[0], bytes.size() - 1 == 0 ? 1 : bytes.size() - 1, "rb");
    EXPECT_NE(stream, nullptr);
    const int result = read(stream);
    std::fclose(stream);
    return result;
}

// The values are ints so that the byte values from 128 to 255 can be written as they are; the cast
// keeps their low eight bits.
std::string bytes_of(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

std::vector<unsigned char> encoded(float r, float g, float b)
{
    std::vector<unsigned char> rgbe(4);
    float_to_rgbe(rgbe.data(), r, g, b);
    return rgbe;
}

// One encoded pixel as the four bytes a flat file holds.
std::string flat_pixel(float r, float g, float b)
{
    const std::vector<unsigned char> e = encoded(r, g, b);
    return std::string(e.begin(), e.end());
}

TEST(rgbe_file_test, a_header_without_info_has_exactly_four_lines)
{
    // The arguments are width, then height, but the size line names the height first. Without info
    // the program type falls back to RGBE, and no gamma or exposure line appears.
    const std::string header = written([](std::FILE* f) { return rgbe_write_header(f, 3, 2, nullptr); });
    EXPECT_EQ(header, "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n");
}

TEST(rgbe_file_test, a_header_with_info_reads_back_its_fields)
{
    rgbe_header_info info;
    // A field is written only if its bit is set. The three bits together make the 7 that the
    // reader must report.
    info.valid = rgbe_header_info::valid_program_type | rgbe_header_info::valid_gamma
        | rgbe_header_info::valid_exposure;
    std::snprintf(info.program_type, sizeof(info.program_type), "RADIANCE");
    info.gamma = 2.2f;
    info.exposure = 0.5f;
    const std::string header = written([&](std::FILE* f) { return rgbe_write_header(f, 640, 480, &info); });
    rgbe_header_info back;
    int w = 0;
    int h = 0;
    // If reading fails the outputs mean nothing, so the test stops here.
    ASSERT_EQ(read_from(header, [&](std::FILE* f) { return rgbe_read_header(f, &w, &h, &back); }), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(back.valid, 7);
    EXPECT_STREQ(back.program_type, "RADIANCE");
    EXPECT_FLOAT_EQ(back.gamma, 2.2f);
    EXPECT_FLOAT_EQ(back.exposure, 0.5f);
}

struct header_case {
    const char* name;
    const char* text;
    int result;
    int width;
    int height;
};

void PrintTo(const header_case& c, std::ostream* os) { *os << c.name; }

class rgbe_header_test : public ::testing::TestWithParam<header_case> {};

TEST_P(rgbe_header_test, reads_or_refuses_the_header)
{
    // No row expects -7, so a reader that reports success without storing the sizes is caught.
    int w = -7;
    int h = -7;
    rgbe_header_info info;
    EXPECT_EQ(read_from(GetParam().text, [&](std::FILE* f) { return rgbe_read_header(f, &w, &h, &info); }),
              GetParam().result);
    if (GetParam().result == 0) {
        EXPECT_EQ(w, GetParam().width);
        EXPECT_EQ(h, GetParam().height);
    }
}

// In the rows the result is followed by width and height, the reverse of the size line: -Y 5 +X 7
// is expected as 7, 5. In the same way the oversized numbers give INT_MAX for the height and
// INT_MIN for the width. The rows with -1 carry sizes that are not looked at.
INSTANTIATE_TEST_SUITE_P(
    headers, rgbe_header_test,
    ::testing::Values(
        header_case{"with_comments_and_settings",
                    "#?RADIANCE\n# made by hand\nEXPOSURE=2\nFORMAT=32-bit_rle_rgbe\n\n-Y 5 +X 7\n", 0, 7, 5},
        header_case{"without_program_line", "FORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n", 0, 2, 1},
        header_case{"sizes_without_blanks", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y3+X4\n", 0, 4, 3},
        header_case{"sizes_beyond_int_saturate", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 99999999999 +X -99999999999\n",
                    0, INT_MIN, INT_MAX},
        header_case{"crlf_line_ends", "#?RGBE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 2 +X 3\r\n", -1, 0, 0},
        header_case{"no_format_line", "#?RGBE\nGAMMA=1\n\n-Y 2 +X 3\n", -1, 0, 0},
        header_case{"rows_bottom_up", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n+Y 2 +X 3\n", -1, 0, 0},
        header_case{"columns_right_to_left", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 -X 3\n", -1, 0, 0},
        header_case{"one_size_only", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X\n", -1, 0, 0},
        header_case{"ends_in_the_header", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n", -1, 0, 0},
        header_case{"ends_before_the_size", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n", -1, 0, 0}),
    [](const ::testing::TestParamInfo<header_case>& info) { return std::string(info.param.name); });

TEST(rgbe_file_test, pixels_share_the_exponent_of_the_brightest_channel)
{
    // The brightest channel is 1.0 = 0.5 * 2^1, so the exponent byte is 1 + 128 = 129 and the
    // channels are scaled by 256 / 2 = 128. That gives 128, 64 and 32.
    EXPECT_EQ(encoded(1.0f, 0.5f, 0.25f), (std::vector<unsigned char>{128, 64, 32, 129}));
    EXPECT_EQ(encoded(0.0f, 0.0f, 0.0f), (std::vector<unsigned char>{0, 0, 0, 0}));
    // A brightest channel this small is written as black, with a zero exponent byte.
    EXPECT_EQ(encoded(1e-33f, 0.0f, 0.0f), (std::vector<unsigned char>{0, 0, 0, 0}));
    const unsigned char rgbe[4] = {128, 64, 32, 129};
    float r = 0;
    float g = 0;
    float b = 0;
    // Decoding multiplies by 2^(129 - 136) = 1/128, which returns these powers of two exactly.
    rgbe_to_float(&r, &g, &b, rgbe);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.25f);
    // An exponent byte of 0 means black whatever the other three bytes hold.
    const unsigned char black[4] = {200, 100, 50, 0};
    rgbe_to_float(&r, &g, &b, black);
    EXPECT_EQ(r + g + b, 0.0f);
}

TEST(rgbe_file_test, channels_outside_the_format_saturate_instead_of_wrapping)
{
    // Negative channels and NaN become 0, and infinity becomes the largest value the format can
    // hold. NaN must not take part in finding the brightest channel, or it would spoil the other
    // two.
    EXPECT_EQ(encoded(-1.0f, NAN, INFINITY), (std::vector<unsigned char>{0, 0, 255, 255}));
    // FLT_MAX lies just below 2^128, so its exponent byte would be 128 + 128 = 256, which wraps to
    // 0 and reads as black. It is held at 255 instead, and beside it 1.0 is too small to give a
    // nonzero byte.
    EXPECT_EQ(encoded(FLT_MAX, 1.0f, -0.5f), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(encoded(NAN, NAN, NAN), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST(rgbe_file_test, a_run_of_ten_equal_bytes_is_one_packet)
{
    std::vector<float> pixels;
    for (int i = 0; i < 10; ++i) pixels.insert(pixels.end(), {1.0f, 0.5f, 0.25f});
    const std::string bytes = written([&](std::FILE* f) { return rgbe_write_pixels_rle(f, pixels.data(), 10, 1); });
    // The marker is 2, 2 and the width in two bytes, high byte first. Then the channels follow one
    // after another, the exponents last. A count above 128 is a run of count - 128, so 138
    // followed by 128 stands for ten times 128.
    EXPECT_EQ(bytes, bytes_of({2, 2, 0, 10, 138, 128, 138, 64, 138, 32, 138, 129}));
}

TEST(rgbe_file_test, differing_bytes_become_literal_packets_of_at_most_128)
{
    // Green fixes the scale at 256, so red's byte is i.
    constexpr int width = 130;
    std::vector<float> pixels;
    // 0.999 is the brightest channel as long as red stays below it, and its exponent is 0. Beyond
    // that the bytes checked below stop at red 129, which is 129 / 256.
    for (int i = 0; i < width; ++i) pixels.insert(pixels.end(), {static_cast<float>(i) / 256.0f, 0.999f, 0.0f});
    const std::string bytes = written([&](std::FILE* f) { return rgbe_write_pixels_rle(f, pixels.data(), width, 1); });
    // Four marker bytes, a count with its 128 literals, and a count with the remaining 2 make 136
    // bytes for red. The other channels follow, so the whole is longer.
    ASSERT_GT(bytes.size(), 4u + 1 + 128 + 1 + 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 128);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5 + 127]), 127);
    // 130 - 128 = 2 bytes are left for the second packet. A literal cannot be longer, since a
    // count above 128 would be read as a run.
    EXPECT_EQ(static_cast<unsigned char>(bytes[5 + 128]), 2);
    EXPECT_EQ(bytes.substr(6 + 128, 2), bytes_of({128, 129}));
}

TEST(rgbe_file_test, the_run_length_writer_and_reader_round_trip)
{
    constexpr int width = 50;
    constexpr int height = 3;
    std::vector<float> pixels;
    for (int i = 0; i < width * height; ++i) {
        const float ramp = static_cast<float>(i % 17) / 7.0f;
        // Runs, a two-byte run, and literals mixed in every channel.
        pixels.insert(pixels.end(), {i < 20 ? 0.5f : ramp, (i / 2) % 2 ? 3.0f : 0.01f, 0.0f});
    }
    const std::string bytes = written([&](std::FILE* f) { return rgbe_write_pixels_rle(f, pixels.data(), width, height); });
    // The flat form takes four bytes for a pixel, so a smaller result shows that runs were in fact
    // packed.
    EXPECT_LT(bytes.size(), static_cast<std::size_t>(width * height * 4));
    // Decoded channels are not negative, so a -1 left over marks a place the reader did not fill.
    std::vector<float> back(pixels.size(), -1.0f);
    ASSERT_EQ(read_from(bytes, [&](std::FILE* f) { return rgbe_read_pixels_rle(f, back.data(), width, height); }), 0);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        float expected[3];
        // Encoding loses precision, so the result is compared with each pixel after one pass
        // through the four bytes, not with the original floats. Equal bytes decode to equal
        // floats, which allows an exact comparison.
        const std::vector<unsigned char> e = encoded(pixels[i], pixels[i + 1], pixels[i + 2]);
        rgbe_to_float(&expected[0], &expected[1], &expected[2], e.data());
        for (int c = 0; c < 3; ++c) ASSERT_EQ(back[i + c], expected[c]) << "pixel " << i / 3;
    }
}

TEST(rgbe_file_test, a_file_without_the_scanline_marker_is_read_flat)
{
    std::string bytes;
    // The first pixel encodes to 128, 0, 0, 129, which cannot be taken for a marker starting with
    // 2, 2. Red counts from 1 to 16 over the two rows, so the last value shows that both were read
    // in order.
    for (int i = 0; i < 16; ++i) bytes += flat_pixel(static_cast<float>(i + 1), 0.0f, 0.0f);
    std::vector<float> back(16 * 3);
    ASSERT_EQ(read_from(bytes, [&](std::FILE* f) { return rgbe_read_pixels_rle(f, back.data(), 8, 2); }), 0);
    EXPECT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[15 * 3], 16.0f);
}

TEST(rgbe_file_test, a_flat_rest_after_an_encoded_scanline_reads_only_the_remaining_pixels)
{
    std::vector<float> first(8 * 3, 0.5f);
    std::string bytes = written([&](std::FILE* f) { return rgbe_write_pixels_rle(f, first.data(), 8, 1); });
    // These pixels start with 128 instead of a marker, so the reader changes to flat in the second
    // row. It has to ask for the 8 pixels left; asking for all 16 would run into the end of the
    // file.
    for (int i = 0; i < 8; ++i) bytes += flat_pixel(2.0f, 2.0f, 2.0f);
    std::vector<float> back(16 * 3);
    ASSERT_EQ(read_from(bytes, [&](std::FILE* f) { return rgbe_read_pixels_rle(f, back.data(), 8, 2); }), 0);
    // The checks sit at the seam: the last pixel of the encoded row, the first of the flat one,
    // and the very last channel.
    EXPECT_EQ(back[7 * 3], 0.5f);
    EXPECT_EQ(back[8 * 3], 2.0f);
    EXPECT_EQ(back[15 * 3 + 2], 2.0f);
}

struct flat_width_case {
    const char* name;
    int width;
};

void PrintTo(const flat_width_case& c, std::ostream* os) { *os << c.name; }

// The marker can describe widths from 8 to 32767, so the two cases lie just outside that range at
// either end.
class rgbe_flat_width_test : public ::testing::TestWithParam<flat_width_case> {};

TEST_P(rgbe_flat_width_test, is_written_and_read_flat)
{
    const int width = GetParam().width;
    std::vector<float> pixels(static_cast<std::size_t>(width) * 3, 1.0f);
    const std::string bytes = written([&](std::FILE* f) { return rgbe_write_pixels_rle(f, pixels.data(), width, 1); });
    // Exactly four bytes for a pixel leaves no room for a marker or counts.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(width) * 4);
    EXPECT_EQ(bytes.substr(0, 4), bytes_of({128, 128, 128, 129}));
    // A marker-like first pixel is still a pixel at these widths.
    std::string marked = bytes;
    // At width 7 these four bytes are just what a marker for that width would look like, so the
    // reader has to decide by the width before it looks at the bytes.
    marked.replace(0, 4, bytes_of({2, 2, 0, width < 256 ? width : 0}));
    std::vector<float> back(pixels.size());
    ASSERT_EQ(read_from(marked, [&](std::FILE* f) { return rgbe_read_pixels_rle(f, back.data(), width, 1); }), 0);
    float expected[3];
    rgbe_to_float(&expected[0], &expected[1], &expected[2], reinterpret_cast<const unsigned char*>(marked.data()));
    EXPECT_EQ(back[0], expected[0]);
    // The second pixel is still 1.0, so the first four bytes were used up as one pixel and nothing
    // has shifted.
    EXPECT_EQ(back[3], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(widths, rgbe_flat_width_test,
                         ::testing::Values(flat_width_case{"narrower_than_8", 7},
                                           flat_width_case{"wider_than_32767", 32768}),
                         [](const ::testing::TestParamInfo<flat_width_case>& info) {
                             return std::string(info.param.name);
                         });

struct bad_scanline_case {
    const char* name;
    std::string bytes;  // after the scanline marker of an 8 pixel scanline
};

void PrintTo(const bad_scanline_case& c, std::ostream* os) { *os << c.name; }

class rgbe_bad_scanline_test : public ::testing::TestWithParam<bad_scanline_case> {};

TEST_P(rgbe_bad_scanline_test, fails)
{
    // The marker in front is valid and names the right width, so the failure has to come from the
    // bytes of the case.
    const std::string bytes = bytes_of({2, 2, 0, 8}) + GetParam().bytes;
    std::vector<float> back(8 * 3);
    EXPECT_EQ(read_from(bytes, [&](std::FILE* f) { return rgbe_read_pixels_rle(f, back.data(), 8, 1); }), -1);
}

// A count of 0 would make no progress. The overlong counts would write past the 8 places of a
// channel; 5 + 4 = 9 does so although each run fits alone. The last three end early: inside a
// literal, between a count and its value, and after the first of four channels.
INSTANTIATE_TEST_SUITE_P(
    scanlines, rgbe_bad_scanline_test,
    ::testing::Values(bad_scanline_case{"count_zero", bytes_of({0, 1})},
                      bad_scanline_case{"run_past_the_block", bytes_of({128 + 9, 1})},
                      bad_scanline_case{"literal_past_the_block", bytes_of({9, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
                      bad_scanline_case{"run_then_overlong_run", bytes_of({128 + 5, 1, 128 + 4, 1})},
                      bad_scanline_case{"truncated_literal", bytes_of({8, 1, 2, 3})},
                      bad_scanline_case{"truncated_block", bytes_of({128 + 8, 1, 128 + 8})},
                      bad_scanline_case{"missing_channels", bytes_of({128 + 8, 1})}),
    [](const ::testing::TestParamInfo<bad_scanline_case>& info) { return std::string(info.param.name); });

TEST(rgbe_file_test, a_scanline_of_another_width_fails)
{
    // The marker names a width of 9 while the reader is asked for 8. That is an error and not a
    // reason to read the marker as a flat pixel.
    std::vector<float> pixels(9 * 3, 1.0f);
    const std::string bytes = written([&](std::FILE* f) { return rgbe_write_pixels_rle(f, pixels.data(), 9, 1); });
    std::vector<float> back(8 * 3);
    EXPECT_EQ(read_from(bytes, [&](std::FILE* f) { return rgbe_read_pixels_rle(f, back.data(), 8, 1); }), -1);
}

TEST(rgbe_file_test, a_literal_packet_of_128_bytes_is_valid)
{
    constexpr int width = 128;
    std::string bytes = bytes_of({2, 2, 0, width});
    // Each channel is a single packet, a count of 128 and as many bytes. The count sits right at
    // the border, because 129 would already be a run of one.
    for (int channel = 0; channel < 4; ++channel) {
        bytes.push_back(static_cast<char>(128));
        for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(channel == 3 ? 129 : i));
    }
    std::vector<float> back(width * 3);
    ASSERT_EQ(read_from(bytes, [&](std::FILE* f) { return rgbe_read_pixels_rle(f, back.data(), width, 1); }), 0);
    // Red byte 127 with exponent byte 129 decodes to 127 * 2^-7 = 127/128.
    EXPECT_EQ(back[127 * 3], 127.0f / 128.0f);
}

TEST(rgbe_file_test, a_short_flat_file_fails)
{
    // There is room for four pixels but the file holds one, so the reader has to notice the
    // missing three.
    std::vector<float> back(4 * 3);
    EXPECT_EQ(read_from(flat_pixel(1, 1, 1), [&](std::FILE* f) { return rgbe_read_pixels(f, back.data(), 4); }), -1);
}

// The reading function is part of the case, because pixels, scanlines and headers each have their
// own entry point but must report the same message.
struct short_read_case {
    const char* name;
    std::string bytes;
    std::function<int(std::FILE*)> read;
};

void PrintTo(const short_read_case& c, std::ostream* os) { *os << c.name; }

class rgbe_short_read_test : public ::testing::TestWithParam<short_read_case> {};

// A file cut short sets no error number: the message names the end of the file
// rather than the "Success" of an unset error number.
TEST_P(rgbe_short_read_test, says_the_file_ended)
{
    ::testing::internal::CaptureStderr();
    const int result = read_from(GetParam().bytes, GetParam().read);
    // This call ends the capture and gives stderr back. The text is compared whole, so a second
    // message or an added line would fail as well.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(printed, "RGBE read error: unexpected end of file\n");
}

// The read functions of the cases capture nothing and share this buffer. Its 8 pixels are enough
// for the largest read, and its contents are not looked at.
std::vector<float>& short_read_pixels()
{
    static std::vector<float> pixels(8 * 3);
    return pixels;
}

int read_header_of(std::FILE* f)
{
    int w = 0;
    int h = 0;
    // The header info may be null when the caller does not need the fields. The sizes are dropped
    // too, since the cases using this end before a complete header.
    return rgbe_read_header(f, &w, &h, nullptr);
}

// The files stop at different depths: after one of four flat pixels, after three of eight promised
// literals, halfway through the marker, and in the header before or after its blank line.
INSTANTIATE_TEST_SUITE_P(
    files, rgbe_short_read_test,
    ::testing::Values(
        short_read_case{"flat_pixels", flat_pixel(1, 1, 1),
                        [](std::FILE* f) { return rgbe_read_pixels(f, short_read_pixels().data(), 4); }},
        short_read_case{"encoded_scanline", bytes_of({2, 2, 0, 8, 8, 1, 2, 3}),
                        [](std::FILE* f) { return rgbe_read_pixels_rle(f, short_read_pixels().data(), 8, 1); }},
        short_read_case{"scanline_marker", bytes_of({2, 2}),
                        [](std::FILE* f) { return rgbe_read_pixels_rle(f, short_read_pixels().data(), 8, 1); }},
        short_read_case{"header_before_the_size_line", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n", read_header_of},
        short_read_case{"header_without_a_blank_line", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", read_header_of}),
    [](const ::testing::TestParamInfo<short_read_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelarn::test
