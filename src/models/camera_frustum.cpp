#include "models/camera_frustum.h"

#include <algorithm>
#include <cmath>

#include "core/angle.h"
#include "core/matrix.h"
#include "rendering/rendering_camera.h"

namespace pelarn {

constexpr int camera_frustum::position_segments[position_segment_count][2];
constexpr int camera_frustum::focus_segments[focus_segment_count][2];

camera_frustum camera_frustum::make(const vector& pos, const vector& eye_dir, float roll, float distance, float zoom,
                                    int width, int height)
{
    const float hh = distance / zoom * rendering_camera::film_height * 0.5f;
    // An image without height has no aspect; the outline then collapses to a line.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    const float hw = aspect * hh;

    // In the camera frame the figure looks along +z; the frame is turned so that +z
    // follows the eye direction, then moved to the position.
    matrix m;
    m.rotate_xy(roll);
    m.rotate_yz(to_degrees(std::acos(std::clamp(eye_dir.y, -1.0f, 1.0f))) - 90.0f);
    m.rotate_zx(to_degrees(std::atan2(eye_dir.x, eye_dir.z)));
    m.translate(pos);

    const vector local[6] = {vector(0.0f, 0.0f, 0.0f),    vector(hw, hh, distance),  vector(-hw, hh, distance),
                             vector(-hw, -hh, distance), vector(hw, -hh, distance), vector(0.0f, 0.0f, distance)};
    camera_frustum f;
    for (int i = 0; i < 6; ++i) f.points[i] = m * local[i];
    return f;
}

} // namespace pelarn
