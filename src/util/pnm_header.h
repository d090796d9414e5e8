// The header of a PNM picture ("P1" to "P6": bitmap, grey map and pixel map, each in
// a plain text and a raw binary form): magic, width, height and, except for bitmaps,
// the largest sample value (maxval), separated by white space and "#" comments that
// run to the line's end. Shared by the check that runs before any picture is decoded
// and by the program's own PNM decoder, so both judge a header alike.
//
// The rule it keeps: a header is only "complete" when every value is in range (sides
// of at least one pixel, a maxval of 1 to 65535). A maxval of 0 would divide every
// sample by zero, and one above 65535 names samples no PNM file can hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelarn {

struct pnm_header {
    // The digit after the "P": '1' to '6'.
    char format = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // 1 for bitmaps, which have no maxval in their header.
    std::uint64_t max_value = 0;
    // Offset of the first sample: after the one white-space byte that ends the
    // header of a raw picture, right after the last header value of a plain one.
    std::size_t raster = 0;

    static constexpr std::uint64_t largest_max_value = 65535;

    bool plain() const { return format >= '1' && format <= '3'; }
    bool bitmap() const { return format == '1' || format == '4'; }
    int channels() const { return format == '3' || format == '6' ? 3 : 1; }
    // Bytes per sample of a raw grey or pixel map.
    int sample_bytes() const { return max_value > 255 ? 2 : 1; }
};

enum class pnm_header_status {
    not_pnm,    // the bytes do not start with "P1" to "P6"
    cut_short,  // the bytes end inside the header
    malformed,  // `fault` says what is wrong
    complete,
};

// Whether the bytes start with the magic of a PNM picture.
bool is_pnm_magic(std::string_view bytes);

// Reads the header at the start of `bytes`. `fault` is set for a malformed one, as a
// phrase that follows "the picture ": "has the maxval 0 (a PNM maxval is 1 to 65535)".
pnm_header_status read_pnm_header(std::string_view bytes, pnm_header& header, std::string& fault);

} // namespace pelarn
