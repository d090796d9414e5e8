// The fixed-size element records of a polygon mesh and of its display mesh. They are
// plain values kept in contiguous vectors; element ids are offsets into those vectors.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

class material;

// One byte: the vertex record is a dense array, and files and scripts hold the value
// as a plain integer of their own.
enum class visibility : std::uint8_t {
    hidden = 0,  // hidden by the user: never drawn, hit or region-selected
    shown = 1,
    back = 2,  // on the far side of the mesh as seen by the last view that asked
};

enum class mesh_mirror_dir : std::int32_t {
    none = 0,
    x = 1,
    y = 2,
    z = 3,
};

struct vertex {
    vector pos;
    // Where the skin deformation starts from; equals pos on an unbound mesh.
    vector orgpos;
    vector normal;
    bool select = false;
    // A fixed vertex stays where it is under the move tools.
    bool fix = false;
    // Derived by calc_normals, never set by hand: an end of a crease edge, whose face
    // corners take their normals from the edges or the face instead of from `normal`.
    bool on_crease = false;
    pelarn::visibility visibility = pelarn::visibility::shown;

    vertex() = default;
    explicit vertex(const vector& p) : pos(p), orgpos(p) {}

    // A back vertex counts as visible only when the view is not strict.
    bool is_visible(bool strict) const
    {
        switch (visibility) {
        case pelarn::visibility::hidden: return false;
        case pelarn::visibility::back: return !strict;
        default: return true;
        }
    }
};

struct edge {
    std::array<int, 2> vertex_indices{{0, 0}};
    vector normal;
    bool select = false;
    // Derived by calc_normals, never set by hand.
    bool crease = false;

    edge() = default;
    edge(int v0, int v1) : vertex_indices{{v0, v1}} {}

    // Strict: both ends shown; otherwise: neither end hidden.
    bool is_visible(const std::vector<vertex>& vertices, bool strict) const;
};

// A face corner's uv with its selection flag, as a value. A face keeps the two apart (the
// uvs in `uv_list`, the flags as bits beside its corner count), which keeps a corner to
// the 8 bytes of its uv; face::uv_point_at and face::set_uv_point give the pair.
struct uv_point {
    pelarn::uv uv;
    bool select = false;

    uv_point() = default;
    explicit uv_point(const pelarn::uv& t, bool selected = false) : uv(t), select(selected) {}
};

// Entries of the four-element arrays past angle_count carry no meaning: nothing reads
// them and comparisons ignore them.
//
// A dense mesh holds millions of these (a display mesh subdivided four times holds 256
// per face of its mesh), so the record is kept small: the corners' normals are kept
// nowhere (corner_normal in mesh_normals.h derives them from the face, vertex and edge
// normals calc_normals leaves), and the corner count, `select` and the corners' uv
// selection flags share one word.
struct face {
    std::array<int, 4> vertex_indices{{0, 0, 0, 0}};
    // Entry k is the edge from corner k to corner (k + 1) mod angle_count.
    std::array<int, 4> edge_indices{{0, 0, 0, 0}};
    // The corners' uvs; their selection flags are `uv_select_bits`.
    std::array<pelarn::uv, 4> uv_list{};
    vector normal;
    // 3 or 4.
    int angle_count : 8;
    bool select = false;
    // Bit k: the uv of corner k is selected. All four bits are kept, as all four
    // `uv_list` entries are: the fourth uv of a triangle has an id and can be selected.
    // Read and written through uv_selected and set_uv_selected; whole-face copies take
    // it along with the uvs.
    std::uint8_t uv_select_bits = 0;
    // Not owned; null for none.
    pelarn::material* material = nullptr;

    face() : angle_count(3) {}
    face(int v0, int v1, int v2, pelarn::material* m, bool selected);
    face(int v0, int v1, int v2, int v3, pelarn::material* m, bool selected);
    // Copies the first `count` entries of each array; uv selections stay false.
    face(int count, const int* vertex_indices_in, const int* edge_indices_in, const pelarn::uv* uvs,
         pelarn::material* m, bool selected);

    bool is_quad() const { return angle_count == 4; }

    bool uv_selected(int corner) const { return (uv_select_bits >> corner & 1u) != 0; }
    void set_uv_selected(int corner, bool value)
    {
        const unsigned bit = 1u << corner;
        uv_select_bits = static_cast<std::uint8_t>(value ? uv_select_bits | bit : uv_select_bits & ~bit);
    }
    uv_point uv_point_at(int corner) const { return uv_point(uv_list[corner], uv_selected(corner)); }
    void set_uv_point(int corner, const uv_point& p)
    {
        uv_list[corner] = p.uv;
        set_uv_selected(corner, p.select);
    }

    // Strict: every corner shown; otherwise: no corner hidden.
    bool is_visible(const std::vector<vertex>& vertices, bool strict) const;

    // The corner whose vertex (or whose outgoing edge) is the given index; -1 for none.
    int corner_of_vertex(int vertex_index) const;
    int corner_of_edge(int edge_index) const;
    // True when the face runs along its edge at `corner` in the edge's stored direction
    // (the edge's first vertex is the corner's vertex).
    bool edge_follows_winding(const std::vector<edge>& edges, int corner) const
    {
        return edges[edge_indices[corner]].vertex_indices[0] == vertex_indices[corner];
    }

    // Turns the face over: corners 0 and 2 change places (vertex, uv and uv selection)
    // and the edge indices follow, so entry k is still the edge leaving corner k.
    // Normals are left for the enclosing edit to recompute.
    void reverse();
};
static_assert(sizeof(vertex) <= 40, "a vertex record grows every mesh: keep it small");
static_assert(sizeof(edge) <= 24, "an edge record grows every mesh: keep it small");
static_assert(sizeof(face) <= 88, "a face record grows every mesh: keep it small");

} // namespace pelarn
