// The wire figure of a camera: lines from the position to the corners of the film
// outline at the focus distance, the outline itself and the line to the focus. The
// outline has the aspect of the renderer's image, so the figure shows what a render
// of the camera covers.
#pragma once
#include "core/vector.h"

namespace pelarn {

struct camera_frustum {
    // 0 the position, 1 to 4 the film corners in turn round the outline, 5 the focus;
    // global coordinates.
    vector points[6];

    // The segments drawn in the position's and the focus's colour, as point indices.
    static constexpr int position_segment_count = 4;
    static constexpr int position_segments[position_segment_count][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}};
    static constexpr int focus_segment_count = 5;
    static constexpr int focus_segments[focus_segment_count][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {0, 5}};

    // The figure of a camera at global `pos` looking along the unit `eye_dir`, rolled
    // by `roll` degrees, with the focus `distance` ahead, for an image of width x
    // height pixels.
    static camera_frustum make(const vector& pos, const vector& eye_dir, float roll, float distance, float zoom,
                               int width, int height);
};

} // namespace pelarn
