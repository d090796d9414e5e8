// The model view settings as the configuration store keeps them: the type of the
// view in each slot of the 2 x 2 grid, the split layout and the class-wide view
// settings, all under keys that begin with "model_view.". The view container reads
// them when it is built and writes them back when it goes; nothing else touches them.
//
// Rule it keeps: a stored value never breaks a start. A view type outside the eight
// types gives the slot's default (the first paint would refuse it, at every start);
// a float setting that is not finite keeps the current value and a finite one is
// clamped to a range the views can draw with; a turn direction that is neither 0 nor
// 1 keeps the current one.
#pragma once
#include <string>

#include "models/view/model_view.h"

namespace pelarn {

class pelarn_config;

namespace model_view_config {

// The ranges a read value is clamped to.
constexpr float min_grid_interval_pixels = 1.0f;
constexpr float max_grid_interval_pixels = 1000.0f;
constexpr float min_turn_scale = 0.01f;
constexpr float max_turn_scale = 100.0f;

// Top left Top, top right Camera, bottom left Front, bottom right Right.
model_view_type default_slot_type(int row, int column);
// "model_view.<row><column>.type".
std::string slot_type_key(int row, int column);
model_view_type read_slot_type(pelarn_config& config, int row, int column);
void write_slot_type(pelarn_config& config, int row, int column, model_view_type type);

// Reads every class-wide setting, in a fixed order, with the current value as the
// default, and applies it through its setter (so each change fires its event);
// do_hittest_by_opengl is stored without an event.
void load_class_settings(pelarn_config& config);
void save_class_settings(pelarn_config& config);

// The sash position "x y": two integers, blanks skipped; a coordinate that does not
// parse is 0, one beyond the int range is clamped to it.
void parse_split_position(const std::string& text, int& x, int& y);
std::string split_position_text(int x, int y);

} // namespace model_view_config
} // namespace pelarn
