#include "models/view/record_projections.h"

#include <algorithm>
#include <cstring>

namespace pelarn {

record_projections& record_projections::instance()
{
    static record_projections projections;
    return projections;
}

const record_projection& record_projections::project(std::uint64_t key, const retained_positions& kept_records,
                                                      const float* clip_matrix, int width, int height)
{
    std::vector<record_projection>& kept = kept_;
    std::uint64_t& uses = uses_;
    const std::vector<float>& positions = kept_records.positions;
    const std::size_t n = positions.size() / 3;
    const auto same_view = [&](const record_projection& p) {
        return p.width == width && p.height == height && p.flags.size() == n &&
               std::equal(clip_matrix, clip_matrix + 16, p.matrix);
    };
    record_projection* oldest = &kept.front();
    record_projection* earlier = nullptr;
    for (record_projection& p : kept) {
        if (p.key == key && same_view(p)) {
            p.used = ++uses;
            return p;
        }
        // The positions these records were made from, seen the same way: only the
        // blocks that changed since are projected again.
        if (kept_records.changed_from != 0 && p.key == kept_records.changed_from && same_view(p)) earlier = &p;
        if (p.used < oldest->used) oldest = &p;
    }
    const auto project = [&](record_projection& p, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            bool inside, in_front;
            window_position_of(clip_matrix, width, height, &positions[3 * i], p.xy[2 * i], p.xy[2 * i + 1], inside,
                               in_front);
            p.flags[i] = static_cast<unsigned char>((inside ? 1 : 0) | (in_front ? 2 : 0));
        }
    };
    if (earlier) {
        record_projection& p = *earlier;
        p.key = key;
        p.used = ++uses;
        p.moved_from = kept_records.changed_from;
        p.moved.clear();
        const std::vector<std::size_t>& changed = kept_records.changed_blocks;
        constexpr std::size_t block = retained_positions::block_records;
        for (std::size_t r = 0; r + 1 < changed.size(); r += 2)
            for (std::size_t i = changed[r] * block; i < std::min(n, changed[r + 1] * block); ++i) {
                const record_projection::moved_point before{p.xy[2 * i], p.xy[2 * i + 1], p.flags[i], i};
                project(p, i, i + 1);
                // Bytes compared: a position that is not a number counts as changed.
                if (std::memcmp(&before.x, &p.xy[2 * i], sizeof(float)) != 0 ||
                    std::memcmp(&before.y, &p.xy[2 * i + 1], sizeof(float)) != 0 || before.flags != p.flags[i])
                    p.moved.push_back(before);
            }
        return p;
    }
    record_projection& p = *oldest;
    p.key = key;
    p.moved_from = 0;
    p.moved.clear();
    std::copy_n(clip_matrix, 16, p.matrix);
    p.width = width;
    p.height = height;
    p.used = ++uses;
    p.xy.resize(2 * n);
    p.flags.resize(n);
    project(p, 0, n);
    return p;
}

} // namespace pelarn
