/*
 * Loads the placeholder picture through the registered image handlers, rescales it, and keeps one
 * copy per thumbnail size in a function's static, so the file is read at the first request for
 * each size and later calls return the kept image.
 */
#include "materials/empty_thumbnail.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "materials/image_handlers.h"
#include "util/string_functions.h"
#include "core/app_directories.h"

namespace pelarn {

namespace {
const char* const empty_image_file = "empty.png";
} // namespace

wxImage load_empty_image(int size)
{
    ensure_image_handlers();
    const wxString path = to_wx_string(resource_directory() + empty_image_file);
    wxImage image;
    if (wxFileName::FileExists(path)) {
        wxLogNull quiet;  // a broken resource falls back to the blank picture
        image.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    // A missing file and a failed load both arrive here with an image that is not OK.
    if (!image.IsOk()) return wxImage(size, size);
    return image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
}

wxImage empty_thumbnail()
{
    static const wxImage image = load_empty_image(thumbnail_size);
    return image;
}

wxImage large_empty_thumbnail()
{
    static const wxImage image = load_empty_image(large_thumbnail_size);
    return image;
}

} // namespace pelarn
