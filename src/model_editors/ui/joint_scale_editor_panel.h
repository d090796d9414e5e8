// The option panel of the joint scale tool: the ratio per axis, and "Scale", which
// scales the selected joint once by it as one undo step (the editor's transform
// bracket closes also when the step fails). A ratio with a zero component is
// refused by the editor and the field shows the ratio in effect.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/joint_scale_editor.h"

namespace pelarn {

class joint_scale_editor_panel : public property_panel<joint_scale_editor> {
public:
    static constexpr int scale_id = 0;

    explicit joint_scale_editor_panel(wxWindow* parent);

    void on_scale(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
