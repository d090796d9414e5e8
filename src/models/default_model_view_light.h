// The head-light of the model views: lights the views when the scene has no view
// light of its own, and gives renders the direction of their default light. Its
// direction is in view coordinates, so the light moves with the viewer. Saved with
// every document; reset when a new document starts; never recorded in the history.
#pragma once
#include "core/color.h"
#include "core/static_object.h"
#include "core/vector.h"
#include "models/model_view_light.h"

namespace pelarn {

class default_model_view_light : public model_view_light, public static_object {
public:
    static constexpr float diffuse_level = 0.7f;
    static constexpr float ambient_level = 0.2f;
    // The turn keeps the direction this far (radians) from straight up and down.
    static constexpr float pole_margin = 0.01f;

    // Created on first use; the application's static-object registry owns it and
    // deletes it at exit.
    static default_model_view_light* instance();

    // The direction in which the light travels, in view coordinates.
    vector direction() const { return direction_; }
    // Turns the direction by angles in radians (vertical from straight up, horizontal
    // about the y axis); the result is a unit vector.
    void turn(float vertical, float horizontal);

    // A directional light shining along the direction as seen from the view's eye.
    void setup_light(model_view_light_setting& setting) override;

    std::string name() const override { return "default_model_view_light"; }
    void serialize(document_serializer& s) override;
    void reset() override;

private:
    default_model_view_light();

    vector direction_;
};

} // namespace pelarn
