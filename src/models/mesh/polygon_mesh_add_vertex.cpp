// Building a mesh point by point: adding vertices in space or picking existing ones,
// joining each to the previous one of the chain by an edge, and closing loops of three
// or four edges into faces that face the viewer.
#include <algorithm>

#include <wx/translation.h>

#include "models/mesh_adjacency_graph.h"
#include "models/polygon_mesh.h"
#include "models/view/model_view.h"

namespace pelarn {

namespace add_vertex_detail {

// Builds a mesh along a chain whose last vertex is last_vertex_index_. A free position gets a new
// vertex and at most one edge; a taken one goes to link_vertex, which joins that vertex to the
// chain and, if asked, hands the new edge to make_faces_at_edge. There a quad with the edge as its
// diagonal is cut in two, and only when none is found does loop_search look for closed paths.
constexpr const char* bound_add_message = wxTRANSLATE("To add a vertex you need to unbind the skin from the skeleton");
// A closed path repeats its first vertex: a quad's path holds five entries.
constexpr std::size_t longest_loop_path = 5;

// The loops of three or four edges through a new edge, searched depth first from the
// path [a, b].
class loop_search {
public:
    loop_search(polygon_mesh& mesh, const vertex_graph& graph, std::vector<face>& faces, const matrix& g,
                const vector& view_direction)
        : mesh_(mesh), graph_(graph), faces_(faces), g_(g), view_direction_(view_direction)
    {
    }

    int run(int e, int a, int b)
    {
        path_ = {a, b};
        path_edges_ = {e};
        search();
        return added_;
    }

private:
    void search()
    {
        // Tested before the length limit, so a path of five entries can still close: [a, b, c, a]
        // gives a triangle, [a, b, c, d, a] a quad.
        if (path_.back() == path_.front()) {
            close_loop();
            return;
        }
        if (path_.size() == longest_loop_path) return;
        const int previous = path_[path_.size() - 2];
        for (const mesh_graph_link& link : graph_.nodes()[path_.back()].links) {
            // Keeps the path from going straight back over its last edge. Other repeats need no
            // check: [a, b, c, d, b] has five entries without ending in a, so it is dropped.
            if (link.neighbour->index == previous) continue;
            path_.push_back(link.neighbour->index);
            path_edges_.push_back(link.element);
            search();
            path_.pop_back();
            path_edges_.pop_back();
        }
    }

    void close_loop()
    {
        const int n = static_cast<int>(path_edges_.size());
        if (n == 4 && covered_by_triangle()) return;
        face f;
        f.angle_count = n;
        for (int k = 0; k < n; ++k) {
            // Edge k joins corners k and k + 1, the last one leading back to corner 0; the path's
            // repeated end is left out.
            f.vertex_indices[k] = path_[k];
            f.edge_indices[k] = path_edges_[k];
        }
        const std::vector<vertex>& vs = mesh_.vertices();
        const vector p0 = vs[f.vertex_indices[0]].pos;
        const vector normal = cross_product(g_.linear_transform(vs[f.vertex_indices[1]].pos - p0),
                                            g_.linear_transform(vs[f.vertex_indices[2]].pos - p0));
        // With a view direction of (0, 0, -1) and a normal of (0, 0, -2) the product is 2: the
        // face looks away and is reversed. At zero it keeps the path's order.
        if (dot_product(view_direction_, normal) > 0.0f) f.reverse();
        faces_.push_back(f);
        ++added_;
    }

    // True when an existing triangle has all three corners among the loop's four.
    bool covered_by_triangle() const
    {
        auto on_loop = [this](int v) { return std::find(path_.begin(), path_.end() - 1, v) != path_.end() - 1; };
        for (const face& f : faces_) {
            if (f.angle_count == 3 && on_loop(f.vertex_indices[0]) && on_loop(f.vertex_indices[1]) &&
                on_loop(f.vertex_indices[2]))
                return true;
        }
        return false;
    }

