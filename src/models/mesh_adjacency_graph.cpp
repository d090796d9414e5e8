/*
 * Fills each graph in its constructor in two passes: the node vector is made at full size, then
 * links are added that point back into it. The order matters, because growing the vector later
 * could move the nodes and leave those pointers dangling. Indices read from the mesh serve
 * directly as positions in the node vector.
 */
#include "models/mesh_adjacency_graph.h"

#include "models/polygon_mesh.h"

namespace pelarn {

namespace {

std::vector<mesh_graph_node> numbered_nodes(int count)
{
    std::vector<mesh_graph_node> nodes(count);
    for (int i = 0; i < count; ++i) nodes[i].index = i;
    return nodes;
}

} // namespace

vertex_graph::vertex_graph(const polygon_mesh* mesh)
{
    if (!mesh) return;
    nodes_ = numbered_nodes(mesh->vertex_count());
    const std::vector<edge>& edges = mesh->edges();
    for (int j = 0; j < static_cast<int>(edges.size()); ++j) {
        const int a = edges[j].vertex_indices[0];
        const int b = edges[j].vertex_indices[1];
        nodes_[a].links.push_back({j, &nodes_[b]});
        nodes_[b].links.push_back({j, &nodes_[a]});
    }
}

edge_graph::edge_graph(const polygon_mesh* mesh, bool opposite_only)
{
    if (!mesh) return;
    nodes_ = numbered_nodes(mesh->edge_count());
    const std::vector<face>& faces = mesh->faces();
    for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
        const face& fc = faces[f];
        const int n = fc.angle_count;
        for (int k = 0; k < n; ++k) {
            mesh_graph_node& node = nodes_[fc.edge_indices[k]];
            if (opposite_only) {
                // Side k of a quad faces side k + 2, wrapped round: side 3 gives (3 + 2) % 4 = 1.
                // A triangle still gets a link, which records the face without a neighbour.
                node.links.push_back({f, fc.is_quad() ? &nodes_[fc.edge_indices[(k + 2) % 4]] : nullptr});
                continue;
            }
            for (int m = 0; m < n; ++m) {
                if (m != k) node.links.push_back({f, &nodes_[fc.edge_indices[m]]});
            }
        }
    }
}

face_graph::face_graph(const polygon_mesh* mesh)
{
    if (!mesh) return;
    nodes_ = numbered_nodes(mesh->face_count());
    const std::vector<face>& faces = mesh->faces();
    std::vector<std::vector<int>> faces_at(mesh->edge_count());
    for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
        for (int k = 0; k < faces[f].angle_count; ++k) faces_at[faces[f].edge_indices[k]].push_back(f);
    }
    for (int j = 0; j < static_cast<int>(faces_at.size()); ++j) {
        for (int g : faces_at[j]) {
            for (int h : faces_at[j]) {
                // With faces 2 and 5 at edge j, node 2 links to 5 and node 5 to 2; an edge of one
                // face adds nothing.
                if (h != g) nodes_[g].links.push_back({j, &nodes_[h]});
            }
        }
    }
}

} // namespace pelarn
