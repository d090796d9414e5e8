// Bitmaps of the thumbnails that materials and texture sources keep as images: the
// document side holds images so it needs no display; the windows make bitmaps here.
#pragma once
#include <wx/bitmap.h>
#include <wx/image.h>

namespace pelarn {

// The image as a bitmap; a null bitmap for a null image (wx asserts on converting one).
wxBitmap thumbnail_bitmap(const wxImage& image);

// The image fitted into exactly size x size pixels for an image list, which refuses
// (or splits) bitmaps of any other size: a larger one is scaled down keeping its
// shape, a smaller one centred on white, a null one all white.
wxBitmap list_icon(const wxImage& image, int size);

} // namespace pelarn
