#include "materials/image_handlers.h"

#include <wx/image.h>

namespace pelarn {

void ensure_image_handlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
}

} // namespace pelarn
