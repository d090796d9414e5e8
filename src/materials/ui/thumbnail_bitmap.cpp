/*
 * Turns thumbnails held as images into bitmaps, either as they are or fitted into a square icon.
 */
#include "materials/ui/thumbnail_bitmap.h"

#include <algorithm>

namespace pelarn {

wxBitmap thumbnail_bitmap(const wxImage& image) { return image.IsOk() ? wxBitmap(image) : wxBitmap(); }

wxBitmap list_icon(const wxImage& image, int size)
{
    wxImage icon(size, size);
    icon.SetRGB(wxRect(0, 0, size, size), 255, 255, 255);
    if (image.IsOk() && image.GetWidth() > 0 && image.GetHeight() > 0) {
        // A deep copy, so clearing the alpha channel and scaling leave the caller's image alone.
        wxImage picture = image.Copy();
        if (picture.HasAlpha()) picture.ClearAlpha();
        if (picture.GetWidth() > size || picture.GetHeight() > size) {
            // For size 50, a 200 x 100 picture gets scale 0.25, becomes 50 x 25 and is pasted at
            // (0, 12). The lower limit of 1 keeps a very thin picture from shrinking to no pixels.
            const double scale = double(size) / std::max(picture.GetWidth(), picture.GetHeight());
            picture.Rescale(std::max(1, int(picture.GetWidth() * scale)), std::max(1, int(picture.GetHeight() * scale)),
                            wxIMAGE_QUALITY_HIGH);
        }
        icon.Paste(picture, (size - picture.GetWidth()) / 2, (size - picture.GetHeight()) / 2);
    }
    return wxBitmap(icon);
}

} // namespace pelarn
