// The option panel of the inverse kinematics tool: how many generations of
// ancestors may turn and the goal position, and "Move", which solves towards the
// goal once as one undo step. A depth typed below 1 is raised to 1 by the editor,
// a typed fraction is cut to its whole part, and the field shows the depth in
// effect afterwards.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/ik_editor.h"

namespace pelarn {

class ik_editor_panel : public property_panel<ik_editor> {
public:
    static constexpr int move_id = 0;

    explicit ik_editor_panel(wxWindow* parent);

    void on_move(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
