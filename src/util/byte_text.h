// The form in which the native document and the settings file keep a text whose
// bytes are not UTF-8: a Latin-1 or Shift-JIS file name of a picture or of a recent
// document, a name read from an OBJ or MQO file written on such a system. XML
// carries Unicode text only; written as it is, such a byte would become U+FFFD and
// the text would name another file after a reopen.
//
// The element of such a text gets the attribute form="bytes", and in its text each
// byte that is not part of a UTF-8 sequence, and each "%", is written as "%" and two
// upper-case hexadecimal digits: caf\xE9.png becomes "caf%E9.png"; everything else
// stays as it is, so the file stays readable. A text that is UTF-8 is written as it
// always was, without the attribute: files of earlier versions hold no such
// attribute and read exactly as before, "%" and all.
//
// The reader takes only escapes the writer makes: "%" followed by the two digits of
// "%" or of a byte from 80 on. A file cannot bring a NUL, or any other ASCII
// character, in this way. Escapes can still spell characters a file cannot carry
// (EF BF BE is U+FFFE): each reader holds the bytes it read to the rule of its texts,
// as it would a text given in any other way.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "util/xml_string.h"

namespace pelarn::byte_text {

inline constexpr const char* form_attribute = "form";
inline constexpr const char* bytes_form = "bytes";

namespace detail {

constexpr char escape_mark = '%';

inline int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline void append_escape(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += escape_mark;
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

} // namespace detail

// Whether a text needs the form: its bytes are not UTF-8.
inline bool needs_form(std::string_view bytes)
{
    return !is_utf8(bytes);
}

// The escaped text of the bytes; UTF-8 throughout, whatever the bytes.
inline std::string escape(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            if (byte == detail::escape_mark)
                detail::append_escape(out, byte);
            else
                out += bytes[i];
            ++i;
            continue;
        }
        // A malformed sequence reads as one byte; a whole sequence is copied as it is.
        const std::size_t start = i;
        decode_utf8(bytes, i);
        if (i - start == 1)
            detail::append_escape(out, byte);
        else
            out.append(bytes.substr(start, i - start));
    }
    return out;
}

// The bytes of an escaped text into `bytes`; false for a text the writer cannot have
// made (see above), which leaves `bytes` unspecified.
inline bool unescape(std::string_view text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != detail::escape_mark) {
            bytes += text[i];
            continue;
        }
        if (text.size() - i < 3) return false;
        const int high = detail::hex_value(text[i + 1]);
        const int low = detail::hex_value(text[i + 2]);
        if (high < 0 || low < 0) return false;
        const int byte = high * 16 + low;
        if (byte < 0x80 && byte != detail::escape_mark) return false;
        bytes += static_cast<char>(byte);
        i += 2;
    }
    return true;
}

// What reading a text in its element's form gave.
enum class read_result {
    read,
    // The element names a form this program does not write: any but "bytes", the
    // empty one included, which must not pass for no form at all.
    other_form,
    // An escape the writer cannot have made (see above).
    bad_escape,
};

// The bytes of a text as its element holds it, given the element's form attribute
// (none where it has none), into `bytes`; on any result but `read`, `bytes` is
// unspecified.
inline read_result read(std::optional<std::string_view> form, std::string_view text, std::string& bytes)
{
    if (!form) {
        bytes.assign(text);
        return read_result::read;
    }
    if (*form != bytes_form) return read_result::other_form;
    return unescape(text, bytes) ? read_result::read : read_result::bad_escape;
}

} // namespace pelarn::byte_text
