// The renderer's and the displacement command's faces of the normal material.
// Their shading arrives with the renderer; until then a call is a logic error
// rather than a silently wrong picture.
#include <stdexcept>

#include "materials/normal_material.h"
#include "util/error.h"

namespace pelarn {

color_t<float> normal_material::radiance(ray_hit&, rendering_scene&) const
{
    PELARN_THROW(std::logic_error, "material shading is not available");
}

bsdf* normal_material::make_bsdf(const ray_hit&, rendering_scene&) const
{
    PELARN_THROW(std::logic_error, "material shading is not available");
}

bool normal_material::is_trimmed(const ray_hit&) const
{
    PELARN_THROW(std::logic_error, "material shading is not available");
}

float normal_material::displacement(const uv&, const vector&) const
{
    PELARN_THROW(std::logic_error, "material shading is not available");
}

} // namespace pelarn
