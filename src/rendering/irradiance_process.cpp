/*
 * Turns a lookup's accumulated sums into its answer, guarding the division.
 */
#include "rendering/irradiance_process.h"

namespace pelarn {

color_t<float> irradiance_process::result() const
{
    return weight_sum_ > 0.0f ? weighted_sum_ / weight_sum_ : color_t<float>();
}

} // namespace pelarn
