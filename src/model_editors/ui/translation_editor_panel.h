// The option panel of the translation editor: a relative move by the vector "move"
// and an absolute move of the selection centre to "pos", each with its own
// "Translate" button. Each click is one undo step, bracketed so that a failing move
// still closes its history group.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/translation_editor.h"

namespace pelarn {

class translation_editor_panel : public property_panel<translation_editor> {
public:
    static constexpr int translate_to_pos_id = 0;
    static constexpr int translate_id = 1;

    explicit translation_editor_panel(wxWindow* parent);

    void on_translate(wxCommandEvent& e);
    void on_translate_to_pos(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
