// What the three effect panels share: each edits the one effect of its class that
// the renderer holds, found by the effect's id when the panel is built. A renderer
// without that effect leaves the panel unbound (its boxes disabled).
#pragma once
#include <string>

#include "controls/property_panel.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_ui_renderer.h"

namespace pelarn {

template <class E>
void bind_to_renderer_effect(property_panel<E>& panel, const std::string& effect_id)
{
    panel.set_target(dynamic_cast<E*>(registered_renderer().find_effect(effect_id)));
}

} // namespace pelarn
