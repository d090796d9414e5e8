// The settings of the extrusion tool that an extrudable model reads at each of the
// three steps of an extrusion: what is copied, and how the copies follow the drag.
// The tool's window and drag handling fill them; the models only read them.
#pragma once
#include "core/vector.h"

namespace pelarn {

enum class extrusion_target_type : int {
    points = 0,
    lines = 1,
    planes = 2,
};

enum class extrusion_move_type : int {
    along_normal = 0,
    along_drag = 1,
};

class extrusion_settings {
public:
    extrusion_target_type target_type = extrusion_target_type::planes;
    extrusion_move_type move_type = extrusion_move_type::along_normal;
    // Distance along each copied vertex's direction (move type along_normal).
    float move_along_normal = 0.0f;
    // Offset in global coordinates (move type along_drag).
    vector move_vector;
};

} // namespace pelarn
