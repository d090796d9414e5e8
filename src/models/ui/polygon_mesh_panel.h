// The property panel of a polygon mesh: the settings from which it derives its
// display mesh (subdivision, mirror, thickness, smoothing limit), three "Freeze"
// buttons that bake a setting into the mesh's own elements as one undo step, and the
// element counts. A mesh bound to a skeleton is refused a freeze with a message.
#pragma once
#include "models/polygon_mesh.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class polygon_mesh_panel : public model_property_panel<polygon_mesh> {
public:
    enum : int { freeze_subdiv_id = 0, freeze_mirror_id = 1, freeze_thickness_id = 2 };

    explicit polygon_mesh_panel(wxWindow* parent);

    // The button handlers' work: the refusal text for a bound mesh is shown, nothing
    // is done without a target.
    void freeze(int id);

private:
    void on_freeze(wxCommandEvent& e);

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
