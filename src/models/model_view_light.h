// The face of models that light the model view: the view hands each such model one
// of its OpenGL lights as a setting to fill, and applies what the model wrote.
#pragma once
#include "core/color.h"
#include "core/vector.h"

namespace pelarn {

class model_view;

// One OpenGL light of a view, as a light model fills it. The view applies the
// position with w 0 for a directional light, the spot direction normalised, and the
// range as the quadratic attenuation 1 / range².
class model_view_light_setting {
public:
    model_view_light_setting(int light_index, model_view* view) : light_index_(light_index), view_(view) {}

    int light_index() const { return light_index_; }
    // Loads the setting into GL light `light_index` (0..7), transformed by the
    // modelview in force. Defined with the views' GL code: only a GL view calls it.
    void apply() const;
    model_view* view() const { return view_; }

    bool directional() const { return directional_; }
    void set_directional(const bool& value) { directional_ = value; }
    vector pos() const { return pos_; }
    void set_pos(const vector& value) { pos_ = value; }
    color_t<float> diffuse() const { return diffuse_; }
    void set_diffuse(const color_t<float>& value) { diffuse_ = value; }
    color_t<float> specular() const { return specular_; }
    void set_specular(const color_t<float>& value) { specular_ = value; }
    color_t<float> ambient() const { return ambient_; }
    void set_ambient(const color_t<float>& value) { ambient_ = value; }
    // Degrees; 180 means no spot.
    float spot_cutoff() const { return spot_cutoff_; }
    void set_spot_cutoff(const float& value) { spot_cutoff_ = value; }
    vector spot_direction() const { return spot_direction_; }
    void set_spot_direction(const vector& value) { spot_direction_ = value; }
    float range() const { return range_; }
    void set_range(const float& value) { range_ = value; }
    // A disabled setting is not applied and does not use up its light index.
    bool disabled() const { return disabled_; }
    void set_disabled(const bool& value) { disabled_ = value; }

private:
    int light_index_;
    bool directional_ = true;
    vector pos_{1000.0f, 1000.0f, 1000.0f};
    color_t<float> diffuse_ = color_t<float>::white();
    color_t<float> specular_ = color_t<float>::white();
    color_t<float> ambient_ = color_t<float>::black();
    float spot_cutoff_ = 180.0f;
    vector spot_direction_{0.0f, 0.0f, 1.0f};
    float range_ = 1000.0f;
    bool disabled_ = false;
    model_view* view_;
};

class model_view_light {
public:
    virtual ~model_view_light() = default;

    // Fills the setting, or sets its skip flag when this light takes no OpenGL light.
    virtual void setup_light(model_view_light_setting& setting) = 0;
};

} // namespace pelarn
