// The pixel size an image file declares, read from its header without decoding it,
// so that a picture too large for its use is refused before the decoder allocates
// for it: a 20000 x 20000 PNG is a few kilobytes on disk and 1.2 GB decoded, and a
// TGA or an XPM names any size it likes in a few bytes. Every format the program's
// picture decoders read has its reader here; the caller says which format the
// decoder will take the file for (a TGA has no magic of its own).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pelarn {

enum class picture_format { bmp, png, jpeg, gif, pcx, pnm, tiff, tga, iff, ico, cur, ani, xpm };

struct image_header_size {
    // The largest picture (frame, icon) the file holds.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Every pixel the decoder holds at once: an animation's decoder keeps all of its
    // frames, an icon file's decoder only the one icon it picks.
    std::uint64_t pixels = 0;
};

// False when the header of the file's bytes, read as `format`, is cut short or names
// no size. A JPEG is searched past any padding segments up to its frame header.
bool read_image_header_size(std::string_view bytes, picture_format format, image_header_size& size);

// What a picture may hold to be decoded for a use: at most `max_side` pixels on each
// side and `max_pixels` in all, `bytes_per_pixel` each in memory while it is read.
struct picture_size_limit {
    std::uint32_t max_side = 0;
    std::uint64_t max_pixels = 0;
    std::uint32_t bytes_per_pixel = 0;
};

// std::runtime_error "<failure>: it is too large (W x H pixels; the limit is S on
// each side and P in all)" for a size beyond the limit, or "<failure>: the picture
// of W x H pixels needs N MB of memory, but only M MB are available" when its
// pixels (`size.pixels`, `extra_bytes_per_pixel` more each for the decoder's own
// copy) do not fit in what the process has left.
void require_picture_size(const image_header_size& size, const picture_size_limit& limit,
                          std::uint32_t extra_bytes_per_pixel, const std::string& failure);

} // namespace pelarn
