// What the toolkit's GIF writer is given for a picture. That writer indexes each
// pixel's colour in the picture's palette (the first entry of that colour, a picture
// without a palette is refused), makes the entry of the mask colour transparent, and
// reads neither the alpha nor any colour it cannot find. So the picture it is given
// holds a palette with each pixel's colour, and its transparent pixels, only they, are
// of the mask colour.
//
// The rule, the same whatever palette a picture arrived with:
// - A pixel is transparent where it is of the mask colour or its alpha is below half.
// - The colours the opaque pixels use decide: at most 256, or 255 beside a transparent
//   entry, are written exactly, in the palette the picture came with where that holds
//   them and has room for the transparent entry (a picture read and saved again keeps
//   its entries' order), else in the order the pixels first show them.
// - More are reduced (colour_reduction.h), each pixel taking its nearest entry.
// - The transparent entry is the picture's mask colour where no opaque pixel takes it,
//   else a colour of no other entry. A mask no pixel holds takes no entry.
#pragma once

class wxImage;

namespace pelarn {

// Makes `picture` (a picture no other wxImage shares, as the writer's options are set
// on it) what the GIF writer writes as the rule says. Its own pixels stay where they
// already are what the writer needs; otherwise `picture` becomes a new picture of the
// palette's colours, with its GIF comment. Throws std::bad_alloc where memory is short.
void fit_for_gif_writer(wxImage& picture);

} // namespace pelarn
