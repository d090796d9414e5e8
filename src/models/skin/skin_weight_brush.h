// What a weight-painting stroke hands the mesh: the painter's settings and brush,
// and the view it paints in. The weight painter of the model view keeps one of these
// up to date and passes it to skin_weight_paintable; the mesh reads nothing else of
// the tool, so the mesh side needs no window.
//
// The brush weight is virtual so that the painting tool can answer it by its own
// rule (a step that did not move weighs nothing there) while the mesh stays unaware
// of the tool.
#pragma once
#include "core/vector.h"

namespace pelarn {

class model_view;

enum class skin_weight_paint_type {
    // moves the weight towards the density
    replace = 0,
    // towards the weight at the stroke's start plus the density
    add = 1,
    // towards the mean weight of the vertex's neighbours
    smooth = 2,
};

class skin_weight_brush {
public:
    static constexpr float default_brush_size = 20.0f;

    virtual ~skin_weight_brush() = default;

    skin_weight_paint_type paint_type = skin_weight_paint_type::replace;
    float density = 1.0f;
    int target_joint_id = -1;
    // Pixels.
    float brush_size = default_brush_size;

    // The stroke's last step runs from the previous to the current mouse position.
    void move_to(double x, double y);
    void start_at(double x, double y);

    // 1 on the segment from the previous to the current mouse position, falling
    // linearly to 0 at brush_size pixels from it, 0 beyond.
    virtual double brush_weight(double x, double y) const;

private:
    double previous_x_ = 0.0;
    double previous_y_ = 0.0;
    double current_x_ = 0.0;
    double current_y_ = 0.0;
};

// One drag step: the painter and the view it paints in, with the facts of the view
// that decide which vertices face away from it.
struct skin_weight_paint_args {
    skin_weight_paint_args(skin_weight_brush& painter_, model_view& view_) : painter(painter_), view(view_) {}

    skin_weight_brush& painter;
    model_view& view;
    // True for a perspective or camera view while "hide_back" is on: vertices that
    // face away from the eye are then left alone.
    bool hide_back = false;
    // Global coordinates; read only when hide_back is set.
    vector eye;
    vector view_direction = vector(0.0f, 0.0f, -1.0f);
    bool orthogonal = false;
};

} // namespace pelarn
