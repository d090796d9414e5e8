// The option panel of the knife: the knife type as three radio buttons. It holds no
// logic of its own; the tool's next-mode step shows here at once.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/knife_editor.h"

namespace pelarn {

class knife_editor_panel : public property_panel<knife_editor> {
public:
    explicit knife_editor_panel(wxWindow* parent);
};

} // namespace pelarn
