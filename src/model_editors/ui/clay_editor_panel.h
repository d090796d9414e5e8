// The option panel of the clay brush: the move type, the move and smoothing
// strengths, the given direction, the brush radius and the two switches, each bound
// to the editor's property (no undo: editor settings are not document data).
#pragma once
#include "controls/property_panel.h"
#include "model_editors/clay_editor.h"

namespace pelarn {

class clay_editor_panel : public property_panel<clay_editor> {
public:
    explicit clay_editor_panel(wxWindow* parent);
};

} // namespace pelarn
