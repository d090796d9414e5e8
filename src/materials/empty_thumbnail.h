// The pictures shown for a texture source or layer that has no picture: the
// resource "empty.png" at the two thumbnail sizes, made once per process.
#pragma once
#include <wx/image.h>

namespace pelarn {

constexpr int thumbnail_size = 32;
constexpr int large_thumbnail_size = 96;

// "empty.png" of the resource folder rescaled to size x size with high quality;
// a blank size x size image when it cannot be read.
wxImage load_empty_image(int size);

// 32 x 32 and 96 x 96; copies share the pixels.
wxImage empty_thumbnail();
wxImage large_empty_thumbnail();

} // namespace pelarn
