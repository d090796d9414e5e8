// The commands of the "Rendering" category and the two extension-script reloads.
//
// A render command hands the scene to the renderer static object and starts it; while
// the renderer is busy every one of them does nothing. The rule it keeps: the
// renderer's triangle and light lists hold only what the render that starts uses; a
// set-up that fails half-way empties them again (the renderer owns neither the
// lights nor the models), so the next render does not get the scene twice.
#pragma once

namespace pelarn {

// The body of "render_selections" (false) and "render_all" (true).
void render_models(bool all);
void render_selections_command();
void render_all_command();
void stop_rendering_command();
void apply_rendering_effects_command();
// Refuses an image without pixels with a message; a failed write shows "Failed to
// save the rendered image".
void save_rendering_image_command();

void python_reload_all_extensions_command();
void python_reload_some_extensions_command();

} // namespace pelarn
