/*
 * Clearing is a plain fill, which also handles the clipping and the empty rectangle.
 */
#include "rendering/depth_buffer.h"

namespace pelarn {

void depth_buffer::clear_depth(const wxRect& area)
{
    fill(no_hit_depth, area);
}

} // namespace pelarn
