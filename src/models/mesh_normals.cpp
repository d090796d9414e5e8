#include "models/mesh_normals.h"

#include <cmath>
#include <cstdint>

namespace pelarn {

namespace {

// A vertex or edge that no face with an area reaches still needs some direction.
constexpr vector normal_without_faces{0.0f, 1.0f, 0.0f};
// Single-precision pi, so that the crease cosine is the same on every platform.
constexpr float pi_f = 3.1415927f;

vector face_normal(const std::vector<vertex>& vertices, const face& f)
{
    const vector& p0 = vertices[f.vertex_indices[0]].pos;
    const vector& p1 = vertices[f.vertex_indices[1]].pos;
    const vector& p2 = vertices[f.vertex_indices[2]].pos;
    vector n = cross_product(p1 - p0, p2 - p0);
    if (f.angle_count == 4) n += cross_product(p2 - p0, vertices[f.vertex_indices[3]].pos - p0);
    n.normalize();
    return n;
}

} // namespace

void calc_normals(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                  float crease_angle_degrees)
{
    for (vertex& v : vertices) v.normal = vector();
    for (edge& e : edges) {
        e.normal = vector();
        e.crease = false;
    }
    const float crease_cos = std::cos(crease_angle_degrees * pi_f / 180.0f);

    std::vector<bool> on_crease(vertices.size(), false);
    // Saturating at 2 is enough: only the second face at an edge decides its crease.
    std::vector<std::uint8_t> faces_seen(edges.size(), 0);

    for (face& f : faces) {
        const vector n = face_normal(vertices, f);
        f.normal = n;
        for (int k = 0; k < f.angle_count; ++k) {
            vertices[f.vertex_indices[k]].normal += n;
            const int j = f.edge_indices[k];
            edge& e = edges[j];
            if (faces_seen[j] == 1 && dot_product(n, e.normal) < crease_cos) {
                e.crease = true;
                on_crease[e.vertex_indices[0]] = true;
                on_crease[e.vertex_indices[1]] = true;
            }
            e.normal += n;
            if (faces_seen[j] < 2) ++faces_seen[j];
        }
    }

    for (edge& e : edges) {
        if (e.normal == vector())
            e.normal = normal_without_faces;
        else
            e.normal.normalize();
    }
    for (vertex& v : vertices) {
        if (v.normal == vector())
            v.normal = normal_without_faces;
        else
            v.normal = v.normal / v.normal.length();
    }

    for (face& f : faces) {
        const int n = f.angle_count;
        for (int k = 0; k < n; ++k) {
            const int vi = f.vertex_indices[k];
            if (!on_crease[vi]) {
                f.vertex_normals[k] = vertices[vi].normal;
                continue;
            }
            const edge& leaving = edges[f.edge_indices[k]];
            const edge& arriving = edges[f.edge_indices[(k + n - 1) % n]];
            if (leaving.crease && !arriving.crease)
                f.vertex_normals[k] = arriving.normal;
            else if (arriving.crease && !leaving.crease)
                f.vertex_normals[k] = leaving.normal;
            else
                f.vertex_normals[k] = f.normal;
        }
    }
}

} // namespace pelarn
