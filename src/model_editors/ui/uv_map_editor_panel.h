// The option panel of the UV mapping tool: the projection kind, what a drag does to
// the projector, the uv range, and the buttons that apply the projection to the
// selected faces and put the projector back to its start placement.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/uv_map_editor.h"

namespace pelarn {

class uv_map_editor_panel : public property_panel<uv_map_editor> {
public:
    static constexpr int set_uv_id = 0;
    static constexpr int reset_projector_id = 1;

    explicit uv_map_editor_panel(wxWindow* parent);

    void on_set_uv(wxCommandEvent& e);
    void on_reset_projector(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
