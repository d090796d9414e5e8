// The option panel of the magnet: move, centre, falloff type, range and the
// selection-only switch, and "Move", which applies one magnet move around the
// centre as one undo step.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/magnet_editor.h"

namespace pelarn {

class magnet_editor_panel : public property_panel<magnet_editor> {
public:
    static constexpr int move_id = 0;

    explicit magnet_editor_panel(wxWindow* parent);

    void on_move(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
