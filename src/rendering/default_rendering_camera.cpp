/*
 * Eye rays take position and zoom live but their rotation from the cached matrix, so update must
 * follow a change to the state.
 */
#include "rendering/default_rendering_camera.h"

namespace pelarn {

void default_rendering_camera::update()
{
    inverse_view_ = state_.inverse_view_matrix();
}

vector default_rendering_camera::ray_origin(float, float) const
{
    return position();
}

vector default_rendering_camera::ray_direction(float x, float y) const
{
    return inverse_view_.linear_transform(vector(x, y, -state_.zoom)).get_normalized();
}

} // namespace pelarn
