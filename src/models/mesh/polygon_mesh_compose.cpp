// Joining another mesh into this one and splitting the selected elements off into a
// new mesh, as the model tree's compose and divide operations ask of a polygon mesh.
#include <wx/translation.h>

#include "core/history.h"
#include "models/mesh/keep_flagged.h"
#include "models/model_view_message.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn {

namespace compose_detail {

constexpr const char* bound_compose_message =
    wxTRANSLATE("Polygon meshes cannot be composed if some of them are bound to skeletons");
constexpr const char* bound_divide_message = wxTRANSLATE("Polygon mesh cannot be divided if it is bound to a skeleton");
// Vertices of the two meshes (and of one mesh) closer than this are welded.
constexpr float compose_weld_threshold = 0.1f;

// The bits of a divide flag: the element stays here, goes to the new mesh, or both.
constexpr int stays = 1;
constexpr int goes = 2;

int divide_bit(bool selected) { return selected ? goes : stays; }

} // namespace compose_detail

bool polygon_mesh::can_compose(composable_model* other)
{
    const auto* mesh = dynamic_cast<polygon_mesh*>(other);
    if (mesh && !mesh->bound_skeleton() && !bound_skeleton_) return true;
    show_model_view_message(compose_detail::bound_compose_message);
    return false;
}

void polygon_mesh::compose(composable_model* other)
{
    const auto& partner = dynamic_cast<const polygon_mesh&>(*other);
    polygon_mesh_elements edit(this);
    const int nv = vertex_count();
    std::vector<edge> free_edges;
    detached_edges(free_edges);
    std::vector<edge> partner_free_edges;
    partner.detached_edges(partner_free_edges);
    for (edge& e : partner_free_edges) {
        for (int& v : e.vertex_indices) v += nv;
        free_edges.push_back(e);
    }
    // Into this mesh's local coordinates, so the partner's vertices keep their place.
    const matrix to_here = localization_matrix() * partner.globalization_matrix();
    for (const vertex& pv : partner.vertices()) {
        vertex v(to_here * pv.pos);
        v.select = pv.select;
        vertices_.push_back(v);
    }
    for (face f : partner.faces()) {
        for (int k = 0; k < f.angle_count; ++k) f.vertex_indices[k] += nv;
        faces_.push_back(f);
    }
    build_edges(free_edges);
    merge_near_vertices(compose_detail::compose_weld_threshold, false);
}

model* polygon_mesh::divide()
{
    if (refuse_when_bound(compose_detail::bound_divide_message)) return nullptr;
    history_grouping_scope group("divide polygon_mesh selected elements");
    std::vector<int> vertex_flags(vertices_.size());
    for (std::size_t i = 0; i < vertices_.size(); ++i) vertex_flags[i] = compose_detail::divide_bit(vertices_[i].select);
    std::vector<int> edge_flags(edges_.size());
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const edge& e = edges_[i];
        edge_flags[i] = compose_detail::divide_bit(e.select);
        for (int v : e.vertex_indices) vertex_flags[v] |= edge_flags[i];
    }
    std::vector<int> face_flags(faces_.size());
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const face& f = faces_[i];
        face_flags[i] = compose_detail::divide_bit(f.select);
        for (int k = 0; k < f.angle_count; ++k) {
            vertex_flags[f.vertex_indices[k]] |= face_flags[i];
            edge_flags[f.edge_indices[k]] |= face_flags[i];
        }
    }

    auto* divided = new polygon_mesh(*this);
    polygon_mesh_elements here(this);
    polygon_mesh_elements there(divided);
    for (polygon_mesh* mesh : {this, divided}) {
        const int bit = mesh == this ? compose_detail::stays : compose_detail::goes;
        keep_flagged(mesh->vertices_, vertex_flags, bit);
        keep_flagged(mesh->edges_, edge_flags, bit);
        keep_flagged(mesh->faces_, face_flags, bit);
        renumber_kept(mesh->edges_, mesh->faces_, flagged_index_map(vertex_flags, bit),
                      flagged_index_map(edge_flags, bit));
    }
    here.release();
    there.release();
    return divided;
}

} // namespace pelarn
