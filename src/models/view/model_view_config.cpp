/*
 * Moves the display settings shared by the model views, the view type of each slot in a two-by-two
 * layout, and a splitter position between the program and its stored configuration. Reading treats
 * stored values as unreliable: each is range-checked or converted, and an unusable one gives way
 * to the setting in force or to the slot's default. Loading and saving go through the static
 * accessors of model_view, so no copy of a setting is kept here. Load and save must use the same
 * key strings and encodings, or a setting is lost between runs.
 */
#include "models/view/model_view_config.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/pelarn_config.h"
#include "util/string_functions.h"

namespace pelarn {
namespace model_view_config {

namespace {

bool mv_config_read_bool(pelarn_config& config, const char* key, bool current)
{
    // Any nonzero integer counts as true, so a stored 2 or -1 reads as true, though saving writes
    // only 1 or 0.
    return config.get_int(key, current ? 1 : 0) != 0;
}

// A value that is not finite keeps the current one; a finite one is clamped.
float mv_config_read_float(pelarn_config& config, const char* key, float current, float low, float high)
{
    const float v = config.get_float(key, current);
    // The finite test has to come first: clamp would pass NaN through unchanged and turn an
    // infinity into a limit. The fallback is returned as it is, without clamping.
    return std::isfinite(v) ? std::clamp(v, low, high) : current;
}

model_view_turn_dir mv_config_read_dir(pelarn_config& config, const char* key, model_view_turn_dir current)
{
    const int v = config.get_int(key, static_cast<int>(current));
    // Checked before the cast, so a stored 2 keeps the current direction instead of producing a
    // value outside the enum.
    return v == 0 || v == 1 ? static_cast<model_view_turn_dir>(v) : current;
}

} // namespace

model_view_type default_slot_type(int row, int column)
{
    static const model_view_type types[2][2] = {{model_view_type::top, model_view_type::camera},
                                                {model_view_type::front, model_view_type::right}};
    // Any nonzero index selects the second row or column, which keeps the lookup inside the table:
    // (0, 1) gives camera, (1, 0) front, and (5, 0) front too.
    return types[row != 0 ? 1 : 0][column != 0 ? 1 : 0];
}

std::string slot_type_key(int row, int column)
{
    // Row 1, column 0 gives "model_view.10.type". The indices are joined without a separator, so
    // keys stay distinct only while both are single digits.
    return "model_view." + std::to_string(row) + std::to_string(column) + ".type";
}

model_view_type read_slot_type(pelarn_config& config, int row, int column)
{
    const model_view_type fallback = default_slot_type(row, column);
    const int v = config.get_int(slot_type_key(row, column), static_cast<int>(fallback));
    // Relies on the enumerators running without gaps from left (0) to camera (7): a stored 8 or -1
    // yields the slot's default. A type added after camera would be rejected until this bound is
    // moved.
    if (v < static_cast<int>(model_view_type::left) || v > static_cast<int>(model_view_type::camera)) return fallback;
    return static_cast<model_view_type>(v);
}

void write_slot_type(pelarn_config& config, int row, int column, model_view_type type)
{
    config.set_int(slot_type_key(row, column), static_cast<int>(type));
}

void load_class_settings(pelarn_config& config)
{
    // The value in force is passed as the default for its own key, so what was set before this
    // call matters.
    model_view::set_grid_shown(mv_config_read_bool(config, "model_view.grid_shown", model_view::grid_shown()));
    model_view::set_smooth_mode(mv_config_read_bool(config, "model_view.smooth_mode", model_view::smooth_mode()));
    model_view::set_hide_back(mv_config_read_bool(config, "model_view.hide_back", model_view::hide_back()));
    model_view::set_texture_shown(
        mv_config_read_bool(config, "model_view.texture_shown", model_view::texture_shown()));
    model_view::set_handle_shown(mv_config_read_bool(config, "model_view.handle_shown", model_view::handle_shown()));
    model_view::set_grid_interval_pixels(mv_config_read_float(config, "model_view.grid_interval_pixels",
                                                              model_view::grid_interval_pixels(),
                                                              min_grid_interval_pixels, max_grid_interval_pixels));
    model_view::set_turn_camera_scale(mv_config_read_float(config, "model_view.turn_camera_scale",
                                                           model_view::turn_camera_scale(), min_turn_scale,
                                                           max_turn_scale));
    model_view::set_turn_focus_scale(mv_config_read_float(config, "model_view.turn_focus_scale",
                                                          model_view::turn_focus_scale(), min_turn_scale,
                                                          max_turn_scale));
    model_view::set_turn_camera_dir(
        mv_config_read_dir(config, "model_view.turn_camera_dir", model_view::turn_camera_dir()));
    model_view::set_turn_focus_dir(mv_config_read_dir(config, "model_view.turn_focus_dir", model_view::turn_focus_dir()));
    const bool by_gl = mv_config_read_bool(config, "model_view.do_hittest_by_opengl", model_view::do_hittest_by_opengl());
    // Unlike the settings above, this one is set only when the value differs.
    if (by_gl != model_view::do_hittest_by_opengl()) model_view::set_do_hittest_by_opengl(by_gl);
}

// Directions are stored as their enum numbers, so renumbering the enumerators would change the
// meaning of existing configurations. Floats are written unclamped; their limits are applied on
// loading.
void save_class_settings(pelarn_config& config)
{
    config.set_int("model_view.grid_shown", model_view::grid_shown() ? 1 : 0);
    config.set_int("model_view.smooth_mode", model_view::smooth_mode() ? 1 : 0);
    config.set_int("model_view.hide_back", model_view::hide_back() ? 1 : 0);
    config.set_int("model_view.texture_shown", model_view::texture_shown() ? 1 : 0);
    config.set_int("model_view.handle_shown", model_view::handle_shown() ? 1 : 0);
    config.set_float("model_view.grid_interval_pixels", model_view::grid_interval_pixels());
    config.set_float("model_view.turn_camera_scale", model_view::turn_camera_scale());
    config.set_float("model_view.turn_focus_scale", model_view::turn_focus_scale());
    config.set_int("model_view.turn_camera_dir", static_cast<int>(model_view::turn_camera_dir()));
    config.set_int("model_view.turn_focus_dir", static_cast<int>(model_view::turn_focus_dir()));
    config.set_int("model_view.do_hittest_by_opengl", model_view::do_hittest_by_opengl() ? 1 : 0);
}

// Both outputs are written whatever the text holds: "120 -5" gives 120 and -5, "120" gives 120 and
// 0, and "abc 7" gives 0 and 0.
void parse_split_position(const std::string& text, int& x, int& y)
{
    int* out[2] = {&x, &y};
    const char* p = text.c_str();
    bool parsing = true;
    for (int* o : out) {
        *o = 0;
        if (!parsing) continue;
        char* end = nullptr;
        // Parsed wider than int because strtoll saturates on overflow, and the clamp below then
        // brings any oversized number to the nearest int limit instead of wrapping it.
        const long long v = std::strtoll(p, &end, 10);
        if (end == p) {
            // What follows an unparsable coordinate is no coordinate either.
            parsing = false;
            continue;
        }
        *o = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
        // The second number starts where the first one ended. strtoll skips leading whitespace but
        // no other separator, so "120,5" leaves y at 0.
        p = end;
    }
}

std::string split_position_text(int x, int y)
{
    std::ostringstream out;
    write_int_pair(out, {x, y});
    return out.str();
}

} // namespace model_view_config
} // namespace pelarn
