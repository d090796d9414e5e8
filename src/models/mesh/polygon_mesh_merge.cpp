// The three vertex welds of a polygon mesh: near vertices, all selected vertices,
// and the ends of the selected edges. Each fills a vertex map, moves the welded
// vertices to their group's mean inside one edit and leaves the renumbering to
// apply_vertex_map.
//
// Near vertices are found on a grid of cells a few weld distances wide, hashed by
// cell: each vertex looks in its own cell and in the neighbouring cells its search
// ball reaches, which for most vertices is its own cell alone. The groups are those
// the vertex kd-tree gives (the same distance test, the same greedy order); a group's
// mean, though, is a sum in the order the search finds its members, which only the
// kd-tree's order reproduces bit for bit when a group holds three or more vertices
// at different places. Such a group sends the whole weld to the kd-tree. Welding
// coincident corners (what imports do) never needs it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <wx/translation.h>

#include "models/mesh/kd_tree.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn {

namespace merge_detail {

constexpr const char* bound_merge_message =
    wxTRANSLATE("To merge vertices you need to unbind the skin from the skeleton");

// How many weld distances wide a grid cell is: a search ball then reaches into a
// neighbouring cell on an axis for about one vertex in two, and a cell of a mesh
// whose corners lie apart holds few vertices.
constexpr double grid_cell_distances = 4.0;
// Cell numbers per axis fit 21 bits, three to a 64-bit key.
constexpr double grid_cells_per_axis = 2097151.0;
constexpr std::uint64_t grid_free_slot = ~std::uint64_t(0);

std::size_t grid_slot(std::uint64_t key, std::size_t mask)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;
}

// The groups of the greedy near-vertex search, found on the grid. False when the grid
// cannot hold the vertices (a coordinate not finite, a box too many cells wide) or a
// group's mean would depend on the search order; the caller then searches with the
// kd-tree and the outputs are left to it.
bool group_on_grid(const std::vector<vertex>& vertices, float threshold, bool select_only, vertex_map& map,
                   std::vector<vector>& sum, std::vector<int>& members)
{
    const float radius2 = threshold * threshold;
    const std::size_t n = vertices.size();
    // The kd-tree finds nothing within a radius whose square is 0 or not a number.
    if (!(radius2 > 0.0f)) return true;
    // A margin over the radius: a pair that the float test counts as near is never
    // farther apart than this on any axis, rounding included.
    const double reach = std::fabs(static_cast<double>(threshold)) * 1.01;
    const double cell = reach * grid_cell_distances;
    double low[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < n; ++i) {
        const vector& p = vertices[i].pos;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) low[a] = i == 0 ? c[a] : std::min(low[a], c[a]);
    }
    // One step below the box, so every vertex's neighbour cells have numbers >= 0.
    for (double& l : low) l -= cell;
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vector& p = vertices[i].pos;
        const double c[3] = {p.x, p.y, p.z};
        std::uint64_t key = 0;
        for (int a = 0; a < 3; ++a) {
            const double q = std::floor((c[a] - low[a]) / cell);
            if (!(q < grid_cells_per_axis - 1.0)) return false;
            key = (key << 21) | static_cast<std::uint64_t>(q);
        }
        keys[i] = key;
    }
    // Cells by key, numbered in order of first vertex; then each cell's vertices in
    // index order, one range per cell.
    std::size_t capacity = 64;
    while (capacity < 2 * n) capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<std::uint64_t> slot_keys(capacity, grid_free_slot);
    std::vector<int> slot_cells(capacity, -1);
    std::vector<int> cell_of(n);
    int cells = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t slot = grid_slot(keys[i], mask);
        while (slot_keys[slot] != grid_free_slot && slot_keys[slot] != keys[i]) slot = (slot + 1) & mask;
        if (slot_keys[slot] == grid_free_slot) {
            slot_keys[slot] = keys[i];
            slot_cells[slot] = cells++;
        }
        cell_of[i] = slot_cells[slot];
    }
    std::vector<int> first(static_cast<std::size_t>(cells) + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++first[static_cast<std::size_t>(cell_of[i]) + 1];
    for (int c = 0; c < cells; ++c) first[static_cast<std::size_t>(c) + 1] += first[static_cast<std::size_t>(c)];
    std::vector<int> members_of(n);
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < n; ++i) members_of[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of[i])]++)] = static_cast<int>(i);
    }
    const auto find_cell = [&](std::uint64_t key) {
        for (std::size_t slot = grid_slot(key, mask);; slot = (slot + 1) & mask) {
            if (slot_keys[slot] == key) return slot_cells[slot];
            if (slot_keys[slot] == grid_free_slot) return -1;
        }
    };
    std::vector<bool> mixed(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] != -1 || (select_only && !vertices[i].select)) continue;
        const vector& point = vertices[i].pos;
        const double c[3] = {point.x, point.y, point.z};
        // Per axis the cells the ball reaches: its own, and a neighbour when the point
        // lies within reach of that side.
        int from[3], to[3];
        for (int a = 0; a < 3; ++a) {
            const double q = (c[a] - low[a]) / cell;
            const double inside = q - std::floor(q);
            from[a] = inside * cell < reach ? -1 : 0;
            to[a] = (1.0 - inside) * cell < reach ? 1 : 0;
        }
        const std::uint64_t own = keys[i];
        for (int dx = from[0]; dx <= to[0]; ++dx) {
            for (int dy = from[1]; dy <= to[1]; ++dy) {
                for (int dz = from[2]; dz <= to[2]; ++dz) {
                    const std::uint64_t offset = (static_cast<std::uint64_t>(static_cast<std::int64_t>(dx)) << 42) +
                                                 (static_cast<std::uint64_t>(static_cast<std::int64_t>(dy)) << 21) +
                                                 static_cast<std::uint64_t>(static_cast<std::int64_t>(dz));
                    const int found = dx == 0 && dy == 0 && dz == 0 ? cell_of[i] : find_cell(own + offset);
                    if (found < 0) continue;
                    for (int m = first[static_cast<std::size_t>(found)]; m < first[static_cast<std::size_t>(found) + 1]; ++m) {
                        const auto k = static_cast<std::size_t>(members_of[static_cast<std::size_t>(m)]);
                        if (map[k] != -1) continue;
                        const vector& position = vertices[k].pos;
                        if (!((position - point).length2() < radius2)) continue;
                        map[k] = static_cast<int>(i);
                        sum[i] += position;
                        ++members[i];
                        if (position.x != point.x || position.y != point.y || position.z != point.z) mixed[i] = true;
                    }
                }
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (mixed[i] && members[i] > 2) return false;
    }
    return true;
}

} // namespace merge_detail

