#include "util/string_functions.h"

#include <algorithm>
#include <iomanip>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>

#include <wx/filename.h>
#include <wx/strconv.h>

#include "util/xml_string.h"

namespace pelarn {
namespace {

// The private-use characters by which the toolkit's UTF-8 conversion keeps the
// bytes it cannot decode: U+100000 plus the byte.
constexpr char32_t kept_byte_base = 0x100000;
constexpr char32_t replacement_character = 0xFFFD;
// wxString holds UTF-32 here: one wchar_t per code point.
static_assert(sizeof(wchar_t) == 4, "a wchar_t must hold any code point");

const wxMBConv& utf8_conversion()
{
    // Invalid bytes map to private-use characters and back, so no byte string is
    // lost on its way through a wxString.
    static const wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

} // namespace

wxString to_wx_string(const std::string& text)
{
    // Decoded here rather than by the toolkit's converter, which takes F4 90 80 80 as
    // U+110000 and ED A0 80 as U+D800: neither converts back for the display.
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = decode_utf8(text, i);
        const bool malformed = c == replacement_character && i - start == 1;
        // A real U+100000..U+1000FF would read back as one byte: the converter keeps
        // its four bytes as four kept bytes instead, and so does this.
        if (!malformed && (c < kept_byte_base || c > kept_byte_base + 0xFF)) {
            out += static_cast<wchar_t>(c);
            continue;
        }
        for (std::size_t k = start; k < i; ++k)
            out += static_cast<wchar_t>(kept_byte_base + static_cast<unsigned char>(text[k]));
    }
    return wxString(out);
}

wxString window_text(std::string_view bytes)
{
    std::wstring out;
    out.reserve(std::min(bytes.size(), shown_text_characters) + 3);
    std::size_t i = 0;
    for (std::size_t shown = 0; i < bytes.size() && shown < shown_text_characters; ++shown)
        out += static_cast<wchar_t>(decode_utf8(bytes, i));
    if (i < bytes.size()) out += L"...";
    return wxString(out);
}

wxString box_text(const wxString& text)
{
    std::wstring out;
    std::size_t rows = 1;
    std::size_t column = 0;  // characters in the row so far
    std::size_t run = 0;     // characters since the last blank or line break
    const std::wstring whole = text.ToStdWstring();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const wchar_t c = whole[i];
        const bool breaks = c == L'\n' || run == box_line_characters || column == box_line_characters;
        if (breaks && rows == box_rows) {
            out += L"...";
            break;
        }
        if (c == L'\n') {
            ++rows;
            column = run = 0;
            out += c;
            continue;
        }
        if (run == box_line_characters) {
            out += L'\n';
            ++rows;
            column = run = 0;
        } else if (column == box_line_characters) {
            // The toolkit wraps here, at the last blank.
            ++rows;
            column = run;
        }
        out += c;
        ++column;
        run = c == L' ' || c == L'\t' ? 0 : run + 1;
    }
    return wxString(out);
}

std::string to_std_string(const wxString& text)
{
    return to_std_string(text, utf8_conversion());
}

wxString to_wx_string(const std::string& text, const wxMBConv& conversion)
{
    return wxString(text.data(), conversion, text.size());
}

std::string to_std_string(const wxString& text, const wxMBConv& conversion)
{
    const wxCharBuffer buffer = text.mb_str(conversion);
    return std::string(buffer.data(), buffer.length());
}

std::string file_name_of(const std::string& path)
{
    return to_std_string(wxFileName(to_wx_string(path)).GetFullName());
}

std::string extension_of(const std::string& path)
{
    return to_std_string(extension_of(to_wx_string(path)));
}

wxString extension_of(const wxString& path)
{
    return wxFileName(path).GetExt().Lower();
}

std::string absolute_path(const std::string& path)
{
    wxFileName name(to_wx_string(path));
    if (name.IsAbsolute()) return path;
    // A failed normalisation leaves the name as far as it got; that is the answer.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    return to_std_string(name.GetFullPath());
}

std::istream& read_int_pair(std::istream& in, std::pair<int, int>& value)
{
    int first = 0;
    int second = 0;
    if (in >> first >> second) value = {first, second};
    return in;
}

std::ostream& write_int_pair(std::ostream& out, const std::pair<int, int>& value)
{
    return out << value.first << ' ' << value.second;
}

std::string fixed_point_text(double value, int decimals)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    std::string text = out.str();
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

} // namespace pelarn
