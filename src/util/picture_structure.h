// The structure a picture file must have before the toolkit's own decoders see it.
// PNG, JPEG and TIFF files are decoded by hardened libraries that check what they
// read; the toolkit's decoders of the other formats (icons, cursors, animated
// cursors, bitmaps, PCX, TGA, GIF, XPM, IFF, PNM) trust the counts and offsets a
// file gives: an animated cursor whose header counts more steps than it holds
// frames, or an icon directory pointing past the file's end, ends the process. Each
// such format has one checker here, which walks the file's headers, chunks and
// offsets as that decoder would, and names the first thing it would trip on.
#pragma once
#include <string>

#include "util/image_file_header.h"

namespace pelarn {

// Why the toolkit's decoder of `format` must not be given the file, as a phrase
// ("its animated cursor header counts 2 steps but the file holds 1 frame and no
// sequence"); empty when its structure is sound or a hardened library decodes it.
std::string picture_structure_fault(const std::string& path, picture_format format);

} // namespace pelarn
