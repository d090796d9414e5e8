#include "rendering/light_visibility.h"

#include <memory>

#include "materials/rendering_material.h"
#include "rendering/bsdf.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/specular_transmission.h"

namespace pelarn {

namespace {

// What a surface lets through: the sum of its refraction lobes' colours; black for an
// opaque surface.
color_t<float> surface_transmission(const ray_hit& hit, rendering_scene& scene)
{
    const std::unique_ptr<bsdf> b(hit.triangle->material->make_bsdf(hit, scene));
    color_t<float> sum;
    for (std::size_t i = 0; i < b->size(); ++i) {
        if (const auto* t = dynamic_cast<const specular_transmission*>(&b->component(i)))
            sum += t->colour();
    }
    return sum;
}

// Light crossing transparent surfaces takes their colour, surface after surface,
// until an opaque one stops it or the light is reached.
color_t<float> coloured_shadow(rendering_scene& scene, const vector& point, const vector& direction,
                               const vector* light_position)
{
    color_t<float> through = color_t<float>::white();
    vector origin = point;
    float remaining = light_position ? (*light_position - point).length() : ray_hit::no_distance;
    // The first cast sees only surfaces facing the point; past the first surface the
    // ray may travel inside a body and meets its far side from behind.
    int sides = ray_tracer::front_faces;
    ray_hit hit;
    while (!(through == color_t<float>::black())) {
        // Each cast after the first starts just off the last surface met, so that it
        // does not meet that surface again.
        if (!scene.trace(hit, origin, direction, sides))
            break;
        if (remaining < hit.distance)
            break;
        remaining -= hit.distance;
        through = through * surface_transmission(hit, scene);
        origin = leaving_point(hit, direction);
        sides = ray_tracer::both_faces;
    }
    return through;
}

} // namespace

color_t<float> trace_shadow_ray(rendering_scene& scene, const ray_hit& hit, const vector& direction,
                                const vector* light_position)
{
    const rendering_scene::settings_copy& settings = scene.settings();
    if (!settings.show_shadow)
        return color_t<float>::white();
    // The side from the light's position where there is one, not from `direction`:
    // that is known before the direction toward it is worked out (a root and a
    // division), so the shadow ray's start does not wait for them.
    if (settings.show_shadow_color) {
        const vector side = light_position ? *light_position - hit.point : direction;
        return coloured_shadow(scene, leaving_point(hit, side), direction, light_position);
    }
    const bool lit = light_position
                         ? scene.is_visible(hit, *light_position, ray_tracer::front_faces)
                         : !scene.is_occluded(leaving_point(hit, direction), direction, ray_tracer::front_faces);
    return lit ? color_t<float>::white() : color_t<float>::black();
}

} // namespace pelarn
