#include "models/display_mesh_records.h"

#include <cstring>

namespace pelarn {

namespace {

// Bit for bit +0, +0: a mesh without texture coordinates has nothing else.
bool blank_uv(const uv& t)
{
    static const uv blank{};
    return std::memcmp(&t, &blank, sizeof t) == 0;
}

} // namespace

namespace {

// Storage for `count` elements is kept when it fits them and is not more than twice as
// large: a rebuild at the same level writes into the pages it has, while a display mesh
// made smaller (a subdivision level taken back) does not hold its larger one's memory.
template <class Vector>
void fit_storage(Vector& values, std::size_t count)
{
    if (values.capacity() < count || values.capacity() / 2 > count) Vector().swap(values);
}

// Makes `values` hold `count` unwritten elements; storage too small is dropped first
// rather than grown, which would copy what it held.
template <class T>
void size_unwritten(uninitialized_vector<T>& values, std::size_t count)
{
    fit_storage(values, count);
    values.resize(count);
}

// The edge records and the side edges, once `out.vertices` holds the vertices.
void make_display_edges(const std::vector<edge>& edges, display_elements& out)
{
    size_unwritten(out.edges, edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const edge& from = edges[e];
        out.edges[e] = display_edge{from.vertex_indices, from.select, from.crease};
    }
    // The side edges: no crease, an end on one.
    out.side_edges.clear();
    out.side_edge_normals.clear();
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const display_edge& d = out.edges[e];
        if (d.crease) continue;
        if (!out.vertices[static_cast<std::size_t>(d.vertex_indices[0])].on_crease &&
            !out.vertices[static_cast<std::size_t>(d.vertex_indices[1])].on_crease)
            continue;
        out.side_edges.push_back(static_cast<int>(e));
        out.side_edge_normals.push_back(edges[e].normal);
    }
}

void make_display_faces(const std::vector<face>& faces, display_elements& out)
{
    bool blank = true;
    size_unwritten(out.faces, faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const face& from = faces[i];
        out.faces[i] = display_face{from.vertex_indices,
                                    from.edge_indices,
                                    from.normal,
                                    static_cast<std::uint8_t>(from.angle_count),
                                    from.select,
                                    from.uv_select_bits,
                                    from.material};
        for (const uv& t : from.uv_list) blank = blank && blank_uv(t);
    }
    out.face_uvs.clear();
    fit_storage(out.face_uvs, blank ? 0 : faces.size());
    if (!blank) {
        out.face_uvs.resize(faces.size());
        for (std::size_t i = 0; i < faces.size(); ++i) out.face_uvs[i] = faces[i].uv_list;
    }
}

} // namespace

void make_display_elements(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                           const std::vector<face>& faces, display_elements& out)
{
    fit_storage(out.vertices, vertices.size());
    out.vertices = vertices;
    make_display_edges(edges, out);
    make_display_faces(faces, out);
}

void expand_display_elements(const display_elements& in, std::vector<vertex>& vertices, std::vector<edge>& edges,
                             std::vector<face>& faces)
{
    vertices = in.vertices;
    edges.resize(in.edges.size());
    for (std::size_t e = 0; e < in.edges.size(); ++e) {
        const display_edge& from = in.edges[e];
        edge& to = edges[e];
        to = edge(from.vertex_indices[0], from.vertex_indices[1]);
        to.select = from.select;
        to.crease = from.crease;
    }
    for (std::size_t k = 0; k < in.side_edges.size(); ++k)
        edges[static_cast<std::size_t>(in.side_edges[k])].normal = in.side_edge_normals[k];
    faces.resize(in.faces.size());
    for (std::size_t i = 0; i < in.faces.size(); ++i) {
        const display_face& from = in.faces[i];
        face& to = faces[i];
        to = face();
        to.vertex_indices = from.vertex_indices;
        to.edge_indices = from.edge_indices;
        if (!in.face_uvs.empty()) to.uv_list = in.face_uvs[i];
        to.normal = from.normal;
        to.angle_count = from.angle_count;
        to.select = from.select;
        to.uv_select_bits = from.uv_select_bits;
        to.material = from.material;
    }
}

} // namespace pelarn
