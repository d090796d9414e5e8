// The result of a ray query: what the lights, materials and integrators read of the
// surface a ray met.
#pragma once
#include <cfloat>

#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

struct rendering_triangle;

class ray_hit {
public:
    // The distance of an empty hit, and the bound of an unbounded query.
    static constexpr float no_distance = FLT_MAX;

    const rendering_triangle* triangle = nullptr;
    // origin + distance x direction
    vector point;
    // As the query was given, not normalised.
    vector direction;
    // The shading normal: the barycentric mix of the vertex normals, unit length.
    vector normal;
    pelarn::uv uv;
    float distance = no_distance;
    // Barycentric weights of the second and third corner; the first has 1 - b1 - b2.
    float b1 = 0.0f;
    float b2 = 0.0f;
    // The side mask the query was made with.
    int sides = 0;
    // Along the face normal, by how much `point` may lie off the surface through
    // rounding: where a ray that leaves the surface starts, to one side or the other
    // (`leaving_point`). Zero when the record did not come from a query.
    vector leave_offset;
};

} // namespace pelarn