    polygon_mesh& mesh_;
    const vertex_graph& graph_;
    std::vector<face>& faces_;
    matrix g_;
    vector view_direction_;
    std::vector<int> path_;
    std::vector<int> path_edges_;
    int added_ = 0;
};

} // namespace add_vertex_detail

// make_face counts only when the position is already taken: a vertex just created has at most one
// edge, so it cannot close a loop.
bool polygon_mesh::add_vertex(const vector& position, model_view& view, bool make_edge, bool make_face)
{
    if (refuse_when_bound(add_vertex_detail::bound_add_message)) return false;
    const vector q = localization_matrix() * position;
    for (int i = 0; i < vertex_count(); ++i) {
        if (vertices_[i].pos == q) return link_vertex(i, view, make_edge, make_face);
    }
    begin_edit();
    vertices_.emplace_back(q);
    const int added = vertex_count() - 1;
    if (chain_end() >= 0 && make_edge) make_edge_between(chain_end(), added);
    last_vertex_index_ = added;
    end_edit(true);
    return true;
}

bool polygon_mesh::link_vertex(int element_id, model_view& view, bool make_edge, bool make_face)
{
    if (refuse_when_bound(add_vertex_detail::bound_add_message)) return false;
    if (!is_vertex_id(element_id)) {
        end_linking();
        return false;
    }
    // Picking the chain's last vertex again must not join it to itself.
    if (element_id == last_vertex_index_) return true;
    if (chain_end() >= 0 && make_edge) {
        begin_edit();
        const int e = make_edge_between(element_id, chain_end());
        if (e >= 0 && make_face) make_faces_at_edge(e, view.view_direction());
        end_edit(e >= 0);
    }
    last_vertex_index_ = element_id;
    return true;
}

// A negative index comes back unchanged, so callers need only test for >= 0.
int polygon_mesh::chain_end() const
{
    // An undo or a deletion may have taken the chain's vertex away.
    return last_vertex_index_ < vertex_count() ? last_vertex_index_ : -1;
}

// Returns the new edge's index, or -1 when the two are already joined in either order.
int polygon_mesh::make_edge_between(int a, int b)
{
    for (const edge& e : edges_) {
        const auto& v = e.vertex_indices;
        if ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a)) return -1;
    }
    edge made(a, b);
    made.select = true;
    edges_.push_back(made);
    return edge_count() - 1;
}

int polygon_mesh::make_faces_at_edge(int e, const vector& view_direction)
{
    const int a = edges_[e].vertex_indices[0];
    const int b = edges_[e].vertex_indices[1];
    for (face& quad : faces_) {
        if (!quad.is_quad()) continue;
        int i = -1;
        // The diagonals join corners 0 and 2 or 1 and 3, so i is 0 or 1 and i + 2 needs no
        // wrapping.
        for (int k = 0; k < 2 && i < 0; ++k) {
            const int p = quad.vertex_indices[k];
            const int o = quad.vertex_indices[k + 2];
            if ((p == a && o == b) || (p == b && o == a)) i = k;
        }
        if (i < 0) continue;
        // Both halves are read from this copy, since the quad itself is overwritten.
        const face old = quad;
        auto corner = [](int k) { return (k + 4) % 4; };
        face cut = old;
        cut.angle_count = 3;
        cut.select = true;
        // For i = 1 the quad keeps corners 1, 2, 3 and the cut takes 1, 3, 0, so both halves keep
        // the old winding. The cut's edges are then e, old edge 3 and old edge 0.
        const int rest[3] = {i, corner(i + 2), corner(i + 3)};
        for (int k = 0; k < 3; ++k) {
            cut.vertex_indices[k] = old.vertex_indices[rest[k]];
            cut.set_uv_point(k, old.uv_point_at(rest[k]));
        }
        cut.edge_indices = {{e, old.edge_indices[corner(i + 2)], old.edge_indices[corner(i + 3)], 0}};
        quad.angle_count = 3;
        for (int k = 0; k < 3; ++k) {
            quad.vertex_indices[k] = old.vertex_indices[i + k];
            quad.set_uv_point(k, old.uv_point_at(i + k));
        }
        quad.edge_indices = {{old.edge_indices[i], old.edge_indices[i + 1], e, 0}};
        // May move the array and leave quad dangling, so it comes after the last use of quad and
        // the loop ends here.
        faces_.push_back(cut);
        return 1;
    }
    const vertex_graph graph(this);
    add_vertex_detail::loop_search search(*this, graph, faces_, globalization_matrix(), view_direction);
    return search.run(e, a, b);
}

} // namespace pelarn
