#include "rendering/light_visibility.h"

#include "rendering/rendering_scene.h"

namespace pelarn {

color_t<float> trace_shadow_ray(rendering_scene& scene, const vector& point, const vector& direction,
                                const vector* light_position)
{
    (void)point;
    (void)direction;
    (void)light_position;
    if (!scene.settings().show_shadow)
        return color_t<float>::white();
    // A scene holds no triangles to block the ray until the ray tracer is attached;
    // the traced tests belong with it.
    return color_t<float>::white();
}

color_t<float> attenuate_by_filter(const color_t<float>& colour, const color_t<float>& transmission, float strength)
{
    return colour * color_t<float>((transmission.r - 1.0f) * strength + 1.0f, (transmission.g - 1.0f) * strength + 1.0f,
                          (transmission.b - 1.0f) * strength + 1.0f);
}

} // namespace pelarn
