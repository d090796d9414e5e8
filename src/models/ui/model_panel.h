// A property panel for any model: its name and a button that edits its
// transformation matrix in the matrix setting dialog. Not registered by the program;
// a window that wants it registers it under a model class name.
#pragma once
#include "controls/property_panel.h"
#include "models/model.h"

namespace pelarn {

class model_panel : public property_panel<model> {
public:
    static constexpr int matrix_id = 0;

    explicit model_panel(wxWindow* parent);

    // The button's work: the dialog on the target's global matrix; OK sets it as one
    // undo step, a singular matrix is reported and changes nothing.
    void edit_matrix();

private:
    void on_matrix(wxCommandEvent& e);

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
