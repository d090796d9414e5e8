// The option panel of the UV scale tool: centre, direction and ratio, and "Scale",
// which scales the selected uvs once with the values shown (along the direction, or
// on both axes when the tool scales equally), as one undo step.
#pragma once
#include "controls/property_panel.h"
#include "uv_editors/uv_scale_editor.h"

namespace pelarn {

class uv_scale_editor_panel : public property_panel<uv_scale_editor> {
public:
    static constexpr int scale_id = 0;

    explicit uv_scale_editor_panel(wxWindow* parent);

    void on_scale(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
