/*
 * Converts between UTF-8 bytes and XMLCh units and tests what UTF-8 text may go into XML. The
 * conversion to XMLCh and two of the tests step through the text with one shared decoder, which
 * moves the caller's index on by at least one byte per call, so their loops end on malformed input
 * too; the remaining test searches the raw bytes. The conversion back writes to a buffer sized
 * beforehand for the worst case.
 */
#include "util/xml_string.h"

namespace pelarn {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

} // namespace

// `i` must be below the text's size, as the lead byte is read unchecked.
char32_t decode_utf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) { length = 2; c = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; c = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; c = lead & 0x07; minimum = 0x10000; }
    else {
        ++i;
        return replacement_character;
    }
    if (i + length > text.size()) {
        ++i;
        return replacement_character;
    }
    // A bad continuation byte costs only the lead: E2 41 42 gives U+FFFD, then A and B are read
    // afresh.
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return replacement_character;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // `minimum` catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (c < minimum || c > 0x10FFFF || is_surrogate(c)) {
        ++i;
        return replacement_character;
    }
    i += length;
    return c;
}

xml_string::xml_string(const std::string& utf8)
{
    // Enough for any input: no sequence yields more units than it has bytes, four bytes giving
    // two.
    text_.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = decode_utf8(utf8, i);
        if (c < 0x10000) {
            text_ += static_cast<XMLCh>(c);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits make D83D, the lower
            // ten DE00.
            text_ += static_cast<XMLCh>(0xD800 + ((c - 0x10000) >> 10));
            text_ += static_cast<XMLCh>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
}

bool is_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // A malformed sequence reads as U+FFFD and takes one byte; a real U+FFFD takes three.
        if (decode_utf8(text, i) == replacement_character && i - start == 1) return false;
    }
    return true;
}

// Malformed bytes pass, since they decode to U+FFFD, which is allowed; is_utf8 is the test that
// tells them apart.
bool is_xml_text(const std::string& utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = decode_utf8(utf8, i);
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
        if (!allowed) return false;
    }
    return true;
}

bool is_document_text(std::string_view utf8)
{
    if (utf8.find('\0') != std::string_view::npos) return false;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF; EF only ever leads a sequence.
    for (std::size_t at = utf8.find("\xEF\xBF"); at != std::string_view::npos; at = utf8.find("\xEF\xBF", at + 1)) {
        // The size check comes first because the text may end right after EF BF.
        if (at + 2 < utf8.size() && (utf8[at + 2] == '\xBE' || utf8[at + 2] == '\xBF')) return false;
    }
    return true;
}

std::size_t utf8_from_xml(const XMLCh* text, std::size_t length, char* out)
{
    char* const start = out;
    const auto put = [&out](unsigned c) { *out++ = static_cast<char>(c); };
    for (std::size_t i = 0; i < length; ++i) {
        // Runs of ASCII, nearly all of any document, eight units at a time in a loop
        // the compiler turns into vector instructions.
        constexpr std::size_t run = 8;
        while (i + run <= length) {
            unsigned any = 0;
            for (std::size_t k = 0; k < run; ++k) any |= text[i + k];
            // The OR stays below 0x80 only if all eight units do; otherwise the code below takes
            // one unit and the block is tried again after it.
            if (any >= 0x80) break;
            for (std::size_t k = 0; k < run; ++k) out[k] = static_cast<char>(text[i + k]);
            out += run;
            i += run;
        }
        // The blocks may have used up the text, and `text[i]` would then lie past its end.
        if (i == length) break;
        char32_t c = text[i];
        if (c < 0x80) {
            put(c);
            continue;
        }
        // A pair makes four bytes from two units, within the three per unit the caller provides.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (is_surrogate(c)) {
            c = replacement_character;
        }
        if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return static_cast<std::size_t>(out - start);
}

std::string to_utf8(const XMLCh* text)
{
    std::string out;
    if (!text) return out;
    std::size_t length = 0;
    while (text[length]) ++length;
    // Sized for the worst case first, then cut to the bytes written.
    out.resize(length * max_utf8_bytes_per_xml_unit);
    out.resize(utf8_from_xml(text, length, &out[0]));
    return out;
}

} // namespace pelarn
