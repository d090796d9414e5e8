// The option panel of the joint rotation tool: the axis and angle, and "Rotate",
// which turns the selected joint once by them as one undo step (the editor's
// transform bracket closes also when the turn fails).
#pragma once
#include "controls/property_panel.h"
#include "model_editors/joint_rotation_editor.h"

namespace pelarn {

class joint_rotation_editor_panel : public property_panel<joint_rotation_editor> {
public:
    static constexpr int rotate_id = 0;

    explicit joint_rotation_editor_panel(wxWindow* parent);

    void on_rotate(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
