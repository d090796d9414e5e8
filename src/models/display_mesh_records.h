// The element records of a display mesh, and a view of a mesh's own records that reads
// the same way.
//
// A display mesh subdivided four times holds 256 faces and 512 edges per face of its
// mesh, and nothing edits it: its records keep only what drawing, rendering and the
// freeze read. Against the editable records:
// - a face keeps no corner uvs: they lie in `face_uvs`, one entry per face, and that
//   array is empty when every corner's uv is blank (+0, +0), as on a mesh without
//   texture coordinates;
// - an edge keeps no normal: the only edge normals a corner normal reads are those of
//   the edges that are no crease but end on a crease (see corner_normal in
//   mesh_normals.h), and only those are kept, beside the edges.
// The vertices are the editable records. Every other field is the editable record's.
//
// The edge and face records have no default values, so that arrays of them can be sized
// without writing them (the subdivision sizes the faces first and uses their memory for
// its sums before it writes them). Everything that makes a record writes every field.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/mesh_normals.h"
#include "models/mesh_records.h"
#include "util/uninitialized_allocator.h"

namespace pelarn {

struct display_edge {
    std::array<int, 2> vertex_indices;
    bool select;
    bool crease;
};

struct display_face {
    std::array<int, 4> vertex_indices;
    // Entry k is the edge from corner k to corner (k + 1) mod angle_count.
    std::array<int, 4> edge_indices;
    vector normal;
    // 3 or 4.
    std::uint8_t angle_count;
    bool select;
    // Bit k: the uv of corner k is selected (face::uv_select_bits).
    std::uint8_t uv_select_bits;
    // Not owned; null for none.
    pelarn::material* material;

    bool is_quad() const { return angle_count == 4; }
    bool uv_selected(int corner) const { return (uv_select_bits >> corner & 1u) != 0; }
    // Strict: every corner shown; otherwise: no corner hidden.
    bool is_visible(const std::vector<vertex>& vertices, bool strict) const
    {
        for (int k = 0; k < angle_count; ++k) {
            const visibility state = vertices[static_cast<std::size_t>(vertex_indices[k])].visibility;
            if (strict ? state != visibility::shown : state == visibility::hidden) return false;
        }
        return true;
    }
};
static_assert(sizeof(display_edge) <= 12, "a display edge record: keep it small");
static_assert(sizeof(display_face) <= 56, "a display face record: keep it small");

// The arrays of a display mesh. Members and reading functions are named as those of
// mesh_record_arrays, so that code reading either is one template.
struct display_elements {
    std::vector<vertex> vertices;
    uninitialized_vector<display_edge> edges;
    uninitialized_vector<display_face> faces;
    // The corners' uvs face by face, or empty: every corner's uv is blank.
    std::vector<std::array<pelarn::uv, 4>> face_uvs;
    // The edges that are no crease but have an end on a crease, ascending, and their
    // normals: every edge normal corner_normal reads.
    std::vector<int> side_edges;
    std::vector<vector> side_edge_normals;

    bool empty() const { return vertices.empty(); }

    const pelarn::uv& corner_uv(std::size_t face_index, int corner) const
    {
        static const pelarn::uv blank{};
        return face_uvs.empty() ? blank : face_uvs[face_index][static_cast<std::size_t>(corner)];
    }
    // A zero vector for an edge whose normal is not kept (no corner normal reads it).
    vector edge_normal(int edge_index) const
    {
        const auto at = std::lower_bound(side_edges.begin(), side_edges.end(), edge_index);
        if (at == side_edges.end() || *at != edge_index) return vector();
        return side_edge_normals[static_cast<std::size_t>(at - side_edges.begin())];
    }
    // corner_normal (mesh_normals.h) of corner k of face `face_index`.
    vector corner_normal(std::size_t face_index, int k) const
    {
        const display_face& f = faces[face_index];
        const vertex& v = vertices[static_cast<std::size_t>(f.vertex_indices[k])];
        if (!v.on_crease) return v.normal;
        return mesh_normal_steps::crease_corner_normal(
            f, k, [this](int e) { return edges[static_cast<std::size_t>(e)].crease; },
            [this](int e) { return edge_normal(e); }, f.normal);
    }
};

// A mesh's own three arrays, read as a display mesh's are.
struct mesh_record_arrays {
    const std::vector<vertex>& vertices;
    const std::vector<edge>& edges;
    const std::vector<face>& faces;

    const pelarn::uv& corner_uv(std::size_t face_index, int corner) const
    {
        return faces[face_index].uv_list[static_cast<std::size_t>(corner)];
    }
    vector corner_normal(std::size_t face_index, int k) const
    {
        return pelarn::corner_normal(vertices, edges, faces[face_index], k);
    }
};

// The display records of the three arrays (their normals and crease flags as they are),
// into `out`'s storage.
void make_display_elements(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                           const std::vector<face>& faces, display_elements& out);
// The editable records of a display mesh: every field the display records keep, the
// rest as a new record has it (an edge normal that is not kept is a zero vector).
void expand_display_elements(const display_elements& in, std::vector<vertex>& vertices, std::vector<edge>& edges,
                             std::vector<face>& faces);

} // namespace pelarn
