// The pictures of the light kinds in the model tree, read from the program's
// resource folder.
#pragma once
#include <string>

#include <wx/image.h>

namespace pelarn {

// The image in the resource file, its type found from the file; an empty image when
// the file is missing or cannot be read. Each kind keeps the first result.
wxImage load_light_icon(const std::string& file_name);

} // namespace pelarn
