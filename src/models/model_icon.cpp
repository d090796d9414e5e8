#include "models/model_icon.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "core/app_directories.h"
#include "materials/image_handlers.h"
#include "util/string_functions.h"

namespace pelarn {

wxImage load_model_icon(const std::string& file_name)
{
    ensure_image_handlers();
    const wxString path = to_wx_string(resource_directory() + file_name);
    wxImage image;
    if (wxFileName::FileExists(path)) {
        wxLogNull quiet; // a broken picture leaves the model without an icon, nothing more
        image.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    return image;
}

} // namespace pelarn
