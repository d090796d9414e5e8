// The window positions of a set of retained records under one clip matrix and viewport
// size, kept between passes: one set per view of a four-view layout, so that a view
// drawn again with its camera and the records unchanged (every view after a selection
// change, or a frame of all views in turn) projects nothing again.
//
// The rule it keeps: a key names one set of records for good, so a set found by key,
// matrix and viewport size holds. Records that took over the buffer of another key
// (see retained_positions::changed_from) bring that key's positions up to date block
// by block and note the points that moved, with where they were.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "models/view/retained_positions.h"

namespace pelarn {

// The share of the view volume's half size next to its faces within which a point
// counts as possibly clipped.
constexpr float projection_clip_margin = 1.0e-3f;

// Window position (relative to the viewport of `width` x `height`) of a point given in
// model coordinates, through the clip matrix (column-major); `inside` when the view
// volume keeps it with room to spare, `in_front` when it is in front of the eye.
inline void window_position_of(const float* clip_matrix, int width, int height, const float* p, float& x, float& y,
                               bool& inside, bool& in_front)
{
    const float* m = clip_matrix;
    const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    const float cz = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    const float w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    // A relative margin keeps points the renderer's rounding may clip out of "inside".
    const float limit = w * (1.0f - projection_clip_margin);
    in_front = w > 0.0f && std::isfinite(w);
    inside = in_front && std::fabs(cx) < limit && std::fabs(cy) < limit && std::fabs(cz) < limit;
    x = (cx / w * 0.5f + 0.5f) * static_cast<float>(width);
    y = (cy / w * 0.5f + 0.5f) * static_cast<float>(height);
}

// The window position of p through the clip matrix c, with a reciprocal instead of
// two divisions. False behind the eye, where the projection says nothing of the
// pixels.
inline bool clip_to_window(const float* c, const float* p, float width, float height, float& x, float& y)
{
    const float w = c[3] * p[0] + c[7] * p[1] + c[11] * p[2] + c[15];
    if (!(w > 0.0f && w < std::numeric_limits<float>::max())) return false;
    const float to_window = 0.5f / w;
    x = ((c[0] * p[0] + c[4] * p[1] + c[8] * p[2] + c[12]) * to_window + 0.5f) * width;
    y = ((c[1] * p[0] + c[5] * p[1] + c[9] * p[2] + c[13]) * to_window + 0.5f) * height;
    return true;
}

// Window positions of the records of one key under one clip matrix and viewport
// size: x, y, and bit 0 inside, bit 1 in front.
struct record_projection {
    std::uint64_t key = 0;
    float matrix[16] = {};
    int width = 0;
    int height = 0;
    std::vector<float> xy;
    std::vector<unsigned char> flags;
    // The pass that last used it, for letting the oldest go.
    std::uint64_t used = 0;
    // When it was brought up to date from the positions of the key `moved_from` (0 for
    // none): the earlier window positions and flags of the records whose changed.
    std::uint64_t moved_from = 0;
    struct moved_point {
        float x;
        float y;
        unsigned char flags;
        std::size_t index;
    };
    std::vector<moved_point> moved;
};

class record_projections {
public:
    // Sets kept at once: one per view of a four-view layout.
    static constexpr std::size_t kept_count = 4;

    static record_projections& instance();

    // The window positions of the records of `key`, made unless a recent pass (of this
    // or another view) made them for the same matrix and viewport size; those of the
    // records they changed from, when kept, are brought up to date block by block.
    const record_projection& project(std::uint64_t key, const retained_positions& kept, const float* clip_matrix,
                                     int width, int height);

private:
    std::vector<record_projection> kept_ = std::vector<record_projection>(kept_count);
    std::uint64_t uses_ = 0;
};

} // namespace pelarn
