// Marble: sine stripes of period `size` along one axis (or rings around the center
// for the xyz projection), bent by fractal noise of `roughness` by an amount of
// `variation`.
#pragma once
#include "materials/proc_textures/proc_texture.h"

namespace pelarn {

class marble_texture : public proc_texture {
public:
    PELARN_DECLARE_TYPE();

    marble_texture();
    marble_texture(const marble_texture& other);

    marble_texture* clone() const override { return new marble_texture(*this); }

    // The persistence of the noise's octaves.
    float roughness() const { return roughness_; }
    void set_roughness(const float& roughness);
    // How far the noise bends the stripes.
    float variation() const { return variation_; }
    void set_variation(const float& variation);

    void serialize(document_serializer& s) override;

protected:
    // Fails with std::runtime_error "invalid proc_texture_project_type" for a
    // projection out of range (one read from a file, for instance).
    color_t<float> pattern_color(const vector& position, proc_texture_project_type projection) const override;

private:
    float roughness_ = 0.5f;
    float variation_ = 0.1f;
};

} // namespace pelarn
