// One triangle of a render, as the renderer stores it and the ray tracer reads it.
// A plain value: copied into the renderer's triangle list, never owning its material.
//
// The record holds nothing that a ray query writes: the rendering threads share the
// list read-only, so whatever a thread needs to remember per triangle lives with that
// thread's ray tracer.
//
// It holds only what cannot be derived cheaply: a render keeps one for each of its
// triangles (two million for a mesh of a million quads), so the edges and the face
// normal are computed when asked for (the ray tracer's side test too).
#pragma once
#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

class rendering_material;

struct rendering_triangle {
    // The corners p0, p1, p2 in world space, in the order handed in. Their winding
    // decides which side is the front: the side the face normal points to.
    vector positions[3];
    // The vertex normals as handed in (world space, expected unit length).
    vector normals[3];
    pelarn::uv uvs[3];
    // Never null once the renderer has stored the record.
    const rendering_material* material = nullptr;

    // p1 - p0 and p2 - p0.
    vector edge1() const { return positions[1] - positions[0]; }
    vector edge2() const { return positions[2] - positions[0]; }
    // edge1 x edge2 normalised; zero for a triangle without area.
    vector face_normal() const { return cross_product(edge1(), edge2()).get_normalized(); }

    // The record of three corners with their normals and texture coordinates.
    static rendering_triangle make(const vector (&positions)[3], const vector (&normals)[3],
                                   const pelarn::uv (&uvs)[3], const rendering_material* material);
};

} // namespace pelarn
