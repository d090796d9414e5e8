// The sphere every material thumbnail shows its material on: radius 500 around the
// origin, a grid of 21 rings from the top (y = 500) to the bottom and 20 segments
// around, computed once per program. The two pole rings collapse to single points,
// so the triangles touching the poles have no area; they are rendered like any other.
#pragma once
#include <array>

#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

class rendering_material;
class rendering_scene_data;

class thumbnail_sphere {
public:
    static constexpr int ring_count = 21;
    static constexpr int segment_count = 20;
    static constexpr float radius = 500.0f;
    static constexpr int triangle_count = 2 * (ring_count - 1) * segment_count;

    static const thumbnail_sphere& instance();

    // Appends the sphere's triangles, all with `material`.
    void add_to(rendering_scene_data& data, const rendering_material* material) const;

    // The grid point of ring i and segment j is stored at j x ring_count + i.
    const vector& position(int ring, int segment) const { return positions_[index(ring, segment)]; }
    const vector& normal(int ring, int segment) const { return normals_[index(ring, segment)]; }
    const pelarn::uv& uv(int ring, int segment) const { return uvs_[index(ring, segment)]; }

private:
    thumbnail_sphere();
    static int index(int ring, int segment) { return segment * ring_count + ring; }

    static constexpr int point_count = ring_count * segment_count;
    std::array<vector, point_count> positions_;
    // As long as the positions: the renderer normalises the interpolated normal.
    std::array<vector, point_count> normals_;
    std::array<pelarn::uv, point_count> uvs_;
};

} // namespace pelarn
