/*
 * Copies the brush settings and the step's end points but only points to the view, which must
 * outlive the object.
 */
#include "models/tools/clay_args.h"

#include "core/geometry.h"

namespace pelarn {

clay_args::clay_args(const clay_settings& settings, model_view& view, const screen_point& previous,
                     const screen_point& current)
    : settings_(settings), view_(&view), previous_(previous), current_(current)
{
}

float clay_args::weight(const screen_point& p) const
{
    const int size = settings_.brush_size;
    // Leaving here for size 0 also keeps the divisions below defined.
    if (size == 0 || previous_ == current_) return 0.0f;
    const float d = distance_to_segment_2d(previous_, current_, p);
    if (d > static_cast<float>(size)) return 0.0f;
    const float t = d / static_cast<float>(size);
    // Halfway out, t = 0.5 gives 0.25 - 0.75 + 1 = 0.5, so a move of 10 yields 5.
    const float falloff = 2.0f * t * t * t - 3.0f * t * t + 1.0f;
    return falloff * (settings_.type == pelarn::clay_type::smoothing ? settings_.smooth : settings_.move);
}

} // namespace pelarn
