// The option panel of the scale editor: centre, direction, ratio and the equal-scaling
// switch, and "Scale", which applies the scaling once as one undo step.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/scale_editor.h"

namespace pelarn {

class scale_editor_panel : public property_panel<scale_editor> {
public:
    static constexpr int scale_id = 0;

    explicit scale_editor_panel(wxWindow* parent);

    void on_scale(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
