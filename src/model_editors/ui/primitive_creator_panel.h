// The option panel of the primitive creator: the shape as a row of picture buttons,
// what a drag changes, the position, size and division counts, and "Create", which
// makes the mesh as one undo step.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/primitive_creator.h"

namespace pelarn {

class primitive_creator_panel : public property_panel<primitive_creator> {
public:
    explicit primitive_creator_panel(wxWindow* parent);

    void on_create(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
