// The option panel of the rotation editor: centre, axis, angle and whether the handle
// turns along, and "Rotate", which applies the rotation once as one undo step. An
// axis that defines no rotation (length 0, not finite) records nothing.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/rotation_editor.h"

namespace pelarn {

class rotation_editor_panel : public property_panel<rotation_editor> {
public:
    static constexpr int rotate_id = 0;

    explicit rotation_editor_panel(wxWindow* parent);

    void on_rotate(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
