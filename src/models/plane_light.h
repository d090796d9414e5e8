// A rectangular area light centred on the light's position and facing along its
// direction, shining into the half space in front of it or to both sides. Each
// sample point on the rectangle shines like a point light whose nominal distance is
// the radius (position to focus); the samples are weighed by the rectangle's area so
// that the light's strength does not depend on its size.
#pragma once
#include <array>

#include "models/light_base.h"

namespace pelarn {

class plane_light : public light_base {
public:
    PELARN_DECLARE_TYPE();

    plane_light();
    // Copies the properties; the rendering and photon data start at zero.
    plane_light(const plane_light& other);

    model* clone() const override;
    void serialize(document_serializer& s) override;
    void draw(model_view_drawing& d) override;
    wxImage icon() const override;

    void setup_light(model_view_light_setting& setting) override;

    int light_type() const override { return area_light_type; }
    int sampling_count() const override { return sampling_count_; }
    // One sample point on the rectangle; the pdf is per unit of the rectangle's area.
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const override;
    void prepare(rendering_scene& scene) override;

    void prepare_emission(rendering_scene& scene) override;
    float emitted_power() const override;
    void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                     float& pdf) const override;

    // In global units, whatever the model's matrix scales.
    float width() const { return width_; }
    void set_width(const float& value);
    float height() const { return height_; }
    void set_height(const float& value);
    // Turn of the rectangle about the direction, in degrees.
    float roll() const { return roll_; }
    void set_roll(const float& degrees);
    void set_sampling_count(const int& count);
    bool both_side() const { return both_side_; }
    void set_both_side(const bool& value);

    // The distance from the position to the focus. Setting it moves the focus along
    // the direction.
    float radius() const { return focus_distance(); }
    void set_radius(const float& r) { set_focus_distance(r); }
    float radius_local() const { return focus_distance_local(); }
    void set_radius_local(const float& r) { set_focus_distance_local(r); }

    // The rectangle's height direction, global: perpendicular to the direction, on the
    // side of +y, turned about the direction by the roll.
    vector up_dir() const;
    // The corners c0 to c3, global, counter-clockwise seen from in front of the light.
    std::array<vector, 4> corners() const;

    // The area by which prepare weighs the samples (see prepare).
    float sampling_area() const { return sampling_area_; }

private:
    void on_property_changed(property_event_args e);
    // A point on the rectangle: the triangle chosen by a uniform number, the place in
    // it by the scene's two-dimensional Halton sequence.
    vector sample_point(rendering_scene& scene) const;

    float width_ = 500.0f;
    float height_ = 500.0f;
    float roll_ = 0.0f;
    int sampling_count_ = 32;
    bool both_side_ = false;

    std::array<vector, 4> corners_{};
    // c1 - c0, c2 - c0 for the triangle (c0, c1, c2); c2 - c0, c3 - c0 for (c0, c2, c3).
    std::array<vector, 4> edges_{};
    vector render_dir_;
    float radius_sq_ = 0.0f;
    // Set by `prepare` for a light whose position equals its focus (it has no
    // direction, so no rectangle): it contributes nothing.
    bool degenerate_ = false;
    float first_triangle_share_ = 0.0f;
    float sampling_area_ = 0.0f;
    float area_pdf_ = 0.0f;
    color_t<float> photon_power_;
    float photon_pdf_ = 0.0f;
};

} // namespace pelarn
