#include "util/image_file_header.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "util/error.h"
#include "util/file_byte_window.h"
#include "util/memory_budget.h"
#include "util/pnm_header.h"

namespace pelarn {

namespace {

std::uint32_t clamp_side(std::uint64_t side)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(side, std::numeric_limits<std::uint32_t>::max()));
}

// The magnitude of a two's complement value of 32 bits (a bitmap's height is
// negative for rows stored top down).
std::uint32_t magnitude_32(std::uint64_t bits)
{
    const std::uint32_t v = static_cast<std::uint32_t>(bits);
    return v & 0x80000000u ? ~v + 1 : v;
}

// One picture of the file: the largest sides seen, and its pixels added to the sum.
void add_picture(image_header_size& size, std::uint64_t width, std::uint64_t height)
{
    size.width = std::max(size.width, clamp_side(width));
    size.height = std::max(size.height, clamp_side(height));
    const std::uint64_t pixels = std::uint64_t(clamp_side(width)) * clamp_side(height);
    size.pixels = std::min(size.pixels, std::numeric_limits<std::uint64_t>::max() - pixels) + pixels;
}

bool has_png_signature(const unsigned char* h)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return std::equal(signature, signature + 8, h);
}

// The IHDR chunk of a PNG that starts at `at`.
bool read_png_size(file_byte_window& file, std::uint64_t at, std::uint64_t& width, std::uint64_t& height)
{
    unsigned char h[24];
    if (!file.read(at, h, sizeof h) || !has_png_signature(h) || h[12] != 'I' || h[13] != 'H' || h[14] != 'D' ||
        h[15] != 'R')
        return false;
    width = big_endian(h + 16, 4);
    height = big_endian(h + 20, 4);
    return true;
}

