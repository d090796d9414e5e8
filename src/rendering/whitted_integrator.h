// Direct light from the scene's lights plus mirror and refraction rays: the
// integrator of renders without global illumination, and the direct part that the
// global-illumination integrators embed.
#pragma once
#include "rendering/surface_integrator.h"

namespace pelarn {

class bsdf;

class whitted_integrator : public surface_integrator {
public:
    // Light-type masks (bits of rendering_light's kind codes).
    static constexpr int all_light_types = 7;
    static constexpr int area_and_delta_light_types = 3;
    static constexpr int ambient_light_types = 4;

    whitted_integrator() = default;

    color_t<float> radiance(const ray_hit& hit, rendering_scene& scene) override;
    // The same with the hit's bsdf made already, for an integrator that needs it for
    // its own part too: a bsdf is made on the heap, lobe by lobe.
    color_t<float> radiance(const ray_hit& hit, const bsdf& b, rendering_scene& scene);

    // When set, an area light is sampled once instead of its own sampling count.
    bool single_light_sample() const { return single_light_sample_; }
    void set_single_light_sample(bool value) { single_light_sample_ = value; }
    bool direct_lighting() const { return direct_lighting_; }
    void set_direct_lighting(bool value) { direct_lighting_ = value; }
    // Mirror and refraction rays, up to the scene's max_trace levels.
    bool specular() const { return specular_; }
    void set_specular(bool value) { specular_ = value; }
    // The kinds of light that count: 1 area, 2 delta, 4 ambient.
    int light_types() const { return light_types_; }
    void set_light_types(int value) { light_types_ = value; }

private:
    color_t<float> direct(const ray_hit& hit, const bsdf& b, rendering_scene& scene) const;
    color_t<float> specular_rays(const ray_hit& hit, const bsdf& b, rendering_scene& scene) const;

    bool single_light_sample_ = false;
    bool direct_lighting_ = true;
    bool specular_ = true;
    int light_types_ = all_light_types;
};

} // namespace pelarn
