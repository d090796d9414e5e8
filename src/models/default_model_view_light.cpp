/*
 * Keeps one direction in view coordinates and turns it by way of two angles. For each view,
 * setup_light carries it through that view's inverse matrix, so the stored value never depends on
 * a view.
 */
#include "models/default_model_view_light.h"

#include <algorithm>
#include <cmath>

#include "core/angle.h"
#include "io/document_serializer.h"
#include "models/model_view_services.h"

namespace pelarn {

namespace {

// Its length is about 1.73, not 1, so turn normalizes before it takes angles.
const vector initial_direction(-1.0f, -1.0f, -1.0f);

} // namespace

default_model_view_light* default_model_view_light::instance()
{
    static default_model_view_light* const the_light = new default_model_view_light();
    return the_light;
}

default_model_view_light::default_model_view_light() : direction_(initial_direction) {}

void default_model_view_light::turn(float vertical, float horizontal)
{
    const vector n = direction_.get_normalized();
    // Rounding can leave n.y just outside -1 to 1, where acos gives no number.
    float v = std::acos(std::clamp(n.y, -1.0f, 1.0f)) + vertical;
    const float h = std::atan2(n.x, n.z) + horizontal;
    // At a pole sin(v) is 0 and the horizontal angle would be lost. From the initial direction v
    // is about 2.19; a vertical turn of 1 gives 3.19, held at about 3.13.
    v = std::clamp(v, pole_margin, pi - pole_margin);
    direction_ = vector(std::sin(v) * std::sin(h), std::cos(v), std::sin(v) * std::cos(h));
}

void default_model_view_light::setup_light(model_view_light_setting& setting)
{
    // Negated because the setting takes the vector towards the light, not the way the light
    // travels.
    const vector d = model_view_services::inverse_view_matrix(*setting.view()).linear_transform(-direction_);
    setting.set_directional(true);
    setting.set_pos(d);
    setting.set_diffuse(color_t<float>(diffuse_level, diffuse_level, diffuse_level));
    setting.set_ambient(color_t<float>(ambient_level, ambient_level, ambient_level));
}

void default_model_view_light::serialize(document_serializer& s)
{
    s.property("direction", direction_, direction_);
}

void default_model_view_light::reset()
{
    direction_ = initial_direction;
}

} // namespace pelarn
