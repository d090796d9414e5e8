// The cutting of thin triangles into pieces before the ray-tracing tree is built.
//
// Why: a box along the axes holds a thin triangle lying across them very loosely.
// Round the hub of a fan (a disc or a cone modelled from one centre vertex) every
// triangle is such a sliver, and whole, every one of their boxes reaches the hub, so
// a ray anywhere near it enters a fixed share of all of them and no plane between the
// boxes helps. A thin triangle is therefore listed once per piece, each piece with the
// box of its own part, made by halving the box across its longest side.
//
// What a fan costs, whatever is done: round the hub of a fan of N triangles reaching
// from radius r (the smallest scale that matters) out to R, the memory of any
// partition of the triangles into boxes along the axes times the cost of a ray there
// stays at about N^2 ln(R/r) / 2 pi: a piece held tightly at radius rho is no longer
// than the triangle is wide there, 2 pi rho / N, so holding one triangle tightly from
// r to R takes N ln(R/r) / 2 pi pieces, and with fewer each ray meets as many times
// more boxes. Memory linear in N thus leaves a cost per
// ray linear in N, only cut by a constant: the pieces are kept within a budget of
// `pieces_per_triangle` per triangle (a small scene may take `pieces_floor` over all),
// each thin triangle's share cut down alike, which keeps the tree linear in memory.
// On a fan of 100k or 300k, where the budget binds at about four listings a
// triangle, a ray then tests about 4 times fewer triangles than with whole boxes
// (1.7k instead of 6.6k, 5.0k instead of 19.7k); a smaller fan, cut more finely,
// 9-10 times fewer.
// Cutting at the split planes during the build instead (each listing clipped into
// every candidate slab at every level) left a ray more tests for as many listings,
// and built a fan of 10k some 25 times slower.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vector.h"
#include "rendering/bvh_prim.h"
#include "rendering/rendering_triangle.h"
#include "util/huge_page_allocator.h"

namespace pelarn {

class thin_triangle_cutter {
public:
    // The most pieces a build over `triangles` adds: the room its boxes may need.
    static std::size_t piece_budget(std::size_t triangles);

    // Over `count` records, which the boxes' index words name.
    thin_triangle_cutter(const rendering_triangle* records, std::size_t count);

    // Notes how many pieces the triangle of record `index` wants, from its box and
    // its corners: none unless it is thin. Called once per record, in the pass that
    // makes the boxes.
    void note(std::size_t index, const bvh_prim& box, const vector& c0, const vector& c1, const vector& c2);
    // Cuts the thin triangles noted among `boxes` (the whole boxes, record i at i),
    // their pieces cut down alike to fit the budget: each one's first piece takes its
    // place, the others follow all the boxes. Does nothing, and says false, when no
    // triangle is thin or the boxes would pass `most_boxes`.
    bool cut(bvh_prim_array& boxes, std::size_t most_boxes);

private:
    // A triangle is thin when half its box's surface exceeds this many times its
    // area, and is cut into about that ratio over this many pieces, at most
    // `most_pieces`.
    static constexpr float thin_ratio = 32.0f;
    static constexpr int most_pieces = 32;
    // The pieces added over a build stay within this many per triangle, or
    // `pieces_floor` for a smaller scene: the tree stays linear in memory, and a small
    // scene's thin triangles are cut finely.
    static constexpr std::size_t pieces_per_triangle = 3;
    static constexpr std::size_t pieces_floor = std::size_t(1) << 18;

    // The box of the part of `p`'s triangle whose coordinate on `axis` lies in
    // [from, to], within `p`'s box; false when that part is empty.
    bool clipped(const bvh_prim& p, int axis, float from, float to, bvh_prim& out) const;
    // Cuts `p` into `pieces` parts and hands each to `emit`.
    template <class Emit>
    void cut_into(const bvh_prim& p, int pieces, Emit& emit, int level = 0) const;

    const rendering_triangle* records_;
    std::size_t count_;
    // Per record, the pieces it is to be cut into, once a thin one is met; and how
    // many pieces that adds over all. Handed back to the system when freed.
    std::vector<std::uint8_t, returned_allocator<std::uint8_t>> pieces_;
    std::size_t wanted_ = 0;
};

} // namespace pelarn
