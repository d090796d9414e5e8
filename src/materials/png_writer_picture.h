// The program's PNG writer: the bytes the toolkit's PNG writer makes for a picture,
// made through libpng directly so that a shortage of memory anywhere in it, zlib's
// included, is a refusal and never a crash. The toolkit's writer reports libpng's
// complaints through its log, which formats a message in memory of its own: run
// short, that formatting writes through a null buffer.
//
// What it writes, as the toolkit's writer does for a picture without PNG-specific
// options (a save's view of a picture never carries them, picture_decoder_protocol.h):
// - A picture with a palette, not both a mask and alpha, whose pixels take at most 256
//   entries (counted by colour and alpha; the mask colour first) is written as palette
//   entries, the mask colour's entry transparent, or each entry's alpha.
//   The mask colour's entry is the mask colour also where no pixel holds it (the
//   toolkit's writer leaves it unset, to whatever its stack held).
// - Otherwise red, green and blue, with an alpha channel where the picture has alpha or
//   a mask (0 where a pixel is of the mask colour). So is a picture with a palette, a
//   mask and alpha, which the toolkit's writer refuses: it makes its table of colours
//   alone, then looks the pixels up by colour and alpha and finds no entry.
// - Eight bits a sample, libpng's default filters and compression, and the resolution
//   options as a pHYs chunk in pixels a metre.
#pragma once
#include <cstddef>
#include <functional>

class wxImage;

namespace pelarn {

// Where the encoded bytes go, in order; it may throw, and what it throws is what
// write_png throws after libpng has let go of everything.
using png_byte_sink = std::function<void(const unsigned char* bytes, std::size_t size)>;

// Writes `picture` (Ok) as a PNG into `sink`. Throws std::bad_alloc where memory is
// short, what the sink throws, or std::runtime_error "the PNG writer failed: " and
// libpng's complaint.
void write_png(const wxImage& picture, const png_byte_sink& sink);

} // namespace pelarn
