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

// The rest of the bytes after a signature, in that signature's encoding. A converter
// that fails gives an empty string for a non-empty input.
wxString script_text_in(const std::string& bytes, std::size_t signature_size, const wxMBConv& conversion,
                        const char* encoding)
{
    const std::string rest = bytes.substr(signature_size);
    const wxString text(rest.data(), conversion, rest.size());
    if (text.empty() && !rest.empty())
        PELARN_THROW(std::runtime_error, std::string("the text is not valid ") + encoding);
    return text;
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
    if (script_bytes_start_with(bytes, "\xEF\xBB\xBF", 3)) return to_wx_string(bytes.substr(3));
    return to_wx_string(bytes);
}

std::string script_text_to_bytes(const wxString& text) { return to_std_string(text); }

wxString read_script_file(const std::string& path)
{
    const std::string bytes = read_regular_file(path, max_script_file_size, "script");
    try {
        return script_text_from_bytes(bytes);
    } catch (const std::runtime_error& e) {
        PELARN_THROW(std::runtime_error, "cannot read script \"" + path + "\": " + message_of_error_text(e.what()));
    }
}

void write_script_file(const std::string& path, const wxString& text)
{
    atomic_file_writer::write_file(path, script_text_to_bytes(text));
}

} // namespace pelarn::py
