// The face of a light source as the surface integrators see it. The scene's light
// models, the background and the renderer's default lights implement it. The
// rendering threads call `illuminate` concurrently, each with its own scene, so an
// implementation only reads itself there and takes random numbers from the scene.
#pragma once
#include "core/color.h"
#include "core/vector.h"

namespace pelarn {

class ray_hit;
class rendering_scene;

class rendering_light {
public:
    // Kind codes, used as bits so that an integrator accepts a set of kinds by mask.
    // An area light is sampled `sampling_count` times and each sample divided by its
    // pdf; a delta light is asked once without the pdf; an ambient light's colour is
    // scaled by the surface's reflectance and its direction is not used.
    static constexpr int area_light_type = 1;
    static constexpr int delta_light_type = 2;
    static constexpr int ambient_light_type = 4;

    virtual ~rendering_light() = default;

    virtual int light_type() const = 0;
    // Samples wanted per shaded point; only area lights are asked. Every light's
    // count is 1 .. max_sampling_count: more shadow samples than that change nothing
    // a viewer sees, and a file's 2^31 would shade one point for hours.
    static constexpr int max_sampling_count = 256;
    virtual int sampling_count() const = 0;
    // The light arriving at the hit point, shadow already applied. `direction`
    // receives the unit direction from the point towards the light; `pdf` the density
    // with which it was chosen (per unit solid angle for area lights, 0 for delta
    // lights, 1 for ambient lights).
    virtual color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction,
                                      float& pdf) const = 0;
    // Once per render, before any rendering thread starts, with a scene made only for
    // this call: the light caches what its sampling needs.
    virtual void prepare(rendering_scene& scene) = 0;
    // The render commands hand a scene light to the renderer only when this holds.
    virtual bool is_used_in_rendering() const = 0;
};

} // namespace pelarn
