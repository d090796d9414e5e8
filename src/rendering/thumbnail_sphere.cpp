/*
 * Computes the grid of a sphere once and then copies it, triangle by triangle, into any scene that
 * asks for it. The constructor fills positions, normals and texture coordinates under one shared
 * index, so a single corner number selects all three when the triangles are put together.
 */
#include "rendering/thumbnail_sphere.h"

#include <cmath>

#include "core/angle.h"
#include "rendering/rendering_scene_data.h"

namespace pelarn {

const thumbnail_sphere& thumbnail_sphere::instance()
{
    static const thumbnail_sphere sphere;
    return sphere;
}

thumbnail_sphere::thumbnail_sphere()
{
    const int last_ring = ring_count - 1;
    for (int j = 0; j < segment_count; ++j) {
        const float phi = static_cast<float>(j) * 2.0f * pi / static_cast<float>(segment_count);
        for (int i = 0; i < ring_count; ++i) {
            const float theta = static_cast<float>(i) * pi / static_cast<float>(last_ring);
            // Segment 0 faces +z and the angle grows toward +x: ring 10, segment 5 has theta and
            // phi of 90 degrees and lies at about (500, 0, 0).
            const vector p(radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta),
                           radius * std::sin(theta) * std::cos(phi));
            positions_[index(i, j)] = p;
            normals_[index(i, j)] = p;
            // u stops at 0.95 and does not wrap to 1: the seam's quads run back to 0.
            uvs_[index(i, j)] = pelarn::uv(static_cast<float>(j) / static_cast<float>(segment_count),
                                           static_cast<float>(last_ring - i) / static_cast<float>(last_ring));
        }
    }
}

void thumbnail_sphere::add_to(rendering_scene_data& data, const rendering_material* material) const
{
    // 2 x 20 x 20 = 800 triangles, exactly what the loops below add.
    data.reserve_triangles(triangle_count);
    for (int i = 0; i + 1 < ring_count; ++i) {
        for (int j = 0; j < segment_count; ++j) {
            // Segment 19 joins up with segment 0, as 20 % 20 = 0.
            const int k = (j + 1) % segment_count;
            // Both triangles share the diagonal from (i, j) to (i + 1, k) and run round the quad
            // in the same direction.
            const int corners[2][3] = {{index(i, j), index(i + 1, j), index(i + 1, k)},
                                       {index(i, j), index(i + 1, k), index(i, k)}};
            for (const auto& c : corners) {
                const vector positions[3] = {positions_[c[0]], positions_[c[1]], positions_[c[2]]};
                const vector normals[3] = {normals_[c[0]], normals_[c[1]], normals_[c[2]]};
                const pelarn::uv uvs[3] = {uvs_[c[0]], uvs_[c[1]], uvs_[c[2]]};
                data.add_triangle(positions, normals, uvs, material);
            }
        }
    }
}

} // namespace pelarn