// The start-of-frame segment of a baseline, progressive or lossless JPEG.
bool is_jpeg_frame_marker(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Segments up to the frame header, found as the decoder finds them: bytes that are no
// marker are passed over up to the next 0xFF, fill bytes after it too, and only
// the segments that have a length are skipped by it. The whole file is searched.
bool read_jpeg_size(file_byte_window& file, image_header_size& size)
{
    unsigned char h[7];
    if (!file.read(0, h, 2) || h[0] != 0xFF || h[1] != 0xD8) return false;
    std::uint64_t at = 2;
    for (;;) {
        int c = 0;
        while ((c = file.byte(at)) != 0xFF) {
            if (c < 0) return false;
            ++at;
        }
        while ((c = file.byte(at)) == 0xFF) ++at;
        if (c < 0) return false;
        ++at;
        // A stuffed zero, a restart marker or TEM: nothing to skip.
        if (c == 0x00 || c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;
        // The end, or a scan without a frame before it: the decoder fails.
        if (c == 0xD9 || c == 0xDA) return false;
        if (!file.read(at, h, is_jpeg_frame_marker(c) ? 7 : 2)) return false;
        if (is_jpeg_frame_marker(c)) {
            add_picture(size, big_endian(h + 5, 2), big_endian(h + 3, 2));
            return true;
        }
        const std::uint64_t length = big_endian(h, 2);
        if (length < 2) return false;
        at += length;
    }
}

// A GIF decoder keeps every frame: the frames' pixels add up, and the logical screen
// counts as one picture too.
bool read_gif_size(file_byte_window& file, image_header_size& size)
{
    unsigned char h[13];
    if (!file.read(0, h, sizeof h) || h[0] != 'G' || h[1] != 'I' || h[2] != 'F') return false;
    const std::uint64_t screen_width = little_endian(h + 6, 2);
    const std::uint64_t screen_height = little_endian(h + 8, 2);
    std::uint64_t at = 13;
    if (h[10] & 0x80) at += 3u << ((h[10] & 7) + 1);
    image_header_size frames;
    const auto skip_sub_blocks = [&file, &at]() {
        for (;;) {
            const int n = file.byte(at++);
            if (n <= 0) return;
            at += static_cast<std::uint64_t>(n);
        }
    };
    for (;;) {
        const int block = file.byte(at++);
        if (block == 0x2C) {
            unsigned char d[9];
            if (!file.read(at, d, sizeof d)) break;
            add_picture(frames, little_endian(d + 4, 2), little_endian(d + 6, 2));
            at += sizeof d;
            if (d[8] & 0x80) at += 3u << ((d[8] & 7) + 1);
            ++at;  // the LZW code size
            skip_sub_blocks();
        } else if (block == 0x21) {
            ++at;  // the extension's label
            skip_sub_blocks();
        } else if (block == 0x3B || block < 0) {
            break;  // the trailer or the end; the decoder passes over any other byte
        }
    }
    size.width = std::max(clamp_side(screen_width), frames.width);
    size.height = std::max(clamp_side(screen_height), frames.height);
    size.pixels = std::max(screen_width * screen_height, frames.pixels);  // sides of 16 bits: no overflow
    return true;
}

// A bitmap's info header at `at` (after the file header, or inside an icon file,
// where the height counts the colour rows and the mask rows).
bool read_bitmap_info_size(file_byte_window& file, std::uint64_t at, bool icon, std::uint64_t& width,
                           std::uint64_t& height)
{
    unsigned char h[12];
    if (!file.read(at, h, sizeof h)) return false;
    if (little_endian(h, 4) == 12) {
        width = little_endian(h + 4, 2);
        height = little_endian(h + 6, 2);
    } else {
        width = magnitude_32(little_endian(h + 4, 4));
        height = magnitude_32(little_endian(h + 8, 4));
    }
    if (icon) height = (height + 1) / 2;
    return true;
}

bool read_pcx_size(file_byte_window& file, image_header_size& size)
{
    unsigned char h[12];
    if (!file.read(0, h, sizeof h) || h[0] != 0x0A) return false;
    const std::uint64_t x0 = little_endian(h + 4, 2), y0 = little_endian(h + 6, 2);
    const std::uint64_t x1 = little_endian(h + 8, 2), y1 = little_endian(h + 10, 2);
    if (x1 < x0 || y1 < y0) return false;
    add_picture(size, x1 - x0 + 1, y1 - y0 + 1);
    return true;
}

// The first directory of a TIFF (the one the decoder reads), classic or big.
bool read_tiff_size(file_byte_window& file, image_header_size& size)
{
    unsigned char h[16];
    if (!file.read(0, h, 8)) return false;
    const bool little = h[0] == 'I' && h[1] == 'I';
    if (!little && !(h[0] == 'M' && h[1] == 'M')) return false;
    const auto number = [little](const unsigned char* p, int bytes) {
        return little ? little_endian(p, bytes) : big_endian(p, bytes);
    };
    const std::uint64_t version = number(h + 2, 2);
    if (version != 42 && version != 43) return false;
    const bool big = version == 43;
    std::uint64_t directory = number(h + 4, 4);
    if (big) {
        if (!file.read(8, h, 8)) return false;
        directory = number(h, 8);
    }
    const int count_bytes = big ? 8 : 2;
    const std::uint64_t entry_bytes = big ? 20 : 12;
    if (!file.read(directory, h, static_cast<std::size_t>(count_bytes))) return false;
    // No more entries than tag numbers: a damaged count cannot make a long walk.
    const std::uint64_t entries = std::min<std::uint64_t>(number(h, count_bytes), 65536);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool has_width = false;
    bool has_height = false;
    for (std::uint64_t i = 0; i < entries && !(has_width && has_height); ++i) {
        unsigned char e[20];
        if (!file.read(directory + static_cast<std::uint64_t>(count_bytes) + i * entry_bytes, e, entry_bytes))
            return false;
        const std::uint64_t tag = number(e, 2);
        if (tag != 256 && tag != 257) continue;
        const std::uint64_t type = number(e + 2, 2);
        const unsigned char* value = e + (big ? 12 : 8);
        std::uint64_t v = 0;
        if (type == 3)
            v = number(value, 2);
        else if (type == 4)
            v = number(value, 4);
        else if (type == 16 && big)
            v = number(value, 8);
        else
            return false;
        (tag == 256 ? width : height) = v;
        (tag == 256 ? has_width : has_height) = true;
    }
    if (!has_width || !has_height) return false;
    add_picture(size, width, height);
    return true;
}

bool read_tga_size(file_byte_window& file, image_header_size& size)
{
    unsigned char h[18];
    if (!file.read(0, h, sizeof h)) return false;
    add_picture(size, little_endian(h + 12, 2), little_endian(h + 14, 2));
    return true;
}

// The bitmap header chunk of an IFF picture.
bool read_iff_size(file_byte_window& file, image_header_size& size)
{
    unsigned char h[12];
    if (!file.read(0, h, sizeof h) || !std::equal(h, h + 4, "FORM")) return false;
    const std::uint64_t end = 8 + big_endian(h + 4, 4);
    for (std::uint64_t at = 12; at + 8 <= end;) {
        if (!file.read(at, h, 8)) return false;
        const std::uint64_t length = big_endian(h + 4, 4);
        if (std::equal(h, h + 4, "BMHD")) {
            if (!file.read(at + 8, h, 4)) return false;
            add_picture(size, big_endian(h, 2), big_endian(h + 2, 2));
            return true;
        }
        at += 8 + length + (length & 1);
    }
    return false;
}

// An icon or cursor file at `at`: its largest icon, the one picture the decoder
// keeps. Each icon's size is the one its own header names (a bitmap's or a PNG's),
// not the directory's byte-sized one.
bool read_icon_file_size(file_byte_window& file, std::uint64_t at, image_header_size& size)
{
    unsigned char h[16];
    if (!file.read(at, h, 6) || little_endian(h, 2) != 0) return false;
    const std::uint64_t type = little_endian(h + 2, 2);
    const std::uint64_t count = little_endian(h + 4, 2);
    if ((type != 1 && type != 2) || count == 0) return false;
    std::uint64_t largest = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!file.read(at + 6 + 16 * i, h, sizeof h)) return false;
        const std::uint64_t offset = at + little_endian(h + 12, 4);
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        unsigned char start[8];
        if (!file.read(offset, start, sizeof start)) return false;
        const bool read = has_png_signature(start) ? read_png_size(file, offset, width, height)
                                                   : read_bitmap_info_size(file, offset, true, width, height);
        if (!read) return false;
        size.width = std::max(size.width, clamp_side(width));
        size.height = std::max(size.height, clamp_side(height));
        largest = std::max(largest, std::uint64_t(clamp_side(width)) * clamp_side(height));
    }
    size.pixels = std::min(size.pixels, std::numeric_limits<std::uint64_t>::max() - largest) + largest;
    return true;
}

