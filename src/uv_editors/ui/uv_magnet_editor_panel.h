// The option panel of the UV magnet tool: move, centre, range and "Selections only",
// and "Move", which applies the move once around the start of the last drag, as one
// undo step.
#pragma once
#include "controls/property_panel.h"
#include "uv_editors/uv_magnet_editor.h"

namespace pelarn {

class uv_magnet_editor_panel : public property_panel<uv_magnet_editor> {
public:
    static constexpr int move_id = 0;

    explicit uv_magnet_editor_panel(wxWindow* parent);

    void on_move(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
