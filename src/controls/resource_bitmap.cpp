#include "controls/resource_bitmap.h"

#include "models/model_icon.h"

namespace pelarn {

wxBitmap resource_bitmap(const std::string& file_name)
{
    // The model icons come from the same folder by the same quiet reader.
    const wxImage image = load_model_icon(file_name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

} // namespace pelarn
