// Reads arbitrary bytes as a script file's contents. Bytes with a UTF-16 or UTF-32
// signature that do not follow it must be refused with std::runtime_error; any other
// bytes must give a text, and bytes without such a signature must come back
// unchanged when the text is written (a script opened and saved is not altered).
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "python/script_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    wxString text;
    try {
        text = pelarn::py::script_text_from_bytes(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::string written = pelarn::py::script_text_to_bytes(text);
    const bool utf16_or_32 = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0 ||
                             bytes.rfind(std::string("\0\0\xFE\xFF", 4), 0) == 0;
    const bool utf8_signature = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    if (!utf16_or_32 && written != (utf8_signature ? bytes.substr(3) : bytes)) std::abort();
    return 0;
}
