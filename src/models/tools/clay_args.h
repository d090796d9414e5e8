// One step of a clay stroke as the sculpted models read it: the brush settings of the
// clay editor, the model view of the stroke and the stroke segment (the previous and
// the current pointer position, window pixels). The editor refills it at every step;
// the models read it through the accessors and ask it for the brush weight of a
// window point.
#pragma once
#include "core/screen_point.h"
#include "core/vector.h"

namespace pelarn {

class model_view;

// How the brush moves vertices.
enum class clay_type : int {
    along_normal = 0, // along the vertex normal at the start of the stroke
    along_eye = 1,    // towards the viewer
    along_dir = 2,    // along the given direction
    smoothing = 3,    // towards the mean of the edge neighbours
};

struct clay_settings {
    pelarn::clay_type type = pelarn::clay_type::along_normal;
    // Distance at full weight for the moving types, scene units.
    float move = 10.0f;
    // Strength at full weight for smoothing.
    float smooth = 0.5f;
    vector dir = vector(0.0f, 1.0f, 0.0f);
    bool select_only = false;
    // Each step adds to the last instead of reaching at most the stroke's strongest
    // weight.
    bool accumulate = false;
    // Brush radius in window pixels.
    int brush_size = 20;
};

class clay_args {
public:
    clay_args(const clay_settings& settings, model_view& view, const screen_point& previous,
              const screen_point& current);
    virtual ~clay_args() = default;

    pelarn::clay_type clay_type() const { return settings_.type; }
    float move() const { return settings_.move; }
    float smooth() const { return settings_.smooth; }
    vector dir() const { return settings_.dir; }
    bool select_only() const { return settings_.select_only; }
    bool accumulate() const { return settings_.accumulate; }
    int brush_size() const { return settings_.brush_size; }
    model_view& view() const { return *view_; }
    screen_point previous_point() const { return previous_; }
    screen_point current_point() const { return current_; }

    // The brush weight at a window point: 0 beyond the brush radius from the stroke
    // segment, for a brush of size 0 and for a step that did not move; inside, the
    // smooth (smoothing) or move amount times 2t^3 - 3t^2 + 1 with t = distance /
    // radius, the full amount on the segment.
    float weight(const screen_point& p) const;

private:
    clay_settings settings_;
    model_view* view_;
    screen_point previous_;
    screen_point current_;
};

} // namespace pelarn
