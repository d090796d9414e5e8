#include "util/error.h"

#include <new>

namespace pelarn {

std::string source_file_name(const std::string& path)
{
    // A backslash counts only when the path has no slash: "src\a.cpp" gives "a.cpp", but
    // "x/b\a.cpp" gives "b\a.cpp".
    auto pos = path.rfind('/');
    if (pos == std::string::npos) pos = path.rfind('\\');
    if (pos == std::string::npos) return path;
    return path.substr(pos + 1);
}

// Drops one leading location and keeps later ones: in "a.cpp:12: no file" only digits stand
// between the first colon and the next ": ", so "no file" remains. "cannot open: x: y" comes back
// whole, because " x" is not a number.
std::string message_of_error_text(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos) return text;
    const auto separator = text.find(": ", colon + 1);
    if (separator == std::string::npos) return text;
    for (auto i = colon + 1; i < separator; ++i)
        if (text[i] < '0' || text[i] > '9') return text;
    return text.substr(separator + 2);
}

namespace {

bool is_source_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The length of a "<name>.<cpp|h|...>:<digits>: " at `at`, or 0.
std::size_t source_location_length(const std::string& text, std::size_t at)
{
    std::size_t i = at;
    while (i < text.size() && is_source_name_char(text[i])) ++i;
    const std::string name = text.substr(at, i - at);
    const auto dot = name.rfind('.');
    // A name needs something before its last dot, so ".h:3: " is no location.
    if (dot == std::string::npos || dot == 0) return 0;
    const std::string extension = name.substr(dot + 1);
    if (extension != "cpp" && extension != "h" && extension != "hpp" && extension != "cc") return 0;
    if (i >= text.size() || text[i] != ':') return 0;
    std::size_t digits = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits || text.compare(i, 2, ": ") != 0) return 0;
    // Counted from `at`, with the closing space: "a.cpp:12: " gives 10.
    return i + 2 - at;
}

// The length of the UTF-8 character at `at` that a message may show as it is: 2 to 4
// for a well-formed sequence of a scalar value other than U+FFFE and U+FFFF, 1 for
// ASCII, and 0 for a byte that is none of these.
std::size_t shown_character_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    char32_t value = 0;
    // C0 and C1 could only begin overlong forms, and F5 upwards only values beyond U+10FFFF, so
    // none of them is taken as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(k) & 0x3F);
    }
    // Indexed by length, the smallest value that needs that many bytes: E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE ||
        value == 0xFFFF)
        return 0;
    return length;
}

void append_byte_escape(std::string& out, unsigned char c)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    out += "\\x";
    out += hex_digits[c >> 4];
    out += hex_digits[c & 0xf];
}

} // namespace

std::string text_excerpt(std::string_view text, excerpt_bytes bytes)
{
    std::string excerpt;
    std::size_t i = 0;
    // The limit counts characters read, not bytes written: a byte escaped as "\x1b" counts once
    // though it adds four characters.
    for (std::size_t shown = 0; i < text.size() && shown < excerpt_characters; ++shown) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            excerpt += "\\t";
            ++i;
        } else if (c < ' ' || c == 0x7f) {
            append_byte_escape(excerpt, c);
            ++i;
        } else if (c < 0x80) {
            excerpt += static_cast<char>(c);
            ++i;
        } else if (bytes == excerpt_bytes::ascii) {
            excerpt += '?';
            ++i;
        } else if (const std::size_t length = shown_character_length(text, i)) {
            excerpt.append(text.substr(i, length));
            i += length;
        } else {
            append_byte_escape(excerpt, c);
            ++i;
        }
    }
    if (i < text.size()) excerpt += "...";
    return excerpt;
}

std::string path_excerpt(const std::string& path)
{
    return path.size() <= longest_path_bytes ? path : text_excerpt(path);
}

// Looks for a location at the start and after each ": ", so "a.cpp:12: cannot read: b.cpp:7: no
// file" becomes "cannot read: no file".
std::string text_for_user(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    bool at_start = true;  // at the start, or after ": "
    while (i < text.size()) {
        if (at_start) {
            const std::size_t n = source_location_length(text, i);
            if (n > 0) {
                // `at_start` stays true here, so locations that follow each other directly are all
                // skipped.
                i += n;
                continue;
            }
        }
        out.push_back(text[i]);
        at_start = text[i] == ' ' && i > 0 && text[i - 1] == ':';
        ++i;
    }
    // Empty when the text was empty or held nothing but locations.
    if (out.empty() || out == "std::bad_alloc") return out.empty() ? "unknown error" : "not enough memory";
    if (out.size() > longest_text_for_user) {
        // Cut before a byte that starts a character.
        std::size_t cut = longest_text_for_user;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
        // Added on top of the limit, so the result can exceed it by three bytes.
        out += "...";
    }
    return out;
}

std::string text_for_user(const std::exception& e)
{
    // Tested by type, since the standard leaves the wording of what() to the library.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "not enough memory";
    return text_for_user(std::string(e.what()));
}

std::string error_text(const char* file, int line, const std::string& message)
{
    // A message that already starts with a location keeps it, so wrapping it again still names the
    // first place.
    if (source_location_length(message, 0) > 0) return message;
    return source_file_name(file) + ":" + std::to_string(line) + ": " + message;
}

} // namespace pelarn
