// What the model panels share: their pictures from the resource folder and the way
// they tell the user that an edit was refused.
#pragma once
#include <exception>
#include <string>

#include <wx/bitmap.h>

namespace pelarn {

// The resource picture, or a blank one of size x size pixels when the file is
// missing or unreadable (no log window pops up).
wxBitmap model_ui_bitmap(const std::string& file_name, int size);

// The refusal of an edit the user asked for, as a modal error box: the document is
// left as it was, and the program goes on.
void show_model_error(const std::exception& e);

} // namespace pelarn
