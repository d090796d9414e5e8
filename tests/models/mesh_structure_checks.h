// Structural checks over any three element arrays (editable or display records), for
// the derived and generated meshes: every face's edge k must join its corners k and k + 1, and faces sharing an
// edge must run along it in opposite directions.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn::test {

// Empty when every index is in range and every face edge joins the corners it should;
// otherwise a description of the first fault.
template <class Edges, class Faces>
std::string edge_rule_fault(const std::vector<vertex>& vertices, const Edges& edges, const Faces& faces)
{
    const int nv = static_cast<int>(vertices.size());
    const int ne = static_cast<int>(edges.size());
    for (int j = 0; j < ne; ++j) {
        for (int v : edges[j].vertex_indices) {
            if (v < 0 || v >= nv) return "edge " + std::to_string(j) + " ends outside the vertices";
        }
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto& fc = faces[f];
        const int n = fc.angle_count;
        if (n != 3 && n != 4) return "face " + std::to_string(f) + " has " + std::to_string(n) + " corners";
        for (int k = 0; k < n; ++k) {
            const int a = fc.vertex_indices[k];
            const int b = fc.vertex_indices[(k + 1) % n];
            const int e = fc.edge_indices[k];
            if (a < 0 || a >= nv || e < 0 || e >= ne) return "face " + std::to_string(f) + " index out of range";
            const auto& ends = edges[e].vertex_indices;
            if (!((ends[0] == a && ends[1] == b) || (ends[0] == b && ends[1] == a))) {
                std::ostringstream out;
                out << "face " << f << " corner " << k << " (" << a << "->" << b << ") has edge " << e << " ("
                    << ends[0] << "-" << ends[1] << ")";
                return out.str();
            }
        }
    }
    return {};
}

// Faces per edge, counted by corner.
template <class Edges, class Faces>
std::vector<int> faces_per_edge(const Edges& edges, const Faces& faces)
{
    std::vector<int> uses(edges.size());
    for (const auto& f : faces) {
        for (int k = 0; k < f.angle_count; ++k) ++uses[f.edge_indices[k]];
    }
    return uses;
}

// Edges that two faces run along in the same direction (their orientations disagree).
template <class Edges, class Faces>
int orientation_faults(const Edges& edges, const Faces& faces)
{
    std::vector<int> forward(edges.size());
    std::vector<int> backward(edges.size());
    for (const auto& f : faces) {
        for (int k = 0; k < f.angle_count; ++k) {
            const int e = f.edge_indices[k];
            if (f.vertex_indices[k] == edges[e].vertex_indices[0]) {
                ++forward[e];
            } else {
                ++backward[e];
            }
        }
    }
    int faults = 0;
    for (std::size_t e = 0; e < edges.size(); ++e) faults += forward[e] > 1 || backward[e] > 1;
    return faults;
}

} // namespace pelarn::test
