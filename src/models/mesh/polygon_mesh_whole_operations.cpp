// The operations that change a whole polygon mesh in one step: deleting the selected
// elements, hiding and fixing vertices, making the face orientation consistent,
// baking a display mesh aid into the elements, applying displacement materials and
// giving the selected faces a material. Each is one edit, so one undo step at most.
#include <algorithm>
#include <stdexcept>
#include <string>

#include <wx/translation.h>

#include "core/history.h"
#include "models/inner_mesh.h"
#include "models/mesh/keep_flagged.h"
#include "models/mesh_adjacency_graph.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "util/error.h"

namespace pelarn {

namespace whole_mesh_detail {

// wxTRANSLATE only marks the text for the translation catalogue; the constant keeps the
// untranslated string, so the lookup has to happen where it is shown.
constexpr const char* bound_delete_message =
    wxTRANSLATE("Polygon mesh elements cannot be deleted when it is bound to a skeleton.");

// For example, "subdiv" with id 7 gives "freeze subdiv id:7".
std::string freeze_group_name(const char* what, int id) { return std::string("freeze ") + what + " id:" + std::to_string(id); }

} // namespace whole_mesh_detail

// Deletion spreads upwards only: a vertex takes its edges and faces with it, and an edge takes its
// faces, but deleting a face leaves its edges and corners, and deleting an edge leaves its ends.
// What stays therefore never refers to something that went. A bound mesh is refused before any
// edit is opened.
void polygon_mesh::delete_selected_elements()
{
    if (refuse_when_bound(whole_mesh_detail::bound_delete_message)) return;
    {
        polygon_mesh_elements edit(this);
        // Flag 1: the element stays.
        std::vector<int> face_stays(faces_.size(), 1);
        // All three flag lists are filled before any array shrinks, because the tests look up
        // vertices and edges by their old indices.
        for (std::size_t fi = 0; fi < faces_.size(); ++fi) {
            const face& f = faces_[fi];
            bool goes = f.select;
            for (int k = 0; k < f.angle_count && !goes; ++k)
                goes = vertices_[f.vertex_indices[k]].select || edges_[f.edge_indices[k]].select;
            face_stays[fi] = goes ? 0 : 1;
        }
        std::vector<int> edge_stays(edges_.size(), 1);
        for (std::size_t ei = 0; ei < edges_.size(); ++ei) {
            const edge& e = edges_[ei];
            const bool goes = e.select || vertices_[e.vertex_indices[0]].select || vertices_[e.vertex_indices[1]].select;
            edge_stays[ei] = goes ? 0 : 1;
        }
        std::vector<int> vertex_stays(vertices_.size(), 1);
        for (std::size_t vi = 0; vi < vertices_.size(); ++vi) vertex_stays[vi] = vertices_[vi].select ? 0 : 1;

        // The maps from old to new index come from the flags, and faces need both: one for their
        // corners, one for their edges. Until renumber_kept has run, the kept edges and faces
        // still hold old indices and must not be used for lookups.
        const std::vector<int> edge_index = flagged_index_map(edge_stays, 1);
        const std::vector<int> vertex_index = flagged_index_map(vertex_stays, 1);
        keep_flagged(faces_, face_stays, 1);
        keep_flagged(edges_, edge_stays, 1);
        keep_flagged(vertices_, vertex_stays, 1);
        renumber_kept(edges_, faces_, vertex_index, edge_index);
    }
    // The block above has ended the edit's lifetime, so the inner mesh is rebuilt from the
    // compacted, renumbered arrays.
    update_inner_mesh(inner_all);
    raise_property_changed("element_structure");
}

// Hidden vertices are also skipped by move_elements. Their select flag is left as it was.
void polygon_mesh::hide_selected_vertices()
{
    polygon_mesh_elements edit(this);
    for (vertex& v : vertices_) {
        if (v.select) v.visibility = visibility::hidden;
    }
}

void polygon_mesh::show_all_vertices()
{
    polygon_mesh_elements edit(this);
    for (vertex& v : vertices_) {
        // Only hidden vertices are changed, so any other visibility value survives.
        if (v.visibility == visibility::hidden) v.visibility = visibility::shown;
    }
}

void polygon_mesh::fix_vertices(bool selected_only) { set_vertices_fix(selected_only, true); }

void polygon_mesh::unfix_vertices(bool selected_only) { set_vertices_fix(selected_only, false); }

// With selected_only false every vertex gets the value, whatever its selection. A fixed vertex
// stays put in move_elements.
void polygon_mesh::set_vertices_fix(bool selected_only, bool value)
{
    polygon_mesh_elements edit(this);
    for (vertex& v : vertices_) {
        if (!selected_only || v.select) v.fix = value;
    }
}

// Walks from face to face across shared edges and gives each face a flag saying whether it is
// turned the same way as the face its walk started from. Then it reverses whichever flag group is
// smaller, so as few faces as possible change under this labelling.
void polygon_mesh::conform_face_normals()
{
    polygon_mesh_elements edit(this);
    const face_graph graph(this);
    const std::size_t n = faces_.size();
    std::vector<bool> visited(n, false);
    std::vector<bool> orientation(n, false);
    // The corner of a face whose outgoing edge is the given edge.
    auto corner_of_edge = [this](int face_index, int edge_index) {
        const face& f = faces_[face_index];
        for (int k = 0; k < f.angle_count; ++k) {
            if (f.edge_indices[k] == edge_index) return k;
        }
        return 0;
    };
    // Depth-first in link order: a stack of (face, next link to look at).
    std::vector<std::pair<int, std::size_t>> stack;
    // Each face not reached yet starts a new connected piece, with its own flag set to true as the
    // reference.
    for (std::size_t start = 0; start < n; ++start) {
        if (visited[start]) continue;
        visited[start] = true;
        orientation[start] = true;
        stack.emplace_back(static_cast<int>(start), 0);
        while (!stack.empty()) {
            const int a = stack.back().first;
            const std::vector<mesh_graph_link>& links = graph.nodes()[a].links;
            std::size_t& next = stack.back().second;
            if (next == links.size()) {
                stack.pop_back();
                continue;
            }
            // The link position is advanced before emplace_back below, which may reallocate the
            // stack and leave the reference next dangling.
            const mesh_graph_link& link = links[next++];
            if (!link.neighbour) continue;
            const int b = link.neighbour->index;
            if (visited[b]) continue;
            const int va = faces_[a].vertex_indices[corner_of_edge(a, link.element)];
            const int vb = faces_[b].vertex_indices[corner_of_edge(b, link.element)];
            visited[b] = true;
            // Neighbours that agree run along their shared edge in opposite directions, so they
            // leave it from different vertices. The same start vertex means that one of them is
            // turned over, and b gets the opposite flag.
            orientation[b] = va == vb ? !orientation[a] : orientation[a];
            stack.emplace_back(b, 0);
        }
    }
    std::size_t ones = 0;
    for (std::size_t i = 0; i < n; ++i) ones += orientation[i] ? 1 : 0;
    // With 5 faces and 2 true flags, 2 <= 3 makes turn true and those 2 are reversed; with 3 true
    // flags, the 2 false ones are. On a tie the true ones turn. If all flags are true, turn is
    // false and nothing is reversed.
    const bool turn = ones <= n - ones;
    for (std::size_t i = 0; i < n; ++i) {
        if (orientation[i] == turn) faces_[i].reverse();
    }
}

void polygon_mesh::freeze_subdiv()
{
    if (bound_skeleton_) PELARN_THROW(std::logic_error, "skin mesh cannnot freeze subdivision");
    // Without subdivision there is nothing to bake, and returning here avoids opening a history
    // group.
    if (subdiv_level_ < 1) return;
    freeze_aid(inner_subdivision, whole_mesh_detail::freeze_group_name("subdiv", id()),
               [this] { set_subdiv_level(0); });
}

void polygon_mesh::freeze_mirror()
{
    if (bound_skeleton_) PELARN_THROW(std::logic_error, "skin mesh cannnot freeze mirror");
    if (mirror_dir_ == mesh_mirror_dir::none) return;
    freeze_aid(inner_mirror, whole_mesh_detail::freeze_group_name("mirror", id()),
               [this] { set_mirror_dir(mesh_mirror_dir::none); });
}

void polygon_mesh::freeze_thickness()
{
    if (bound_skeleton_) PELARN_THROW(std::logic_error, "skin mesh cannnot freeze thickness");
    if (thickness_ == 0.0f) return;
    freeze_aid(inner_thickness, whole_mesh_detail::freeze_group_name("thickness", id()),
               [this] { set_thickness(0.0f); });
}

// Replaces the mesh's own elements with those of the inner mesh brought up to the given step, then
// switches the aid off through clear_property. Callers have already ruled out a bound skeleton and
// an inactive aid.
void polygon_mesh::freeze_aid(int step, const std::string& group_name, const std::function<void()>& clear_property)
{
    // Declared before the edit and so destroyed after it, which keeps the element change and the
    // property change in one group.
    history_grouping_scope group(group_name);
    update_inner_mesh(step);
    polygon_mesh_elements edit(this);
    inner_mesh_->get_elements(vertices_, edges_, faces_);
    // The aid must be cleared once its result has been copied; left on, it would be applied again
    // to elements that already contain it.
    clear_property();
}

void polygon_mesh::apply_displacement(bool selected_only)
{
    // Worked on a copy: without a displacement material the round trip through global
    // coordinates could still move positions by a rounding step, and nothing may change.
    std::vector<vertex> moved = vertices_;
    const matrix global = globalization_matrix();
    for (vertex& v : moved) v.pos = global * v.pos;
    // Displacement works on global positions, and a false result leaves before an edit exists.
    if (!displace_vertices(moved, faces_, selected_only)) return;
    const matrix local = localization_matrix();
    polygon_mesh_elements edit(this);
    // Only positions are copied back, so the other vertex fields keep their values.
    for (std::size_t i = 0; i < moved.size(); ++i) vertices_[i].pos = local * moved[i].pos;
}

void polygon_mesh::attach_material(material* m)
{
    // No selected face: no edit, so no empty undo step. A null material clears.
    if (std::none_of(faces_.begin(), faces_.end(), [](const face& f) { return f.select; })) return;
    polygon_mesh_elements edit(this);
    for (face& f : faces_) {
        if (f.select) f.material = m;
    }
}

// Clears the material of the selected faces only, and does nothing when none is selected.
void polygon_mesh::release_material() { attach_material(nullptr); }

} // namespace pelarn
