#include "models/model_drawing_colors.h"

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
    if (!m.ancestor_select()) return unselected_model_color();
    if (model_edit_mode::current() == model_edit_mode::models) return selected_model_color();
    return element_selected ? selected_element_color() : unselected_element_color();
}

color_t<float> selected_model_color()
{
    return pelarn_config::instance().get_color("color.selected_model", color_t<float>(0.0f, 0.0f, 1.0f));
}

color_t<float> unselected_model_color()
{
    return pelarn_config::instance().get_color("color.unselected_model", color_t<float>(0.5f, 0.5f, 0.5f));
}

color_t<float> selected_element_color()
{
    return pelarn_config::instance().get_color("color.selected_element", color_t<float>(1.0f, 0.0f, 0.0f));
}

color_t<float> unselected_element_color()
{
    return pelarn_config::instance().get_color("color.unselected_element", color_t<float>(0.0f, 0.0f, 1.0f));
}

color_t<float> editor_drawing_color()
{
    return pelarn_config::instance().get_color("color.editor_drawing", color_t<float>(0.0f, 1.0f, 1.0f));
}

} // namespace pelarn
