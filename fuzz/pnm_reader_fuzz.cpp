// Reads arbitrary bytes as a PNM grey or pixel map with the program's own decoder.
// Every input must either decode to a picture of the size its header gives or fail
// with std::runtime_error, and never touch memory it does not own nor divide by 0.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "materials/pnm_image_handler.h"
#include "util/pnm_header.h"

namespace {

// A picture's pixels take at least a byte of the input each, so the decoder refuses
// any larger one before it allocates; beyond this many pixels an input only costs
// time that the search spends better elsewhere.
constexpr std::uint64_t max_fuzzed_pixels = 1 << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pnm_header header;
    std::string fault;
    const pnm_header_status status = read_pnm_header(bytes, header, fault);
    if (status == pnm_header_status::complete && header.width * header.height > max_fuzzed_pixels) return 0;
    try {
        const wxImage picture = decode_pnm(bytes);
        // Only a sound header of a grey or pixel map decodes, at the size it gives.
        if (status != pnm_header_status::complete || header.bitmap()) std::abort();
        if (static_cast<std::uint64_t>(picture.GetWidth()) != header.width ||
            static_cast<std::uint64_t>(picture.GetHeight()) != header.height)
            std::abort();
    } catch (const std::runtime_error&) {
        // Refusing a file is the expected outcome for most inputs.
    }
    return 0;
}
