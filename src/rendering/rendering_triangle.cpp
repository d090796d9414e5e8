#include "rendering/rendering_triangle.h"

namespace pelarn {

rendering_triangle rendering_triangle::make(const vector (&positions)[3], const vector (&normals)[3],
                                            const pelarn::uv (&uvs)[3], const rendering_material* material)
{
    rendering_triangle t;
    for (int i = 0; i < 3; ++i) {
        t.positions[i] = positions[i];
        t.normals[i] = normals[i];
        t.uvs[i] = uvs[i];
    }
    t.edge1 = positions[1] - positions[0];
    t.edge2 = positions[2] - positions[0];
    t.face_normal = cross_product(t.edge1, t.edge2).get_normalized();
    t.material = material;
    return t;
}

} // namespace pelarn
