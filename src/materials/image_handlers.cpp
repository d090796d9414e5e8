#include "materials/image_handlers.h"

#include <wx/image.h>

#include "materials/pnm_image_handler.h"

namespace pelarn {

void ensure_image_handlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    // The toolkit's PNM reader is replaced by the program's own wherever it was
    // registered from (start-up registers every handler of the toolkit).
    wxImageHandler* pnm = wxImage::FindHandler(wxBITMAP_TYPE_PNM);
    if (dynamic_cast<pnm_image_handler*>(pnm)) return;
    if (pnm) wxImage::RemoveHandler(pnm->GetName());
    wxImage::InsertHandler(new pnm_image_handler);
}

} // namespace pelarn
