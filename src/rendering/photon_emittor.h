// The face of a light that shoots photons for the photon map. The photon pass runs on
// one rendering thread, with that thread's scene.
#pragma once
#include "core/color.h"
#include "core/vector.h"

namespace pelarn {

class rendering_scene;

class photon_emittor {
public:
    virtual ~photon_emittor() = default;

    // Before a photon pass; the scene gives the bounding box of all triangles.
    virtual void prepare_emission(rendering_scene& scene) = 0;
    // A scalar measure of the total output (luminance-weighted), by which the photon
    // map shares the photons among the lights.
    virtual float emitted_power() const = 0;
    // One photon: where it starts, its unit direction, its colour power and the
    // density of having chosen that start and direction.
    virtual void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                             float& pdf) const = 0;
};

} // namespace pelarn
