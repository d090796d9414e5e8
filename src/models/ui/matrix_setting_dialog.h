// The modal dialog in which the user types a 4 x 4 transformation matrix element by
// element; it knows nothing of models or undo.
//
// The fields show two decimals, so reading every field back would round the matrix
// the dialog was given. `matrix` therefore keeps each element that the user left as
// it was shown at its exact value and reads only the fields whose text changed: OK
// without an edit gives back the very matrix that came in.
#pragma once
#include <array>

#include <wx/dialog.h>

#include "core/matrix.h"

namespace pelarn {

class number_box;

class matrix_setting_dialog : public wxDialog {
public:
    static constexpr int default_id = 100;

    explicit matrix_setting_dialog(wxWindow* parent);

    void set_matrix(const matrix& m);
    pelarn::matrix matrix() const;
    // Field (r, c), row-major; row 3 is read-only.
    number_box* field(int r, int c) const { return fields_[4 * r + c]; }
    // Writes the identity into the fields, as the "Default" button does.
    void set_default();

private:
    void on_default(wxCommandEvent& e);

    std::array<number_box*, 16> fields_{};
    // The exact values the fields were filled with, and the texts they showed then.
    pelarn::matrix shown_;
    std::array<wxString, 16> shown_texts_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
