// Neighbour structures over one element kind of a mesh, built at the start of one
// topology operation and dropped at its end. Each is a snapshot of the arrays at build
// time. Node i stands for element i; the node vector is sized once, so the neighbour
// pointers stay valid for the graph's life, and a graph is never copied.
#pragma once
#include <vector>

namespace pelarn {

class polygon_mesh;
struct mesh_graph_node;

struct mesh_graph_link {
    // The element through which the two nodes meet (an edge or a face index).
    int element;
    // Null only in the edge graph's opposite mode, at the triangle that ends a strip.
    const mesh_graph_node* neighbour;
};

struct mesh_graph_node {
    int index = 0;
    std::vector<mesh_graph_link> links;
};

// Vertices that share an edge: a link per edge at the vertex, in edge order, to the
// vertex at the edge's other end.
class vertex_graph {
public:
    // A null mesh gives an empty graph.
    explicit vertex_graph(const polygon_mesh* mesh);
    vertex_graph(const vertex_graph&) = delete;
    vertex_graph& operator=(const vertex_graph&) = delete;
    virtual ~vertex_graph() = default;

    const std::vector<mesh_graph_node>& nodes() const { return nodes_; }

private:
    std::vector<mesh_graph_node> nodes_;
};

// Edges that face each other across a face. Opposite mode: one link per face using
// the edge, to the opposite edge of a quad (null in a triangle). All-edges mode: a
// link to every other edge of each face using the edge.
class edge_graph {
public:
    edge_graph(const polygon_mesh* mesh, bool opposite_only);
    edge_graph(const edge_graph&) = delete;
    edge_graph& operator=(const edge_graph&) = delete;
    virtual ~edge_graph() = default;

    const std::vector<mesh_graph_node>& nodes() const { return nodes_; }

private:
    std::vector<mesh_graph_node> nodes_;
};

// Faces that share an edge: a link per shared edge and other face, so two faces that
// share two edges are linked twice; a face never links to itself.
class face_graph {
public:
    explicit face_graph(const polygon_mesh* mesh);
    face_graph(const face_graph&) = delete;
    face_graph& operator=(const face_graph&) = delete;
    virtual ~face_graph() = default;

    const std::vector<mesh_graph_node>& nodes() const { return nodes_; }

private:
    std::vector<mesh_graph_node> nodes_;
};

} // namespace pelarn
