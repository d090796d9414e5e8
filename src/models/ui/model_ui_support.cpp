/*
 * Both helpers always finish with something to show: a bitmap even when loading fails, and one
 * message box per exception.
 */
#include "models/ui/model_ui_support.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "models/model_icon.h"
#include "util/string_functions.h"
#include "util/error.h"

namespace pelarn {

wxBitmap model_ui_bitmap(const std::string& file_name, int size)
{
    // A loaded picture keeps its own dimensions; size shapes only the white fallback.
    const wxImage image = load_model_icon(file_name);
    if (image.IsOk()) return wxBitmap(image);
    wxImage blank(size, size);
    blank.SetRGB(wxRect(0, 0, size, size), 255, 255, 255);
    return wxBitmap(blank);
}

void show_model_error(const std::exception& e)
{
    wxMessageBox(window_text(text_for_user(e)), _("Error"), wxOK | wxICON_ERROR, nullptr);
}

} // namespace pelarn
