/*
 * Encodes float RGB triples as 4-byte pixels with a shared exponent, and decodes them again,
 * behind a text header. The header call comes first and a pixel call follows on the same stream,
 * because the pixel calls start at the current position and take their dimensions from the caller.
 * The run-length writer turns each scanline into four channel blocks and packs them one by one;
 * the reader unpacks the blocks and gathers the bytes back into pixels. Both hand over to the flat
 * calls for widths outside the encodable range. The helpers print the diagnostic and return -1,
 * which their callers pass straight up.
 */
#include "rendering/rgbe_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace pelarn {

namespace {

// Header lines are read through a buffer of this size, so longer lines arrive in
// pieces, each treated as a line of its own.
constexpr int header_line_size = 128;
// The newline belongs to the constant: the header reader compares whole lines with it, and the
// writer adds a second one, which makes the blank line that ends the settings.
constexpr const char* format_line = "FORMAT=32-bit_rle_rgbe\n";
constexpr const char* default_program_type = "RGBE";
// The 4-byte prefix of a run-length encoded scanline: 2, 2, then the width.
constexpr unsigned char rle_marker = 2;
// Runs shorter than this are cheaper as literal bytes.
constexpr int min_run_length = 4;
// A run is stored as 128 plus its length, so 127 gives 255, the most a byte can hold.
constexpr int max_run_length = 127;
// A count byte of exactly 128 still means literal bytes, since only larger counts are read as
// runs.
constexpr int max_literal_length = 128;
// A packet count above this is a run of (count - 128) bytes.
constexpr int run_flag = 128;
// Below this the brightest channel encodes as black.
constexpr float smallest_encoded_value = 1e-32f;
// The exponent byte is the binary exponent plus this.
constexpr int exponent_bias = 128;
// The largest channel value the exponent byte 255 can hold: 255 * 2^(255 - 136).
constexpr float largest_encoded_value = 255.0f * 0x1p119f;

// A file that simply ends leaves errno at 0, where perror would report "Success".
int read_error(std::FILE* stream)
{
    if (std::feof(stream)) {
        std::fprintf(stderr, "RGBE read error: unexpected end of file\n");
        return -1;
    }
    std::perror("RGBE read error");
    return -1;
}

// Prints the errno left by the failed stream call, so nothing that may change errno can come
// between that call and this one.
int write_error()
{
    std::perror("RGBE write error");
    return -1;
}

int format_error(const char* detail)
{
    std::fprintf(stderr, "RGBE bad file format: %s\n", detail);
    return -1;
}

int memory_error(const char* detail)
{
    std::fprintf(stderr, "RGBE error: %s\n", detail);
    return -1;
}

bool starts_with(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// "NAME=<number>" as sscanf's "NAME=%g" reads it.
bool read_float_setting(const char* line, const char* name, float* value)
{
    if (!starts_with(line, name)) return false;
    const char* start = line + std::strlen(name);
    char* end = nullptr;
    const float v = std::strtof(start, &end);
    // With no number after the name, as in "GAMMA=abc", strtof leaves end at start and the
    // caller's value stays untouched. Text after a number is ignored.
    if (end == start) return false;
    *value = v;
    return true;
}

// The size line as sscanf's "-Y %d +X %d" reads it: a blank in the pattern matches
// any white space, numbers may carry a sign. Numbers beyond int saturate, so the
// caller's bounds refuse them.
bool read_size_line(const char* line, int* height, int* width)
{
    // The three lambdas below share and advance this cursor, so the order in which they are called
    // is the grammar of the line. Whatever follows the width is not looked at.
    const char* p = line;
    auto skip_space = [&p] {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    };
    auto literal = [&p](const char* text) {
        for (; *text; ++text, ++p) {
            if (*p != *text) return false;
        }
        return true;
    };
    auto number = [&p, &skip_space](int* out) {
        skip_space();
        // Looks past one sign for a digit, because strtoll returns 0 for text without a number,
        // which could not be told from a real 0.
        const char* digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
        if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
        char* end = nullptr;
        errno = 0;
        // On overflow strtoll still consumes all the digits, so the cursor lands behind the number
        // and parsing can go on.
        const long long v = std::strtoll(p, &end, 10);
        p = end;
        *out = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
        return true;
    };
    // Parsed into locals so that the caller's sizes change only when the whole line matches.
    int h = 0;
    int w = 0;
    if (!literal("-Y")) return false;
    skip_space();
    if (!number(&h)) return false;
    skip_space();
    if (!literal("+X")) return false;
    skip_space();
    if (!number(&w)) return false;
    *height = h;
    *width = w;
    return true;
}

std::size_t pixel_count_of(int width, int height)
{
    // A negative side converted to size_t would become an enormous count. Widening both sides
    // before the product also keeps it out of int arithmetic.
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// One channel block of a scanline as packets: runs of at least min_run_length equal
// bytes, literal packets for the bytes between.
int write_bytes_rle(std::FILE* stream, const unsigned char* data, int size)
{
    // Everything before cur has been written; begin is where the candidate run starts.
    int cur = 0;
    while (cur < size) {
        // For 7 7 9 9 9 9 9 the scan stops with begin 2, previous 2 and run 5, and the packets are
        // 130 7 and 133 9. For 1 2 3 3 3 3 it stops with begin 2, previous 1 and run 4, and the
        // packets are 2 1 2 and 132 3.
        int begin = cur;
        int run = 0;
        int previous = 0;
        // Steps over short runs until a long one or the end of the block. At the end begin equals
        // size and run is 0, so no run packet follows the remaining bytes.
        while (run < min_run_length && begin < size) {
            begin += run;
            previous = run;
            run = 0;
            while (begin + run < size && run < max_run_length && data[begin + run] == data[begin]) ++run;
        }
        // The bytes before the long run are a short run of their own.
        if (previous > 1 && previous == begin - cur) {
            const unsigned char packet[2] = {static_cast<unsigned char>(run_flag + previous), data[cur]};
            if (std::fwrite(packet, sizeof(packet), 1, stream) < 1) return write_error();
            cur = begin;
        }
        while (cur < begin) {
            // Longer stretches are split: 300 bytes go out as packets of 128, 128 and 44.
            const int literal = std::min(begin - cur, max_literal_length);
            const unsigned char count = static_cast<unsigned char>(literal);
            if (std::fwrite(&count, 1, 1, stream) < 1) return write_error();
            if (std::fwrite(data + cur, static_cast<std::size_t>(literal), 1, stream) < 1) return write_error();
            cur += literal;
        }
        if (run >= min_run_length) {
            const unsigned char packet[2] = {static_cast<unsigned char>(run_flag + run), data[begin]};
            if (std::fwrite(packet, sizeof(packet), 1, stream) < 1) return write_error();
            cur += run;
        }
    }
    return 0;
}

// One channel block of `size` bytes from its packets.
int read_bytes_rle(std::FILE* stream, unsigned char* block, int size)
{
    int filled = 0;
    while (filled < size) {
        int count = std::fgetc(stream);
        if (count == EOF) return read_error(stream);
        const bool is_run = count > run_flag;
        if (is_run) count -= run_flag;
        // Checked before anything is stored, so a packet cannot write past the block or spill into
        // the next channel. A count of 0 would add nothing to the block, so it is refused as well.
        if (count == 0 || count > size - filled) return format_error("bad scanline data");
        if (is_run) {
            const int value = std::fgetc(stream);
            if (value == EOF) return read_error(stream);
            std::memset(block + filled, value, static_cast<std::size_t>(count));
        } else if (std::fread(block + filled, static_cast<std::size_t>(count), 1, stream) < 1) {
            return read_error(stream);
        }
        filled += count;
    }
    return 0;
}

} // namespace

int rgbe_write_header(std::FILE* stream, int width, int height, const rgbe_header_info* info)
{
    const bool named = info && (info->valid & rgbe_header_info::valid_program_type);
    // The name field may fill all 16 characters without a terminator.
    if (std::fprintf(stream, "#?%.15s\n", named ? info->program_type : default_program_type) < 0) {
        return write_error();
    }
    if (info && (info->valid & rgbe_header_info::valid_gamma)) {
        if (std::fprintf(stream, "GAMMA=%g\n", static_cast<double>(info->gamma)) < 0) return write_error();
    }
    if (info && (info->valid & rgbe_header_info::valid_exposure)) {
        if (std::fprintf(stream, "EXPOSURE=%g\n", static_cast<double>(info->exposure)) < 0) return write_error();
    }
    if (std::fprintf(stream, "%s\n", format_line) < 0) return write_error();
    if (std::fprintf(stream, "-Y %d +X %d\n", height, width) < 0) return write_error();
    return 0;
}

// Reads the optional program line, the settings up to a blank line and then the size line, which
// leaves the stream at the first pixel byte. On failure info may be partly filled, while width and
// height are set only on success.
int rgbe_read_header(std::FILE* stream, int* width, int* height, rgbe_header_info* info)
{
    if (info) *info = rgbe_header_info();
    char line[header_line_size];
    if (!std::fgets(line, header_line_size, stream)) return read_error(stream);
    // A first line without "#?" is kept and goes through the settings loop below. With a null info
    // a "#?" line goes there too and is passed over like an unknown setting.
    if (info && line[0] == '#' && line[1] == '?') {
        info->valid |= rgbe_header_info::valid_program_type;
        std::size_t i = 0;
        // Stops one short of the array to leave room for the terminator, so a name is cut at 15
        // characters or at its first white space.
        for (; i + 1 < sizeof(info->program_type); ++i) {
            const char c = line[i + 2];
            if (c == '\0' || std::isspace(static_cast<unsigned char>(c))) break;
            info->program_type[i] = c;
        }
        info->program_type[i] = '\0';
        if (!std::fgets(line, header_line_size, stream)) return read_error(stream);
    }
    bool found_format = false;
    // fgets keeps the newline, so a blank line starts with it. Lines that match no setting are
    // skipped.
    while (line[0] != '\0' && line[0] != '\n') {
        float value = 0.0f;
        // The whole line must be equal, so another pixel format or trailing characters do not
        // count as a match.
        if (std::strcmp(line, format_line) == 0) {
            found_format = true;
        } else if (info && read_float_setting(line, "GAMMA=", &value)) {
            info->gamma = value;
            info->valid |= rgbe_header_info::valid_gamma;
        } else if (info && read_float_setting(line, "EXPOSURE=", &value)) {
            info->exposure = value;
            info->valid |= rgbe_header_info::valid_exposure;
        }
        if (!std::fgets(line, header_line_size, stream)) return read_error(stream);
    }
    if (!found_format) return format_error("no FORMAT specifier found");
    if (!std::fgets(line, header_line_size, stream)) return read_error(stream);
    if (!read_size_line(line, height, width)) return format_error("missing image size specifier");
    return 0;
}

int rgbe_write_pixels(std::FILE* stream, const float* data, std::size_t pixel_count)
{
    unsigned char rgbe[4];
    for (std::size_t i = 0; i < pixel_count; ++i, data += 3) {
        float_to_rgbe(rgbe, data[0], data[1], data[2]);
        if (std::fwrite(rgbe, sizeof(rgbe), 1, stream) < 1) return write_error();
    }
    return 0;
}

int rgbe_write_pixels_rle(std::FILE* stream, const float* data, int scanline_width, int scanline_count)
{
    if (scanline_width < rgbe_min_rle_width || scanline_width > rgbe_max_rle_width) {
        return rgbe_write_pixels(stream, data, pixel_count_of(scanline_width, scanline_count));
    }
    const std::size_t width = static_cast<std::size_t>(scanline_width);
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(4 * width);
    } catch (const std::bad_alloc&) {
        // Flat pixels need no scanline buffer, and the run-length reader accepts them. Nothing has
        // been written yet, so the two layouts do not mix.
        return rgbe_write_pixels(stream, data, pixel_count_of(scanline_width, scanline_count));
    }
    for (int line = 0; line < scanline_count; ++line) {
        // The width goes high byte first: 640 gives 2, 2, 2, 128. The largest encodable width
        // keeps the top bit of the third byte clear, which the reader tests.
        const unsigned char head[4] = {rle_marker, rle_marker, static_cast<unsigned char>(scanline_width >> 8),
                                       static_cast<unsigned char>(scanline_width & 0xff)};
        if (std::fwrite(head, sizeof(head), 1, stream) < 1) return write_error();
        unsigned char rgbe[4];
        for (std::size_t i = 0; i < width; ++i, data += 3) {
            float_to_rgbe(rgbe, data[0], data[1], data[2]);
            // Stored by channel, because neighbouring bytes of one channel, exponents above all,
            // tend to repeat more than the interleaved bytes of a pixel.
            for (std::size_t channel = 0; channel < 4; ++channel) buffer[i + channel * width] = rgbe[channel];
        }
        for (std::size_t channel = 0; channel < 4; ++channel) {
            if (write_bytes_rle(stream, buffer.data() + channel * width, scanline_width) != 0) return -1;
        }
    }
    return 0;
}

int rgbe_read_pixels(std::FILE* stream, float* data, std::size_t pixel_count)
{
    unsigned char rgbe[4];
    for (std::size_t i = 0; i < pixel_count; ++i, data += 3) {
        if (std::fread(rgbe, sizeof(rgbe), 1, stream) < 1) return read_error(stream);
        rgbe_to_float(data, data + 1, data + 2, rgbe);
    }
    return 0;
}

int rgbe_read_pixels_rle(std::FILE* stream, float* data, int scanline_width, int scanline_count)
{
    if (scanline_width < rgbe_min_rle_width || scanline_width > rgbe_max_rle_width) {
        return rgbe_read_pixels(stream, data, pixel_count_of(scanline_width, scanline_count));
    }
    const std::size_t width = static_cast<std::size_t>(scanline_width);
    std::vector<unsigned char> buffer;
    for (int line = 0; line < scanline_count; ++line) {
        unsigned char head[4];
        if (std::fread(head, sizeof(head), 1, stream) < 1) return read_error(stream);
        // A flat pixel made by float_to_rgbe is not mistaken for a prefix: unless it is black, its
        // brightest colour byte is at least 128, so 2, 2 and a third byte below 128 cannot occur.
        if (head[0] != rle_marker || head[1] != rle_marker || (head[2] & 0x80)) {
            // Not run-length encoded: these bytes are the first pixel of a flat
            // rest of the image, this scanline and all that follow.
            rgbe_to_float(data, data + 1, data + 2, head);
            // The prefix bytes already supplied one pixel. With 5 scanlines of 10 pixels and line
            // at 2, 3 * 10 - 1 = 29 pixels remain.
            const std::size_t rest = static_cast<std::size_t>(scanline_count - line) * width - 1;
            return rgbe_read_pixels(stream, data + 3, rest);
        }
        if (((head[2] << 8) | head[3]) != scanline_width) return format_error("wrong scanline width");
        // Allocated at the first encoded scanline and reused after it, so a flat picture needs no
        // buffer.
        if (buffer.empty()) {
            try {
                buffer.resize(4 * width);
            } catch (const std::bad_alloc&) {
                return memory_error("unable to allocate buffer space");
            }
        }
        for (std::size_t channel = 0; channel < 4; ++channel) {
            if (read_bytes_rle(stream, buffer.data() + channel * width, scanline_width) != 0) return -1;
        }
        for (std::size_t i = 0; i < width; ++i, data += 3) {
            const unsigned char rgbe[4] = {buffer[i], buffer[i + width], buffer[i + 2 * width], buffer[i + 3 * width]};
            rgbe_to_float(data, data + 1, data + 2, rgbe);
        }
    }
    return 0;
}

void float_to_rgbe(unsigned char rgbe[4], float red, float green, float blue)
{
    // NaN fails every comparison and so becomes 0 with the negatives.
    auto encodable = [](float c) { return c > 0.0f ? std::min(c, largest_encoded_value) : 0.0f; };
    red = encodable(red);
    green = encodable(green);
    blue = encodable(blue);
    const float v = std::max(red, std::max(green, blue));
    // Also keeps a zero v out of the division below.
    if (v < smallest_encoded_value) {
        std::fill_n(rgbe, 4, static_cast<unsigned char>(0));
        return;
    }
    int exponent = 0;
    // For (1, 0.5, 0.25) frexp gives 0.5 and exponent 1, so the scale is 128 and the bytes become
    // 128, 64, 32 and 129.
    const float mantissa = std::frexp(v, &exponent);
    // A power of two, so every channel scales exactly; the brightest lands in [128, 256).
    const float scale = mantissa * 256.0f / v;
    // The casts truncate, so a channel far dimmer than the brightest one drops to 0.
    rgbe[0] = static_cast<unsigned char>(red * scale);
    rgbe[1] = static_cast<unsigned char>(green * scale);
    rgbe[2] = static_cast<unsigned char>(blue * scale);
    // The cap on the channels limits the exponent to 127 and this byte to 255. The lower threshold
    // keeps it above 0, the value reserved for black.
    rgbe[3] = static_cast<unsigned char>(exponent + exponent_bias);
}

void rgbe_to_float(float* red, float* green, float* blue, const unsigned char rgbe[4])
{
    // An exponent byte of 0 means black whatever the colour bytes hold.
    if (rgbe[3] == 0) {
        *red = *green = *blue = 0.0f;
        return;
    }
    // The extra 8 undoes the factor 256 of the encoder: exponent byte 129 gives 2^-7, so a colour
    // byte of 128 decodes to 1.
    const float f = static_cast<float>(std::ldexp(1.0, rgbe[3] - (exponent_bias + 8)));
    *red = rgbe[0] * f;
    *green = rgbe[1] * f;
    *blue = rgbe[2] * f;
}

} // namespace pelarn
