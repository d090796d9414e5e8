#include "python/script_file.h"

#include <stdexcept>

#include <wx/strconv.h>

#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/input_file.h"
#include "util/string_functions.h"

namespace pelarn::py {

namespace {

bool script_bytes_start_with(const std::string& bytes, const char* signature, std::size_t size)
{
    return bytes.size() >= size && bytes.compare(0, size, signature, size) == 0;
}

bool is_unicode_scalar(wxUint32 c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Well-formed UTF-8 as the standard has it: no overlong forms, no surrogates, nothing
// above U+10FFFF. (The toolkit's own decoder lets the last two through.)
bool is_well_formed_utf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
        int more = 0;
        wxUint32 c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            c = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            c = lead & 0x07u;
        } else {
            return false;
        }
        if (end - p < more) return false;
        for (int k = 0; k < more; ++k, ++p) {
            if ((*p & 0xC0u) != 0x80u) return false;
            c = (c << 6) | (*p & 0x3Fu);
        }
        const wxUint32 smallest = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (c < smallest || !is_unicode_scalar(c)) return false;
    }
    return true;
}

// The rest of the bytes after a signature, in that signature's encoding. A converter
// that fails gives an empty string for a non-empty input; a text that holds no
// character (a lone surrogate) could never be written back.
wxString script_text_in(const std::string& bytes, std::size_t signature_size, const wxMBConv& conversion,
                        const char* encoding)
{
    const std::string rest = bytes.substr(signature_size);
    const wxString text(rest.data(), conversion, rest.size());
    bool valid = !(text.empty() && !rest.empty());
    for (wxString::const_iterator it = text.begin(); valid && it != text.end(); ++it)
        valid = is_unicode_scalar(static_cast<wxUint32>((*it).GetValue()));
    if (!valid) PELARN_THROW(std::runtime_error, std::string("the text is not valid ") + encoding);
    return text;
}

// Bytes without a UTF-16 or UTF-32 signature: UTF-8 when they are, else ISO 8859-1,
// in which every byte is a character, so no byte is lost (saving writes the same
// characters as UTF-8).
wxString script_text_in_8_bits(const std::string& bytes)
{
    if (is_well_formed_utf8(bytes)) return wxString::FromUTF8(bytes.data(), bytes.size());
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

} // namespace

wxString script_text_from_bytes(const std::string& bytes)
{
    // The longer UTF-32 little-endian signature begins with the UTF-16 one: test it first.
    if (script_bytes_start_with(bytes, "\xFF\xFE\x00\x00", 4))
        return script_text_in(bytes, 4, wxMBConvUTF32LE(), "UTF-32");
    if (script_bytes_start_with(bytes, "\x00\x00\xFE\xFF", 4))
        return script_text_in(bytes, 4, wxMBConvUTF32BE(), "UTF-32");
    if (script_bytes_start_with(bytes, "\xFF\xFE", 2))
        return script_text_in(bytes, 2, wxMBConvUTF16LE(), "UTF-16");
    if (script_bytes_start_with(bytes, "\xFE\xFF", 2))
        return script_text_in(bytes, 2, wxMBConvUTF16BE(), "UTF-16");
    if (script_bytes_start_with(bytes, "\xEF\xBB\xBF", 3)) return script_text_in_8_bits(bytes.substr(3));
    return script_text_in_8_bits(bytes);
}

std::string script_text_to_bytes(const wxString& text)
{
    // Strict UTF-8: a character that UTF-8 cannot carry fails the save instead of
    // writing an empty file.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (utf8.length() == 0 && !text.empty()) PELARN_THROW(std::runtime_error, "the text cannot be written as UTF-8");
    return std::string(utf8.data(), utf8.length());
}

wxString read_script_file(const std::string& path)
{
    const std::string bytes = read_regular_file(path, max_script_file_size, "script");
    try {
        return script_text_from_bytes(bytes);
    } catch (const std::runtime_error& e) {
        PELARN_THROW(std::runtime_error,
                     "cannot read script \"" + path_excerpt(path) + "\": " + message_of_error_text(e.what()));
    }
}

void write_script_file(const std::string& path, const wxString& text)
{
    atomic_file_writer::write_file(path, script_text_to_bytes(text));
}

} // namespace pelarn::py
