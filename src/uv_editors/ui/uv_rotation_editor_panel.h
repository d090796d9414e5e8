// The option panel of the UV rotation tool: centre and angle, and "Rotate", which
// turns the selected uvs by the angle about the centre once, as one undo step.
#pragma once
#include "controls/property_panel.h"
#include "uv_editors/uv_rotation_editor.h"

namespace pelarn {

class uv_rotation_editor_panel : public property_panel<uv_rotation_editor> {
public:
    static constexpr int rotate_id = 0;

    explicit uv_rotation_editor_panel(wxWindow* parent);

    void on_rotate(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
