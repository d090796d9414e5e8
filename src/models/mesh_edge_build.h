// The edges of a list of faces: one edge for each pair of vertices some face's side
// joins, numbered in order of first use (face by face, corner by corner), each with
// its lower vertex index first.
//
// Edges are found through a short list per lower vertex, which a mesh's cache holds
// well; a vertex that many edges share (the hub of a fan or a disc) would make every
// face walk its whole list, so a list that reaches `edge_numbering::listed_per_vertex`
// edges takes no more, and the further edges of that vertex go to one hash table.
// Every lookup thus costs a bounded walk and at most one hash probe sequence.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// Numbers vertex pairs in order of first use. The caller keeps each lower vertex's
// list head (an int, -1 for an empty list), so it can reset heads its own way.
class edge_numbering {
public:
    // Longer than any ordinary vertex's list of edges to higher vertices, short enough
    // for a walk to stay cheap.
    static constexpr int listed_per_vertex = 32;

    explicit edge_numbering(std::size_t likely_edges);

    // The number of edge lo-hi (lo < hi); `head` is lo's list head. Sets `added` when
    // the edge is new and gets the next number.
    int find_or_add(int& head, int lo, int hi, bool& added);

    std::size_t size() const { return links_.size(); }
    // The list steps and hash probes taken so far: the work, for tests to bound.
    std::size_t steps() const { return steps_; }

private:
    struct link {
        int hi;
        int next;
    };
    int find_crowded(std::uint64_t key) const;
    void add_crowded(std::uint64_t key, int number);

    std::vector<link> links_;
    // Open addressing: key lo << 32 | hi, value the edge number; -1 marks a free slot.
    std::vector<std::uint64_t> crowded_keys_;
    std::vector<int> crowded_numbers_;
    std::size_t crowded_count_ = 0;
    mutable std::size_t steps_ = 0;
};

// Appends the edges to `edges` and sets every face's edge indices to them (counted
// from the first edge appended). Faces name vertices below `vertex_count`. The order
// of first use depends on every corner before: the build runs corner by corner.
// `steps`, when given, receives the work of the lookups.
void build_face_edges(std::vector<face>& faces, std::size_t vertex_count, std::vector<edge>& edges,
                      std::size_t* steps = nullptr);

} // namespace pelarn
