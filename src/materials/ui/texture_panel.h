// The panel of one texture layer of a material: what the layer drives (its type)
// and how strongly (alpha). Not registered in a container: the material panel holds
// the one instance and hands it the first selected layer of the shown material.
// Each edit goes through the layer's undoable setter, so it is one undo step.
#pragma once
#include "controls/property_panel.h"
#include "materials/texture.h"

namespace pelarn {

class texture_panel : public property_panel<texture> {
public:
    explicit texture_panel(wxWindow* parent);
};

} // namespace pelarn
