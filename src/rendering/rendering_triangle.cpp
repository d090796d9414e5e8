#include "rendering/rendering_triangle.h"

namespace pelarn {

static_assert(sizeof(rendering_triangle) <= 104, "the render keeps one record per triangle: keep it small");

rendering_triangle rendering_triangle::make(const vector (&positions)[3], const vector (&normals)[3],
                                            const pelarn::uv (&uvs)[3], const rendering_material* material)
{
    rendering_triangle t;
    for (int i = 0; i < 3; ++i) {
        t.positions[i] = positions[i];
        t.normals[i] = normals[i];
        t.uvs[i] = uvs[i];
    }
    t.material = material;
    return t;
}

} // namespace pelarn
