// A light that shines from its position in every direction, or, as a spot light,
// into a cone around its direction. Its strength falls with the square of the
// distance; at the distance of the focus (the radius) it has its nominal strength.
#pragma once
#include "models/light_base.h"

namespace pelarn {

class point_light : public light_base {
public:
    PELARN_DECLARE_TYPE();

    point_light();
    // Copies the properties; the rendering and photon data start at zero.
    point_light(const point_light& other);

    model* clone() const override;
    void serialize(document_serializer& s) override;
    void draw(model_view_drawing& d) override;
    wxImage icon() const override;

    void setup_light(model_view_light_setting& setting) override;

    int light_type() const override { return delta_light_type; }
    // Never returns: a delta light has no samples to count.
    int sampling_count() const override;
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const override;
    void prepare(rendering_scene& scene) override;

    // Photons go out in every direction; a spot light's only inside its cone.
    void prepare_emission(rendering_scene& scene) override;
    float emitted_power() const override;
    void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                     float& pdf) const override;

    bool is_spot_light() const { return is_spot_light_; }
    void set_is_spot_light(const bool& value);
    // The full opening angle of the cone, in degrees.
    float spot_angle() const { return spot_angle_; }
    void set_spot_angle(const float& degrees);
    // The share of the cone's half angle over which its edge fades out; 0 is a hard edge.
    float spot_softness() const { return spot_softness_; }
    void set_spot_softness(const float& value);

    // The distance from the position to the focus. Setting it moves the focus along
    // the direction.
    float radius() const { return focus_distance(); }
    void set_radius(const float& r) { set_focus_distance(r); }
    float radius_local() const { return focus_distance_local(); }
    void set_radius_local(const float& r) { set_focus_distance_local(r); }

private:
    float spot_factor(float degrees_from_axis) const;
    float spot_sphere_fraction() const;
    void on_property_changed(property_event_args e);

    bool is_spot_light_ = false;
    float spot_angle_ = 90.0f;
    float spot_softness_ = 0.0f;

    vector render_pos_;
    vector render_dir_;
    float spot_cos_half_angle_ = -1.0f;
    float radius_sq_ = 0.0f;
    color_t<float> photon_power_;
    float photon_pdf_ = 0.0f;
};

} // namespace pelarn
