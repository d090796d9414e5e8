// The option panel of the UV translation tool: the offset and the target position,
// each in its own box with a "Move" button that applies it once to the selected uvs
// as one undo step (relative: by the offset; absolute: the selection's mean onto the
// position).
#pragma once
#include "controls/property_panel.h"
#include "uv_editors/uv_translation_editor.h"

namespace pelarn {

class uv_translation_editor_panel : public property_panel<uv_translation_editor> {
public:
    static constexpr int absolute_move_id = 0;
    static constexpr int relative_move_id = 1;

    explicit uv_translation_editor_panel(wxWindow* parent);

    void on_absolute_move(wxCommandEvent& e);
    void on_relative_move(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
