// Reads arbitrary bytes as the header of every picture format the program decodes
// (the first byte chooses the format, the rest is the file), as the check before
// decoding does. Every input must either report a size or none, within bounded work
// for its length, and never touch memory it does not own.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/image_file_header.h"

namespace {

constexpr int picture_format_count = static_cast<int>(pelarn::picture_format::xpm) + 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    if (size == 0) return 0;
    const auto format = static_cast<picture_format>(data[0] % picture_format_count);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    image_header_size found;
    if (read_image_header_size(bytes, format, found)) {
        // Pixels come only from pictures with two sides.
        if (found.pixels != 0 && (found.width == 0 || found.height == 0)) std::abort();
    }
    return 0;
}
