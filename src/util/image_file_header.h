// The pixel size an image file declares, read from its header without decoding it,
// so that a picture too large for its use is refused before the decoder allocates
// for it (a 20000 x 20000 PNG is a few kilobytes on disk and 1.2 GB decoded).
// Knows PNG, JPEG, GIF, BMP, PCX and PNM; other formats report no size and are left to
// their decoder's own checks.
#pragma once
#include <cstdint>
#include <string>

namespace pelarn {

struct image_header_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// False when the file is none of the known formats or its header is cut short.
bool read_image_header_size(const std::string& path, image_header_size& size);

// A PNM picture whose header is malformed (a maxval of 0, no pixels) is refused
// with std::runtime_error naming `what`, the path and the fault; any other file
// passes.
void require_sound_pnm_header(const std::string& path, const std::string& what);

// Before an image file is decoded: the file must be a regular file within the image
// file size limit, a PNM header must be sound (above), and a size its header
// declares must be at most `max_side` on each side and its decoded pixels
// (`bytes_per_pixel` each) must fit in memory.
// std::runtime_error naming `what` and the path otherwise.
void require_decodable_image(const std::string& path, std::uint32_t max_side, std::uint32_t bytes_per_pixel,
                             const std::string& what);

} // namespace pelarn
