#include "util/picture_structure.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "util/file_byte_window.h"

namespace pelarn {

namespace {

const std::string structure_cut_short = "its data is cut short";

// A PNG's chunks in [at, end), up to its end chunk. libpng takes a chunk's length
// as it stands and reads on, a few bytes at a time, over data the file does not
// have: a 102-byte file that claims a chunk of 1.8 GB kept it busy for a minute.
std::string png_structure_fault(const file_byte_window& file, std::uint64_t at, std::uint64_t end)
{
    // The signature and the header chunk are the header reader's to check.
    unsigned char h[8];
    for (at += 33; at + 8 <= end; ) {
        if (!file.read(at, h, sizeof h)) return structure_cut_short;
        const std::uint64_t length = big_endian(h, 4);
        const std::string type(reinterpret_cast<const char*>(h + 4), 4);
        if (length > 0x7FFFFFFFu || at + 12 + length > end) {
            std::string name;
            for (const char c : type) name += std::isalpha(static_cast<unsigned char>(c)) ? c : '?';
            return "its chunk \"" + name + "\" claims " + std::to_string(length) + " bytes, past the end of the file";
        }
        if (type == "IEND") break;
        at += 12 + length;
    }
    return std::string();
}

} // namespace

std::string picture_structure_fault(std::string_view bytes, picture_format format)
{
    if (format != picture_format::png) return std::string();
    const file_byte_window file(bytes);
    return png_structure_fault(file, 0, file.size());
}

} // namespace pelarn
