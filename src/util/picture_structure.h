// The structure a picture file must have before the toolkit's own decoders see it.
// JPEG and TIFF files are decoded by hardened libraries that check what they read,
// and so is PNG but for its chunk lengths, which are checked here. The toolkit's
// decoders of the other formats (icons, cursors, animated cursors, bitmaps, PCX,
// TGA, GIF, XPM, IFF, PNM) trust the counts and offsets a
// file gives: an animated cursor whose header counts more steps than it holds
// frames, or an icon directory pointing past the file's end, ends the process. Each
// such format has one checker here, which walks the file's headers, chunks and
// offsets as that decoder would, and names the first thing it would trip on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "util/image_file_header.h"

namespace pelarn {

// Why the toolkit's decoder of `format` must not be given the file, as a phrase
// ("its animated cursor header counts 2 steps but the file holds 1 frame and no
// sequence"); empty when its structure is sound or a hardened library decodes it.
std::string picture_structure_fault(const std::string& path, picture_format format);

// An XPM file's text as the toolkit's decoder takes it apart: the strings it
// collects, or why it would read past the end of its buffer instead, and by how
// many bytes its copy of a string down over the text it has dropped before it
// would overlap its own source (a wide row after a short header does).
struct xpm_decoder_reading {
    std::vector<std::string> strings;
    std::string fault;
    std::uint64_t overlap = 0;
};
xpm_decoder_reading read_xpm_as_decoder(const std::string& text);

// The text of an XPM file with enough blanks outside its strings that the decoder
// copies no string over itself; the same picture. Empty when no such place is
// found (the structure check refuses that file).
std::string xpm_text_for_decoder(const std::string& text);

} // namespace pelarn
