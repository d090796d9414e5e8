// The file dialog for loading and saving images; saving under a JPEG name also asks
// for the JPEG quality. The toolkit's save dialog adds no extension to a typed name
// whatever type the user chose in its list, and a name without one writes nothing:
// the dialog adds the chosen type's extension itself.
#pragma once
#include <wx/filedlg.h>
#include <wx/string.h>

namespace pelarn {

// The filters of a dialog that opens a picture of the GUI library's formats: all
// of them, then BMP, JPEG, PNG, PCX, TIFF, then all files.
wxString picture_open_wildcard();

// The name a save writes when the dialog gave `path` with the entry `filter_index`
// of `wildcard` ("description|*.a;*.b|...") chosen: unchanged when it has an
// extension or the entry has none ("*.*"), else with the entry's first extension
// added.
wxString save_name_for_chosen_filter(const wxString& path, const wxString& wildcard, int filter_index);

// The save dialog asked before replacing the name typed, not the name completed from
// it: asks now when the completed name is another, existing file. False when the
// user declined.
bool may_replace_completed_name(const wxString& typed, const wxString& completed, wxWindow* parent);

class image_file_dialog : public wxFileDialog {
public:
    image_file_dialog(wxWindow* parent, const wxString& message = wxFileSelectorPromptStr,
                      const wxString& default_dir = wxEmptyString,
                      const wxString& default_file = wxEmptyString,
                      const wxString& wildcard = wxFileSelectorDefaultWildcardStr,
                      long style = wxFD_DEFAULT_STYLE, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, const wxString& name = wxFileDialogNameStr);

    // Cancelling the quality question, or declining to replace the file the
    // completed name finds, cancels the whole save.
    int ShowModal() override;
    // The file chosen, with the extension a save added.
    wxString GetPath() const override;

    // Valid after a save dialog that asked; callers pass -1 to the writer otherwise.
    int jpeg_quality() const { return jpeg_quality_; }
    bool has_jpeg_quality() const { return has_jpeg_quality_; }

private:
    wxString completed_path_;
    int jpeg_quality_ = -1;
    bool has_jpeg_quality_ = false;
};

} // namespace pelarn
