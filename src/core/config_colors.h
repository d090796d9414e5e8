// The seven drawing colours the user sets in the configuration dialog: their keys in
// the configuration store and their defaults, one table for every reader, so the
// dialog's "Default" and a missing key give the same colour.
#pragma once
#include <array>

#include "core/color.h"

namespace pelarn {

struct config_color_entry {
    const char* key;
    color_t<float> default_value;
};

enum class config_color : int {
    back_ground = 0,
    grid,
    selected_model,
    unselected_model,
    selected_element,
    unselected_element,
    editor_drawing,
};

inline constexpr std::array<config_color_entry, 7> config_color_table{{
    {"color.back_ground", color_t<float>(0.6f, 0.6f, 0.6f)},
    {"color.grid", color_t<float>(0.7f, 0.7f, 0.7f)},
    {"color.selected_model", color_t<float>(0.0f, 0.0f, 1.0f)},
    {"color.unselected_model", color_t<float>(0.5f, 0.5f, 0.5f)},
    {"color.selected_element", color_t<float>(1.0f, 0.0f, 0.0f)},
    {"color.unselected_element", color_t<float>(0.0f, 0.0f, 1.0f)},
    {"color.editor_drawing", color_t<float>(0.0f, 1.0f, 1.0f)},
}};

inline constexpr const config_color_entry& config_color_of(config_color c)
{
    return config_color_table[static_cast<int>(c)];
}

} // namespace pelarn
