// The light a render adds when the scene brings none: a directional light along the
// views' head-light direction. As a photon emitter it is a disc, facing along the
// light, placed upstream of the scene's bounding box and covering it.
#pragma once
#include "core/color.h"
#include "core/vector.h"
#include "rendering/photon_emittor.h"
#include "rendering/rendering_light.h"

namespace pelarn {

class default_rendering_light : public rendering_light, public photon_emittor {
public:
    static constexpr float default_level = 0.7f;
    // How far upstream of the scene's centre the emitting disc stands, in disc radii.
    static constexpr float disc_offset_radii = 1.1f;

    default_rendering_light();

    // The unit direction in which the light travels.
    vector direction() const { return direction_; }
    // The render commands set it before every render; callers pass unit vectors.
    void set_direction(const vector& direction) { direction_ = direction; }
    color_t<float> color() const { return color_; }

    // --- rendering_light ---
    int light_type() const override { return delta_light_type; }
    int sampling_count() const override { return 0; }
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction,
                              float& pdf) const override;
    void prepare(rendering_scene&) override {}
    bool is_used_in_rendering() const override { return true; }

    // --- photon_emittor ---
    void prepare_emission(rendering_scene& scene) override;
    float emitted_power() const override;
    void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                     float& pdf) const override;

    // The emitting disc as of the last `prepare_emission`.
    float disc_radius() const { return radius_; }
    vector disc_center() const { return disc_center_; }
    vector disc_u() const { return disc_u_; }
    vector disc_v() const { return disc_v_; }

private:
    vector direction_;
    color_t<float> color_{default_level, default_level, default_level};

    float radius_ = 0.0f;
    vector scene_center_;
    vector disc_center_;
    vector disc_u_;
    vector disc_v_;
    color_t<float> photon_power_;
    float emission_pdf_ = 0.0f;
};

} // namespace pelarn
