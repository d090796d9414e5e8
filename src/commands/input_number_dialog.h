// A small modal dialog that asks for one number with a slider: a message, a label and
// a `slider_number_box`. Commands create it once and keep it, so it shows the number
// entered last. Each time it opens, the number field has the focus with its text
// selected, so the number typed goes there (not to the default OK button, where a
// blank would close the dialog with the old number). OK and Cancel are the standard
// buttons; nothing is validated.
#pragma once
#include <wx/dialog.h>

namespace pelarn {

class slider_number_box;

class input_number_dialog : public wxDialog {
public:
    // The slider runs from slider_min to slider_max; the number shows `precision`
    // decimals and starts at `initial`.
    input_number_dialog(wxWindow* parent, const wxString& message, const wxString& label, const wxString& title,
                        float slider_min, float slider_max, int precision, float initial = 0.0f);

    float value() const;
    slider_number_box* number() const { return number_; }

private:
    slider_number_box* number_ = nullptr;
};

} // namespace pelarn
