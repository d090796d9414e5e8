// The file dialog for loading and saving images; saving under a JPEG name also asks
// for the JPEG quality.
#pragma once
#include <wx/filedlg.h>

namespace pelarn {

// The filters of a dialog that opens a picture of the GUI library's formats: all
// of them, then BMP, JPEG, PNG, PCX, TIFF, then all files.
wxString picture_open_wildcard();

class image_file_dialog : public wxFileDialog {
public:
    image_file_dialog(wxWindow* parent, const wxString& message = wxFileSelectorPromptStr,
                      const wxString& default_dir = wxEmptyString,
                      const wxString& default_file = wxEmptyString,
                      const wxString& wildcard = wxFileSelectorDefaultWildcardStr,
                      long style = wxFD_DEFAULT_STYLE, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, const wxString& name = wxFileDialogNameStr);

    // Cancelling the quality question cancels the whole save.
    int ShowModal() override;

    // Valid after a save dialog that asked; callers pass -1 to the writer otherwise.
    int jpeg_quality() const { return jpeg_quality_; }
    bool has_jpeg_quality() const { return has_jpeg_quality_; }

private:
    int jpeg_quality_ = -1;
    bool has_jpeg_quality_ = false;
};

} // namespace pelarn