// An animated cursor: a RIFF file whose frame list holds icon files, every one of
// which the decoder reads and keeps.
bool read_ani_size(file_byte_window& file, image_header_size& size)
{
    unsigned char h[12];
    if (!file.read(0, h, sizeof h) || !std::equal(h, h + 4, "RIFF") || !std::equal(h + 8, h + 12, "ACON"))
        return false;
    const auto chunk_end = [](std::uint64_t at, std::uint64_t length) { return at + 8 + length + (length & 1); };
    bool any = false;
    for (std::uint64_t at = 12; file.read(at, h, 12);) {
        const std::uint64_t length = little_endian(h + 4, 4);
        if (std::equal(h, h + 4, "LIST") && std::equal(h + 8, h + 12, "fram")) {
            const std::uint64_t end = chunk_end(at, length);
            for (std::uint64_t in = at + 12; in + 8 <= end && file.read(in, h, 8);) {
                const std::uint64_t frame_length = little_endian(h + 4, 4);
                if (std::equal(h, h + 4, "icon")) {
                    if (!read_icon_file_size(file, in + 8, size)) return false;
                    any = true;
                }
                in = chunk_end(in, frame_length);
            }
        }
        at = chunk_end(at, length);
    }
    return any;
}

// The first string of an XPM file, "<width> <height> <colours> <characters per
// pixel>", found past the comments as the decoder finds it.
bool read_xpm_size(file_byte_window& file, image_header_size& size)
{
    std::uint64_t at = 0;
    for (;;) {
        const int c = file.byte(at++);
        if (c < 0) return false;
        if (c == '"') break;
        if (c == '/' && file.byte(at) == '*') {
            for (++at;; ++at) {
                const int d = file.byte(at);
                if (d < 0) return false;
                if (d == '*' && file.byte(at + 1) == '/') break;
            }
            at += 2;
        }
    }
    std::uint64_t values[2] = {0, 0};
    for (std::uint64_t& value : values) {
        while (file.byte(at) == ' ' || file.byte(at) == '\t') ++at;
        int c = file.byte(at);
        if (c < '0' || c > '9') return false;
        for (; c >= '0' && c <= '9'; c = file.byte(++at)) value = std::min<std::uint64_t>(value * 10 + (c - '0'), 1ull << 40);
    }
    add_picture(size, values[0], values[1]);
    return true;
}

} // namespace

bool read_image_header_size(std::string_view bytes, picture_format format, image_header_size& size)
{
    size = image_header_size();
    file_byte_window file(bytes);
    switch (format) {
    case picture_format::png: {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        if (!read_png_size(file, 0, width, height)) return false;
        add_picture(size, width, height);
        return true;
    }
    case picture_format::jpeg:
        return read_jpeg_size(file, size);
    case picture_format::gif:
        return read_gif_size(file, size);
    case picture_format::bmp: {
        unsigned char h[2];
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        if (!file.read(0, h, 2) || h[0] != 'B' || h[1] != 'M' || !read_bitmap_info_size(file, 14, false, width, height))
            return false;
        add_picture(size, width, height);
        return true;
    }
    case picture_format::pcx:
        return read_pcx_size(file, size);
    case picture_format::pnm: {
        pnm_header header;
        std::string fault;
        if (read_pnm_header(bytes, header, fault) != pnm_header_status::complete) return false;
        add_picture(size, header.width, header.height);
        return true;
    }
    case picture_format::tiff:
        return read_tiff_size(file, size);
    case picture_format::tga:
        return read_tga_size(file, size);
    case picture_format::iff:
        return read_iff_size(file, size);
    case picture_format::ico:
    case picture_format::cur:
        return read_icon_file_size(file, 0, size);
    case picture_format::ani:
        return read_ani_size(file, size);
    case picture_format::xpm:
        return read_xpm_size(file, size);
    }
    return false;
}

void require_picture_size(const image_header_size& size, const picture_size_limit& limit,
                          std::uint32_t extra_bytes_per_pixel, const std::string& failure)
{
    const std::string dimensions = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
    if (size.width > limit.max_side || size.height > limit.max_side || size.pixels > limit.max_pixels)
        PELARN_THROW(std::runtime_error, failure + ": it is too large (" + dimensions + "; the limit is " +
                                             std::to_string(limit.max_side) + " on each side and " +
                                             std::to_string(limit.max_pixels) + " in all)");
    try {
        require_memory(size.pixels * (limit.bytes_per_pixel + extra_bytes_per_pixel), "the picture of " + dimensions);
    } catch (const std::runtime_error& e) {
        PELARN_THROW(std::runtime_error, failure + ": " + message_of_error_text(e.what()));
    }
}

} // namespace pelarn
