#include "util/image_file_header.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "util/error.h"
#include "util/input_file.h"
#include "util/memory_budget.h"
#include "util/pnm_header.h"

namespace pelarn {

namespace {

// JPEG segments are skipped one by one up to the frame header; a file that has not
// named its size within this many bytes is left to the decoder.
constexpr std::streamoff jpeg_header_search_limit = 16 * 1024 * 1024;

std::uint32_t header_big_endian(const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

std::uint32_t header_little_endian(const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool read_header_bytes(std::ifstream& in, std::streamoff at, unsigned char* out, std::size_t n)
{
    in.clear();
    in.seekg(at);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
}

// The start-of-frame segment of a baseline, progressive or lossless JPEG.
bool is_jpeg_frame_marker(unsigned char m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool read_jpeg_size(std::ifstream& in, image_header_size& size)
{
    std::streamoff at = 2;
    unsigned char segment[9];
    while (at < jpeg_header_search_limit) {
        if (!read_header_bytes(in, at, segment, 4) || segment[0] != 0xFF) return false;
        const unsigned char marker = segment[1];
        // Fill bytes before a marker.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const std::uint32_t length = header_big_endian(segment + 2, 2);
        if (is_jpeg_frame_marker(marker)) {
            if (!read_header_bytes(in, at, segment, 9)) return false;
            size.height = header_big_endian(segment + 5, 2);
            size.width = header_big_endian(segment + 7, 2);
            return true;
        }
        if (length < 2) return false;
        at += 2 + static_cast<std::streamoff>(length);
    }
    return false;
}

// Enough of a PNM file to hold any header but one padded with long comments.
constexpr std::size_t pnm_header_prefix = 64 * 1024;

pnm_header_status read_pnm_file_header(std::ifstream& in, pnm_header& header, std::string& fault)
{
    in.clear();
    in.seekg(0);
    std::string prefix(pnm_header_prefix, '\0');
    in.read(&prefix[0], static_cast<std::streamsize>(prefix.size()));
    prefix.resize(static_cast<std::size_t>(in.gcount()));
    return read_pnm_header(prefix, header, fault);
}

} // namespace

bool read_image_header_size(const std::string& path, image_header_size& size)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char h[26] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) {
        // Short files can still be GIFs or JPEGs; retry with what there is.
        in.clear();
    }
    const auto got = static_cast<std::size_t>(in.gcount());
    static const unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got >= 24 && std::equal(png_signature, png_signature + 8, h) && h[12] == 'I' && h[13] == 'H' &&
        h[14] == 'D' && h[15] == 'R') {
        size.width = header_big_endian(h + 16, 4);
        size.height = header_big_endian(h + 20, 4);
        return true;
    }
    if (got >= 10 && h[0] == 'G' && h[1] == 'I' && h[2] == 'F') {
        size.width = header_little_endian(h + 6, 2);
        size.height = header_little_endian(h + 8, 2);
        return true;
    }
    if (got >= 26 && h[0] == 'B' && h[1] == 'M') {
        const std::uint32_t info_size = header_little_endian(h + 14, 4);
        if (info_size == 12) {
            size.width = header_little_endian(h + 18, 2);
            size.height = header_little_endian(h + 20, 2);
        } else {
            // Heights are negative for rows stored top down.
            size.width = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(header_little_endian(h + 18, 4))));
            size.height = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(header_little_endian(h + 22, 4))));
        }
        return true;
    }
    if (got >= 12 && h[0] == 0x0A && h[1] <= 5 && h[2] == 1) {
        const std::uint32_t x0 = header_little_endian(h + 4, 2), y0 = header_little_endian(h + 6, 2);
        const std::uint32_t x1 = header_little_endian(h + 8, 2), y1 = header_little_endian(h + 10, 2);
        if (x1 < x0 || y1 < y0) return false;
        size.width = x1 - x0 + 1;
        size.height = y1 - y0 + 1;
        return true;
    }
    if (got >= 4 && h[0] == 0xFF && h[1] == 0xD8) return read_jpeg_size(in, size);
    if (got >= 3 && is_pnm_magic(std::string_view(reinterpret_cast<const char*>(h), got))) {
        pnm_header header;
        std::string fault;
        if (read_pnm_file_header(in, header, fault) != pnm_header_status::complete) return false;
        size.width = static_cast<std::uint32_t>(std::min<std::uint64_t>(header.width, 0xFFFFFFFFu));
        size.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(header.height, 0xFFFFFFFFu));
        return true;
    }
    return false;
}

void require_sound_pnm_header(const std::string& path, const std::string& what)
{
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, sizeof magic) || !is_pnm_magic(std::string_view(magic, sizeof magic))) return;
    pnm_header header;
    std::string fault;
    if (read_pnm_file_header(in, header, fault) == pnm_header_status::malformed)
        PELARN_THROW(std::runtime_error, "cannot read " + what + " \"" + path + "\": the picture " + fault);
}

void require_decodable_image(const std::string& path, std::uint32_t max_side, std::uint32_t bytes_per_pixel,
                             const std::string& what)
{
    require_regular_file(path, max_image_file_size, what);
    require_sound_pnm_header(path, what);
    image_header_size size;
    if (!read_image_header_size(path, size)) return;
    const std::string dimensions = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
    if (size.width > max_side || size.height > max_side)
        PELARN_THROW(std::runtime_error, "cannot read " + what + " \"" + path + "\": it is too large (" + dimensions +
                                             "; the limit is " + std::to_string(max_side) + " on each side)");
    require_memory(static_cast<std::uint64_t>(size.width) * size.height * bytes_per_pixel,
                   what + " \"" + path + "\" of " + dimensions);
}

} // namespace pelarn
