// Growing the selection from one clicked edge: along the edge loop that runs straight
// on through it, or across the strip of faces on both sides of it. Selection is view
// state, so neither walk makes an undo record. Both walks are depth first with their
// own stack, as a loop or strip can be as long as the mesh is large.
#include "models/mesh_adjacency_graph.h"
#include "models/polygon_mesh.h"

namespace pelarn {

namespace sequential_detail {

constexpr int vertex_bit = 1;
constexpr int edge_bit = 2;
constexpr int face_bit = 4;
// A loop does not pass through a vertex with more edges than a quad grid's.
constexpr std::size_t loop_vertex_edges = 4;

} // namespace sequential_detail

void polygon_mesh::select_sequential_lines(int element_id, bool value, int element_kinds)
{
    if (!is_edge_id(element_id)) return;
    const vertex_graph vertices(this);
    const edge_graph faces_at(this, true);
    std::vector<bool> visited(edges_.size(), false);
    // (edge, vertex it was reached through); the recursion's order: an entry's
    // follow-ups are pushed in reverse so the first is walked first.
    std::vector<std::pair<int, int>> stack{{edge_index_of_id(element_id), -1}};
    while (!stack.empty()) {
        const auto [i, arriving] = stack.back();
        stack.pop_back();
        if (visited[i]) continue;
        visited[i] = true;
        if (element_kinds & sequential_detail::edge_bit) edges_[i].select = value;
        std::vector<std::pair<int, int>> next;
        for (const int w : edges_[i].vertex_indices) {
            if (w == arriving) continue;
            if (element_kinds & sequential_detail::vertex_bit) vertices_[w].select = value;
            const std::vector<mesh_graph_link>& links = vertices.nodes()[w].links;
            if (links.size() > sequential_detail::loop_vertex_edges) continue;
            for (const mesh_graph_link& link : links) {
                const int d = link.element;
                bool shares_face = false;
                for (const mesh_graph_link& user : faces_at.nodes()[i].links) {
                    shares_face = shares_face || faces_[user.element].corner_of_edge(d) >= 0;
                }
                if (!shares_face) next.emplace_back(d, w);
            }
        }
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
    touch_selection(element_kinds);
    raise_property_changed("element_selection");
}

void polygon_mesh::select_sequential_faces(int element_id, bool value, int element_kinds)
{
    if (!is_edge_id(element_id)) return;
    const edge_graph graph(this, true);
    std::vector<bool> visited(edges_.size(), false);
    std::vector<int> stack{edge_index_of_id(element_id)};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (visited[i]) continue;
        visited[i] = true;
        std::vector<int> next;
        for (const mesh_graph_link& link : graph.nodes()[i].links) {
            face& f = faces_[link.element];
            if (element_kinds & sequential_detail::face_bit) f.select = value;
            for (int k = 0; k < f.angle_count; ++k) {
                if (element_kinds & sequential_detail::vertex_bit) vertices_[f.vertex_indices[k]].select = value;
                if (element_kinds & sequential_detail::edge_bit) edges_[f.edge_indices[k]].select = value;
            }
            if (link.neighbour) next.push_back(link.neighbour->index);
        }
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
    touch_selection(element_kinds);
    raise_property_changed("element_selection");
}

} // namespace pelarn