void polygon_mesh::merge_near(float threshold, bool select_only) { merge_near_vertices(threshold, select_only); }

void polygon_mesh::merge_near_vertices(float threshold, bool select_only)
{
    if (vertices_.empty() || refuse_when_bound(merge_detail::bound_merge_message)) return;
    const int n = vertex_count();
    vertex_map map(n, -1);
    std::vector<vector> sum(n);
    std::vector<int> members(n, 0);
    if (!merge_detail::group_on_grid(vertices_, threshold, select_only, map, sum, members)) {
        map.assign(static_cast<std::size_t>(n), -1);
        sum.assign(static_cast<std::size_t>(n), vector());
        members.assign(static_cast<std::size_t>(n), 0);
        // The tree points into vertices_: it is dropped before anything changes.
        const vertex_kd_tree tree(vertices_, &vertex_position);
        std::vector<const vertex*> found;
        for (int i = 0; i < n; ++i) {
            if (map[i] != -1 || (select_only && !vertices_[i].select)) continue;
            found.clear();
            tree.find_near(vertices_[i].pos, threshold, found);
            for (const vertex* v : found) {
                const int k = static_cast<int>(v - vertices_.data());
                if (map[k] != -1) continue;
                map[k] = i;
                sum[i] += v->pos;
                ++members[i];
            }
        }
    }
    polygon_mesh_elements edit(this);
    for (int i = 0; i < n; ++i) {
        if (members[i] > 0) sum[i] = sum[i] / static_cast<float>(members[i]);
    }
    for (int i = 0; i < n; ++i) {
        if (map[i] >= 0) vertices_[i].pos = sum[map[i]];
    }
    apply_vertex_map(map);
}

void polygon_mesh::merge_selected()
{
    if (refuse_when_bound(merge_detail::bound_merge_message)) return;
    vertex_map map(vertices_.size(), -1);
    vector sum;
    int first = -1;
    int count = 0;
    for (int i = 0; i < vertex_count(); ++i) {
        if (!vertices_[i].select) continue;
        if (first < 0) first = i;
        map[i] = first;
        sum += vertices_[i].pos;
        ++count;
    }
    if (count < 2) return;
    polygon_mesh_elements edit(this);
    const vector mean = sum / static_cast<float>(count);
    for (int i = 0; i < vertex_count(); ++i) {
        if (map[i] >= 0) vertices_[i].pos = mean;
    }
    apply_vertex_map(map);
}

void polygon_mesh::merge_selected_edges()
{
    if (refuse_when_bound(merge_detail::bound_merge_message)) return;
    vertex_map map(vertices_.size(), -1);
    int a = -1;
    int b = -1;
    vector pa, pb, sum_a, sum_b;
    int count = 0;
    for (const edge& e : edges_) {
        if (!e.select) continue;
        const int t = e.vertex_indices[0];
        const int u = e.vertex_indices[1];
        if (a < 0) {
            a = t;
            b = u;
            pa = vertices_[a].pos;
            pb = vertices_[b].pos;
        }
        const vector& pt = vertices_[t].pos;
        const vector& pu = vertices_[u].pos;
        const float straight = (pt - pa).length() + (pu - pb).length();
        const float crossed = (pu - pa).length() + (pt - pb).length();
        const bool cross = crossed < straight;
        map[t] = cross ? b : a;
        map[u] = cross ? a : b;
        sum_a += cross ? pu : pt;
        sum_b += cross ? pt : pu;
        ++count;
    }
    if (count < 2) return;
    polygon_mesh_elements edit(this);
    const vector mean_a = sum_a / static_cast<float>(count);
    const vector mean_b = sum_b / static_cast<float>(count);
    for (int i = 0; i < vertex_count(); ++i) {
        if (map[i] == a) vertices_[i].pos = mean_a;
        else if (map[i] == b) vertices_[i].pos = mean_b;
    }
    // A crossed edge sharing an end with the first edge can map A onto B (or back):
    // apply_vertex_map follows such chains and keeps a vertex whose chain is a cycle.
    apply_vertex_map(map);
}

} // namespace pelarn
