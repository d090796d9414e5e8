#include "controls/image_file_dialog.h"

#include <wx/intl.h>

#include "controls/jpeg_quality_dialog.h"
#include "controls/typed_path_answer.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// The extensions under which an image is written as JPEG.
bool is_jpeg_extension(const wxString& path)
{
    const wxString extension = extension_of(path);
    return extension == wxT("jpg") || extension == wxT("jpeg") || extension == wxT("jpe");
}

} // namespace

wxString picture_open_wildcard()
{
    return _("Image files") +
           wxT(" (*.bmp;*.jpg;*.png;*.pcx;*.tif)|*.bmp;*.jpg;*.jpeg;*.jpe;*.png;*.pcx;*.tif;*.tiff|"
               "BITMAP (*.bmp)|*.bmp|JEPG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|"
               "PCX (*.pcx)|*.pcx|TIFF (*.tif;*.tiff)|*.tif;*.tiff") +
           wxT("|") + _("All files (*.*)|*.*");
}

image_file_dialog::image_file_dialog(wxWindow* parent, const wxString& message,
                                     const wxString& default_dir, const wxString& default_file,
                                     const wxString& wildcard, long style, const wxPoint& pos,
                                     const wxSize& size, const wxString& name)
    : wxFileDialog(parent, message, default_dir, default_file, wildcard, style, pos, size, name)
{
    answer_typed_path_at_once(*this);
}

int image_file_dialog::ShowModal()
{
    const int result = wxFileDialog::ShowModal();
    if (result != wxID_OK || !HasFdFlag(wxFD_SAVE)) return result;
    if (!is_jpeg_extension(GetPath())) return result;

    jpeg_quality_dialog quality(GetParent());
    if (quality.ShowModal() != wxID_OK) return wxID_CANCEL;
    jpeg_quality_ = quality.quality();
    has_jpeg_quality_ = true;
    return result;
}

} // namespace pelarn
