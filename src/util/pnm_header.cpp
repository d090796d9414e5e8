/*
 * Parses the start of a PNM picture held in memory, without touching the samples. One offset moves
 * forward through the magic, the separators and the two or three decimal values, and each step
 * picks up where the last one stopped. Bytes that end too early are reported apart from wrong
 * ones, so a caller holding only a file's beginning can tell the two cases. Range checks come
 * last, once all values are read.
 */
#include "util/pnm_header.h"

namespace pelarn {

namespace {

bool pnm_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Blanks and comments before a header value.
void skip_pnm_separators(std::string_view bytes, std::size_t& at)
{
    while (at < bytes.size()) {
        // The line end that stops a comment is left in place; the next turn skips it as a blank.
        if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
        } else if (pnm_blank(bytes[at])) {
            ++at;
        } else {
            return;
        }
    }
}

enum class value_read { read, cut_short, missing };

// A decimal header value; values past any use are held at a ceiling, so that a
// run of digits cannot overflow.
value_read read_pnm_value(std::string_view bytes, std::size_t& at, std::uint64_t& value)
{
    skip_pnm_separators(bytes, at);
    if (at == bytes.size()) return value_read::cut_short;
    if (bytes[at] < '0' || bytes[at] > '9') return value_read::missing;
    constexpr std::uint64_t ceiling = std::uint64_t(1) << 40;
    std::uint64_t v = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
        // With v held at 2^40 or less, v * 10 + 9 stays far below the 64-bit limit.
        v = v * 10 + static_cast<std::uint64_t>(bytes[at] - '0');
        if (v > ceiling) v = ceiling;
        ++at;
    }
    // Digits that run to the end may go on in bytes not yet seen.
    if (at == bytes.size()) return value_read::cut_short;
    // Stored only on success, so a value cut short or missing leaves the caller's variable as it
    // was.
    value = v;
    return value_read::read;
}

} // namespace

bool is_pnm_magic(std::string_view bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

pnm_header_status read_pnm_header(std::string_view bytes, pnm_header& header, std::string& fault)
{
    if (!is_pnm_magic(bytes)) return pnm_header_status::not_pnm;
    // Clears what an earlier call left; a later failure still leaves the values read so far in the
    // header.
    header = pnm_header();
    header.format = bytes[1];
    std::size_t at = 2;
    // The magic must stand alone: "P65" is no pixel map.
    if (at == bytes.size()) return pnm_header_status::cut_short;
    if (!pnm_blank(bytes[at]) && bytes[at] != '#') return pnm_header_status::not_pnm;
    static const char* const names[] = {"width", "height", "maxval"};
    std::uint64_t* values[] = {&header.width, &header.height, &header.max_value};
    const int count = header.bitmap() ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        switch (read_pnm_value(bytes, at, *values[i])) {
        case value_read::cut_short:
            return pnm_header_status::cut_short;
        case value_read::missing:
            // A sign or letter lands here too: "P5 12x" reads width 12, then finds no height at
            // the "x".
            fault = std::string("has no ") + names[i] + " in its PNM header";
            return pnm_header_status::malformed;
        case value_read::read:
            break;
        }
    }
    if (header.bitmap()) header.max_value = 1;
    if (header.width == 0 || header.height == 0) {
        fault = "has no pixels (" + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " in its PNM header)";
        return pnm_header_status::malformed;
    }
    if (header.max_value < 1 || header.max_value > pnm_header::largest_max_value) {
        fault = "has the maxval " + std::to_string(header.max_value) + " (a PNM maxval is 1 to " +
                std::to_string(pnm_header::largest_max_value) + ")";
        return pnm_header_status::malformed;
    }
    // A value counts as read only when a byte follows its digits, so bytes[at] exists below.
    if (header.plain()) {
        header.raster = at;
        return pnm_header_status::complete;
    }
    // A raw raster starts after exactly one blank.
    if (!pnm_blank(bytes[at])) {
        fault = "has no blank between its PNM header and its pixels";
        return pnm_header_status::malformed;
    }
    // For "P5 2 3 255\n" the newline is at offset 10 and the raster at 11; a further blank-looking
    // byte is already a sample.
    header.raster = at + 1;
    return pnm_header_status::complete;
}

} // namespace pelarn
