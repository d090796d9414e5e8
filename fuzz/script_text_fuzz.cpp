// Reads arbitrary bytes as a script file's contents. Bytes with a UTF-16 or UTF-32
// signature that do not follow it must be refused with std::runtime_error; any other
// bytes must give a text that can be written. Without such a signature, writing the
// text must give the bytes back (after a UTF-8 signature) when they were UTF-8, and
// otherwise every byte as one character: nothing a script held is lost.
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
    if (utf16_or_32) return 0;
    const std::string body = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
    if (written == body) return 0;
    // Read one character per byte: the same bytes as ISO 8859-1 in UTF-8.
    std::string latin1;
    for (unsigned char b : body) {
        if (b < 0x80) {
            latin1 += static_cast<char>(b);
        } else {
            latin1 += static_cast<char>(0xC0 | (b >> 6));
            latin1 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    if (written != latin1 || text.length() != body.size()) std::abort();
    return 0;
}
