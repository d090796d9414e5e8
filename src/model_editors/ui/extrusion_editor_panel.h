// The option panel of the extrusion tool: what is extruded (points, lines, planes), how
// the copies move (along the normals or by a vector), the two amounts, and "Extrude",
// which runs a whole extrusion with the values shown as one undo step; the extrusion
// closes also when a model fails during it.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/extrusion_editor.h"

namespace pelarn {

class extrusion_editor_panel : public property_panel<extrusion_editor> {
public:
    static constexpr int extrude_id = 0;

    explicit extrusion_editor_panel(wxWindow* parent);

    void on_extrude(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
