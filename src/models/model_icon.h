// The pictures of the model kinds in the model tree, read from the program's
// resource folder.
#pragma once
#include <string>

#include <wx/image.h>

namespace pelarn {

// The image in the resource file, its type found from the file; an empty image when
// the file is missing or cannot be read.
wxImage load_model_icon(const std::string& file_name);

} // namespace pelarn
