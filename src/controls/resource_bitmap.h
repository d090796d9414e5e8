// The pictures of buttons and menu items, read from the program's resource folder.
#pragma once
#include <string>

#include <wx/bitmap.h>

namespace pelarn {

// The picture in the resource file, its type found from the file; a null bitmap when
// the file is missing or cannot be read (the button is then drawn without one).
wxBitmap resource_bitmap(const std::string& file_name);

} // namespace pelarn
