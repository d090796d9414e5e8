// A light whose rays are parallel, like sunlight: every point is lit from the same
// direction with the same strength. The position and focus only give the direction
// and the place of the symbol. For the photon pass it shoots from a disc that covers
// the scene from the light's side.
#pragma once
#include "models/light_base.h"

namespace pelarn {

class directional_light : public light_base {
public:
    PELARN_DECLARE_TYPE();

    directional_light() = default;
    // Copies the properties; the rendering and photon data start at zero.
    directional_light(const directional_light& other);

    model* clone() const override;
    void draw(model_view_drawing& d) override;
    wxImage icon() const override;

    void setup_light(model_view_light_setting& setting) override;

    int light_type() const override { return delta_light_type; }
    // Never returns: a delta light has no samples to count.
    int sampling_count() const override;
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const override;
    void prepare(rendering_scene& scene) override;

    void prepare_emission(rendering_scene& scene) override;
    float emitted_power() const override;
    void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                     float& pdf) const override;

    // The emission disc as prepare_emission left it: its centre, its two half axes
    // (each as long as the radius of the sphere around the scene) and that radius.
    vector disc_origin() const { return disc_origin_; }
    vector disc_u() const { return disc_u_; }
    vector disc_v() const { return disc_v_; }
    float scene_radius() const { return scene_radius_; }

private:
    // From any point towards the light; set by prepare.
    vector light_dir_;
    float scene_radius_ = 0.0f;
    vector scene_center_;
    vector disc_origin_;
    vector disc_u_;
    vector disc_v_;
    color_t<float> photon_power_;
    float photon_pdf_ = 0.0f;
};

} // namespace pelarn
