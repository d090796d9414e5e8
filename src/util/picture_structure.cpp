#include "util/picture_structure.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include <zlib.h>

#include "util/file_byte_window.h"

namespace pelarn {

namespace {

const std::string structure_cut_short = "its data is cut short";

// Whether the PNG chunk at `at` (its length field) of `length` data bytes, wholly
// inside the file, holds the checksum of its type and data.
bool png_chunk_checksum_holds(const file_byte_window& file, std::uint64_t at, std::uint64_t length)
{
    std::string_view covered;
    unsigned char stored[4];
    if (!file.view(at + 4, 4 + length, covered) || !file.read(at + 8 + length, stored, sizeof stored)) return false;
    uLong sum = ::crc32(0L, Z_NULL, 0);
    // zlib takes its lengths as 32-bit numbers.
    for (std::size_t done = 0; done < covered.size();) {
        const std::size_t part = std::min<std::size_t>(covered.size() - done, 1u << 30);
        sum = ::crc32(sum, reinterpret_cast<const Bytef*>(covered.data() + done), static_cast<uInt>(part));
        done += part;
    }
    return sum == big_endian(stored, 4);
}

// A chunk's type as a message names it: what is no letter shows as '?'.
std::string chunk_name(const unsigned char* type)
{
    std::string name;
    for (int i = 0; i < 4; ++i) name += std::isalpha(type[i]) ? static_cast<char>(type[i]) : '?';
    return name;
}

// Whether the first two bytes of a PNG's image data can begin the compressed stream
// that libpng hands to zlib: deflate, a window of at most 32 KB, no preset
// dictionary, and the header's check bits (zlib refuses anything else before it
// decompresses a byte).
bool compressed_stream_header_holds(unsigned char method, unsigned char flags)
{
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && (flags & 0x20) == 0 && (method * 256 + flags) % 31 == 0;
}

// A PNG's chunks in [at, end), up to its end chunk, and what libpng refuses in them
// for certain, found here without a decoder (which costs a process of its own):
// - libpng takes a chunk's length as it stands and reads on, a few bytes at a time,
//   over data the file does not have: a 102-byte file that claims a chunk of 1.8 GB
//   kept it busy for a minute;
// - a critical chunk (its type's first letter a capital: the header, the palette,
//   the data and the end) whose checksum does not match, as a broken download or a
//   bad disk leaves a file; an ancillary chunk's is libpng's to warn of and drop;
// - image data whose compressed stream cannot begin as it does;
// - no image data before the end chunk, or no end chunk.
std::string png_structure_fault(const file_byte_window& file, std::uint64_t at, std::uint64_t end)
{
    // The signature and the header chunk's fields are the header reader's to check;
    // its checksum is checked here.
    // A file without that header is left to the decoder to name what it is.
    unsigned char h[8];
    const bool header = file.read(at + 8, h, sizeof h) && std::string(reinterpret_cast<const char*>(h + 4), 4) == "IHDR" &&
                        big_endian(h, 4) == 13 && at + 33 <= end;
    if (header && !png_chunk_checksum_holds(file, at + 8, 13))
        return "its chunk \"IHDR\" is damaged: its checksum does not match its data";
    bool image_data = false;
    unsigned char stream_header[2];
    std::size_t stream_header_bytes = 0;
    for (at += 33; at + 8 <= end; ) {
        if (!file.read(at, h, sizeof h)) return structure_cut_short;
        const std::uint64_t length = big_endian(h, 4);
        const std::string type(reinterpret_cast<const char*>(h + 4), 4);
        if (length > 0x7FFFFFFFu || at + 12 + length > end)
            return "its chunk \"" + chunk_name(h + 4) + "\" claims " + std::to_string(length) +
                   " bytes, past the end of the file";
        if (!header) {
            if (type == "IEND") break;
            at += 12 + length;
            continue;
        }
        const bool critical = (h[4] & 0x20) == 0;
        if (critical && !png_chunk_checksum_holds(file, at, length))
            return "its chunk \"" + chunk_name(h + 4) + "\" is damaged: its checksum does not match its data";
        if (type == "IEND") return image_data ? std::string() : "it holds no image data";
        if (type == "IDAT") {
            image_data = true;
            // The stream's header may be split between the first chunks.
            for (std::uint64_t i = 0; i < length && stream_header_bytes < 2; ++i) {
                stream_header[stream_header_bytes++] = static_cast<unsigned char>(file.byte(at + 8 + i));
                if (stream_header_bytes == 2 && !compressed_stream_header_holds(stream_header[0], stream_header[1]))
                    return "its image data is damaged: its compressed stream has no valid header";
            }
        }
        at += 12 + length;
    }
    return header ? structure_cut_short : std::string();
}

} // namespace

std::string picture_structure_fault(std::string_view bytes, picture_format format)
{
    if (format != picture_format::png) return std::string();
    const file_byte_window file(bytes);
    return png_structure_fault(file, 0, file.size());
}

} // namespace pelarn
