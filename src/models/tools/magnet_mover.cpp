/*
 * Takes a local point into world space, shifts it by the drag times a falloff of its distance from
 * the centre, and brings it back. The falloff is a plain function chosen by magnet type and handed
 * to the mover.
 */
#include "models/tools/magnet_mover.h"

#include <cmath>
#include <stdexcept>

#include "models/model.h"
#include "util/error.h"

namespace pelarn {

namespace magnet_mover_detail {

float normal_falloff(float x)
{
    return 2.0f * x * x * x - 3.0f * x * x + 1.0f;
}

float hemisphere_falloff(float x)
{
    // Needs x no greater than 1, or the root is not a number; moved_position calls it only inside
    // the range.
    return std::sqrt(1.0f - x * x);
}

float corn_falloff(float x)
{
    return 1.0f - x;
}

float pick_falloff(float x)
{
    // Drops steeply near the centre: x = 0.5 gives about 0.13, where the hemisphere gives about
    // 0.87.
    return 1.0f - std::sqrt(x * (2.0f - x));
}

} // namespace magnet_mover_detail

bool is_valid_magnet_type(magnet_type type)
{
    const int v = static_cast<int>(type);
    return v >= 0 && v <= 3;
}

magnet_falloff magnet_falloff_function(magnet_type type)
{
    using namespace magnet_mover_detail;
    switch (type) {
    case magnet_type::normal: return normal_falloff;
    case magnet_type::hemisphere: return hemisphere_falloff;
    case magnet_type::corn: return corn_falloff;
    case magnet_type::pick: return pick_falloff;
    }
    // Reached only by a value cast from outside the enumerators.
    PELARN_THROW(std::logic_error, "invalid magnet type");
}

magnet_mover::magnet_mover(const model& target, magnet_falloff falloff, const vector& centre, const vector& move,
                           float range)
    : globalization_(target.globalization_matrix()), localization_(target.localization_matrix()),
      falloff_(falloff), centre_(centre), move_(move), range_(range)
{
}

vector magnet_mover::moved_position(const vector& start) const
{
    const vector q = globalization_ * start;
    const float d = (q - centre_).length();
    // Written as "not inside", so that a NaN range reaches nothing either.
    if (!(d < range_)) return start;
    return localization_ * (q + move_ * falloff_(d / range_));
}

} // namespace pelarn
