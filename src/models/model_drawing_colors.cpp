/*
 * Chooses a drawing colour from the selection and the edit mode, then looks it up in the
 * configuration. The choice ends in one of the named colour functions, which share a helper that
 * passes an entry's key and default value to the configuration.
 */
#include "models/model_drawing_colors.h"

#include "core/config_colors.h"
#include "core/pelarn_config.h"
#include "models/model.h"
#include "models/model_edit_mode.h"

namespace pelarn {

bool is_element_edit_target(const model& m)
{
    return m.ancestor_select() && model_edit_mode::current() != model_edit_mode::models;
}

color_t<float> model_drawing_color(const model& m, bool element_selected)
{
    // Tested before the mode, so an unselected model gets this colour even when element_selected
    // is true.
    if (!m.ancestor_select()) return unselected_model_color();
    // Any mode other than models falls through to the element colours.
    if (model_edit_mode::current() == model_edit_mode::models) return selected_model_color();
    return element_selected ? selected_element_color() : unselected_element_color();
}

namespace {
color_t<float> drawing_configured_color(config_color which)
{
    const config_color_entry& entry = config_color_of(which);
    return pelarn_config::instance().get_color(entry.key, entry.default_value);
}
} // namespace

color_t<float> selected_model_color() { return drawing_configured_color(config_color::selected_model); }
color_t<float> unselected_model_color() { return drawing_configured_color(config_color::unselected_model); }
color_t<float> selected_element_color() { return drawing_configured_color(config_color::selected_element); }
color_t<float> unselected_element_color()
{
    return drawing_configured_color(config_color::unselected_element);
}
color_t<float> editor_drawing_color() { return drawing_configured_color(config_color::editor_drawing); }

} // namespace pelarn
