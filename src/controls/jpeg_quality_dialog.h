// Asks for the JPEG quality (0 to 100) of an image about to be saved.
#pragma once
#include <wx/dialog.h>

namespace pelarn {

class slider_number_box;

class jpeg_quality_dialog : public wxDialog {
public:
    explicit jpeg_quality_dialog(wxWindow* parent);

    // The chosen quality, truncated toward zero.
    int quality() const;
    // Keeps the dialog open on OK while the typed quality lies outside the slider's range.
    bool Validate() override;

private:
    slider_number_box* quality_box_ = nullptr;
};

} // namespace pelarn
