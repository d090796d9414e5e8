// The distance along the eye ray to the first hit, per pixel of the rendered image.
#pragma once
#include "rendering/pixel_buffer.h"

namespace pelarn {

class depth_buffer : public pixel_buffer<float> {
public:
    // The depth of a pixel whose ray saw no surface.
    static constexpr float no_hit_depth = 1e8f;

    depth_buffer() = default;
    depth_buffer(int w, int h) : pixel_buffer<float>(w, h) {}

    // Sets every depth of the rectangle, clipped to the buffer, to no_hit_depth; an
    // empty rectangle clears the whole buffer.
    void clear_depth(const wxRect& area = wxRect());
};

} // namespace pelarn
