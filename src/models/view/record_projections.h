// The window positions of a set of retained records under one clip matrix and viewport
// size, kept between passes: one set per view of a four-view layout (and set of
// records), so that a view drawn again with its camera and the records unchanged
// (every view after a selection change, or a frame of all views in turn) projects
// nothing again.
//
// The rule it keeps: a key names one set of records for good, so a set found by key,
// matrix and viewport size holds. Records that took over the buffer of another key
// (see retained_positions::changed_from) bring that key's positions up to date block
// by block and note the points that moved, with where they were.
#pragma once
#include <algorithm>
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

// The records of a projection by the window cell of their position, for finding the
// records near a few pixels (where moved points were) without a walk over all of them.
// Made when first asked for from the positions then, it stays with the projection
// while that is brought up to date after moves: the records whose positions changed
// since are listed apart (and looked at wherever they are now), so a dense mesh's
// moved vertex costs its neighbourhood, not a walk over every record in every view.
struct record_cells {
    // Pixels per side of a cell.
    static constexpr int cell = 8;
    // Beyond this many records moved since it was made it is made again.
    static std::size_t most_moved(std::size_t records) { return std::max<std::size_t>(records / 16, 4096); }

    bool made = false;
    int columns = 0;
    int rows = 0;
    // Only the records inside the view volume (bit 0 of the flags) whose window
    // positions are within `reach` of the origin in x and y.
    float reach = 0.0f;
    // The records of cell c (rows from the bottom) are records[starts[c]] to
    // records[starts[c + 1]], ascending.
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> records;
    // The records whose window positions or flags changed since it was made.
    std::vector<std::size_t> moved;
};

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
    // Made on demand (record_projections::cells), from xy and flags alone: a cache,
    // which a caller holding the projection may have made.
    mutable record_cells cells;
};

class record_projections {
public:
    // Sets kept at once: one per view of a four-view layout and set of records (each
    // mesh drawn with points or lines has one), for a few meshes. With fewer sets than
    // views times meshes, every view pushes out another's set and projects all its
    // records again in every frame (a dense mesh's millions of floats per view).
    static constexpr std::size_t kept_count = 16;

    static record_projections& instance();

    // The window positions of the records of `key`, made unless a recent pass (of this
    // or another view) made them for the same matrix and viewport size; those of the
    // records they changed from, when kept, are brought up to date block by block.
    const record_projection& project(std::uint64_t key, const retained_positions& kept, const float* clip_matrix,
                                     int width, int height);

    // The cells of `p` (one of these projections) over records within `reach` of the
    // origin, made when there are none for that reach or too many records moved since.
    const record_cells& cells(const record_projection& p, float reach);
    // Calls f(record) for every record of `p` inside the view volume whose window
    // position (floored) may lie in [x0, x1] x [y0, y1] (pixels, inclusive), with
    // `cells` of `p`: at least every such record, some more, some maybe twice.
    template <class F>
    static void for_records_near(const record_projection& p, const record_cells& cells, int x0, int y0, int x1,
                                 int y1, F f);

private:
    std::vector<record_projection> kept_ = std::vector<record_projection>(kept_count);
    std::uint64_t uses_ = 0;
    // Working arrays of cells(), kept between calls (a dense mesh's fill megabytes).
    std::vector<std::int32_t> cell_scratch_;
    std::vector<std::uint32_t> next_scratch_;
};

template <class F>
void record_projections::for_records_near(const record_projection& p, const record_cells& c, int x0, int y0, int x1,
                                          int y1, F f)
{
    if (x0 > x1 || y0 > y1 || c.columns <= 0 || c.rows <= 0) return;
    // As the cells were made: floor division, then clamped to the grid.
    const auto column = [&c](int x) { return std::clamp(x < 0 ? -1 : x / record_cells::cell, 0, c.columns - 1); };
    const auto row = [&c](int y) { return std::clamp(y < 0 ? -1 : y / record_cells::cell, 0, c.rows - 1); };
    const int c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
    for (int r = r0; r <= r1; ++r)
        for (int k = c0; k <= c1; ++k) {
            const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(c.columns) +
                                   static_cast<std::size_t>(k);
            for (std::uint32_t i = c.starts[at]; i < c.starts[at + 1]; ++i) f(static_cast<std::size_t>(c.records[i]));
        }
    for (const std::size_t i : c.moved)
        if (i < p.flags.size()) f(i);
}

} // namespace pelarn
