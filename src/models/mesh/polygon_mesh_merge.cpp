// The three vertex welds of a polygon mesh: near vertices, all selected vertices,
// and the ends of the selected edges. Each fills a vertex map, moves the welded
// vertices to their group's mean inside one edit and leaves the renumbering to
// apply_vertex_map.
//
// Near vertices: vertices at one place (a class) with nothing near at another place
// weld whole onto their first vertex; they are found on sorted cells, with the near
// pairs between places. The vertices of the other classes are grouped on a grid of
// cells a few weld distances wide, hashed by cell: each vertex looks in its own cell
// and in the neighbouring cells its search ball reaches, which for most vertices is
// its own cell alone. The groups are those the vertex kd-tree gives (the same
// distance test, the same greedy order); a group's mean, though, is a sum in the
// order the search finds its members, which only the kd-tree's order reproduces bit
// for bit when a group holds three or more vertices at different places. Such a
// group sends the whole weld to the kd-tree. Welding coincident corners (what
// imports do) never needs it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include <wx/translation.h>

#include "models/mesh/kd_tree.h"
#include "models/mesh/near_vertex_weld.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "util/neighbour_cell_sweep.h"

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
// Below this many vertices a comparison sort puts the cells in order for less than
// the radix sort's buckets cost.
constexpr std::size_t sorted_cells_by_comparison = 1024;

// The probes of the hashed cells so far (near_vertex_grid_probes).
std::atomic<std::size_t> grid_probes{0};

// The slot of a cell among 2^bits: the top bits of the key's product, which every
// bit of the key reaches. Lower bits of the product never see the key's high bits,
// where its first axis lies: the cells of a row along that axis would all share a
// slot, and each lookup would walk past the whole row.
std::size_t grid_slot(std::uint64_t key, int bits)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// The greedy search over the vertices `subset` lists (ascending): each unclaimed one
// (selected, with `select_only`) claims every unclaimed vertex of the list strictly
// within the threshold. Hashed cells of a few distances; a vertex looks in its own
// cell and the neighbours its search ball reaches. False when a group's mean would
// depend on the search order (three or more members at different places).
bool group_listed_on_grid(const std::vector<vertex>& vertices, const std::vector<int>& subset, float radius2,
                          double reach, const double (&box_low)[3], bool select_only, vertex_map& map,
                          std::vector<vector>& sum, std::vector<int>& members)
{
    const std::size_t n = subset.size();
    const double cell = reach * grid_cell_distances;
    // One step below the box, so every vertex's neighbour cells have numbers >= 0.
    const double low[3] = {box_low[0] - cell, box_low[1] - cell, box_low[2] - cell};
    std::vector<std::uint64_t> keys(n);
    for (std::size_t s = 0; s < n; ++s) {
        const vector& p = vertices[static_cast<std::size_t>(subset[s])].pos;
        const double c[3] = {p.x, p.y, p.z};
        std::uint64_t key = 0;
        for (int a = 0; a < 3; ++a) {
            const double q = std::floor((c[a] - low[a]) / cell);
            if (!(q < grid_cells_per_axis - 1.0)) return false;
            key = (key << 21) | static_cast<std::uint64_t>(q);
        }
        keys[s] = key;
    }
    // Cells by key, numbered in order of first vertex; then each cell's vertices in
    // index order, one range per cell.
    int slot_bits = 6;
    while ((std::size_t{1} << slot_bits) < 2 * n) ++slot_bits;
    const std::size_t capacity = std::size_t{1} << slot_bits;
    const std::size_t mask = capacity - 1;
    std::vector<std::uint64_t> slot_keys(capacity, grid_free_slot);
    std::vector<int> slot_cells(capacity, -1);
    std::vector<int> cell_of(n);
    int cells = 0;
    std::size_t probes = 0;
    for (std::size_t s = 0; s < n; ++s) {
        std::size_t slot = grid_slot(keys[s], slot_bits);
        for (; slot_keys[slot] != grid_free_slot && slot_keys[slot] != keys[s]; slot = (slot + 1) & mask) ++probes;
        if (slot_keys[slot] == grid_free_slot) {
            slot_keys[slot] = keys[s];
            slot_cells[slot] = cells++;
        }
        cell_of[s] = slot_cells[slot];
    }
    std::vector<int> first(static_cast<std::size_t>(cells) + 1, 0);
    for (std::size_t s = 0; s < n; ++s) ++first[static_cast<std::size_t>(cell_of[s]) + 1];
    for (int c = 0; c < cells; ++c) first[static_cast<std::size_t>(c) + 1] += first[static_cast<std::size_t>(c)];
    std::vector<int> members_of(n);
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (std::size_t s = 0; s < n; ++s) members_of[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of[s])]++)] = subset[s];
    }
    const auto find_cell = [&](std::uint64_t key) {
        for (std::size_t slot = grid_slot(key, slot_bits);; slot = (slot + 1) & mask) {
            ++probes;
            if (slot_keys[slot] == key) return slot_cells[slot];
            if (slot_keys[slot] == grid_free_slot) return -1;
        }
    };
    std::vector<int> mixed;
    for (std::size_t s = 0; s < n; ++s) {
        const auto i = static_cast<std::size_t>(subset[s]);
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
        const std::uint64_t own = keys[s];
        bool is_mixed = false;
        for (int dx = from[0]; dx <= to[0]; ++dx) {
            for (int dy = from[1]; dy <= to[1]; ++dy) {
                for (int dz = from[2]; dz <= to[2]; ++dz) {
                    const std::uint64_t offset = (static_cast<std::uint64_t>(static_cast<std::int64_t>(dx)) << 42) +
                                                 (static_cast<std::uint64_t>(static_cast<std::int64_t>(dy)) << 21) +
                                                 static_cast<std::uint64_t>(static_cast<std::int64_t>(dz));
                    const int found = dx == 0 && dy == 0 && dz == 0 ? cell_of[s] : find_cell(own + offset);
                    if (found < 0) continue;
                    for (int m = first[static_cast<std::size_t>(found)]; m < first[static_cast<std::size_t>(found) + 1]; ++m) {
                        const auto k = static_cast<std::size_t>(members_of[static_cast<std::size_t>(m)]);
                        if (map[k] != -1) continue;
                        const vector& position = vertices[k].pos;
                        if (!((position - point).length2() < radius2)) continue;
                        map[k] = static_cast<int>(i);
                        sum[i] += position;
                        ++members[i];
                        if (position.x != point.x || position.y != point.y || position.z != point.z) is_mixed = true;
                    }
                }
            }
        }
        if (is_mixed) mixed.push_back(static_cast<int>(i));
    }
    grid_probes += probes;
    for (const int i : mixed) {
        if (members[static_cast<std::size_t>(i)] > 2) return false;
    }
    return true;
}

// Takes back what group_classes_on_sorted_cells set for classes of one.
void undo_classes_of_one(const std::vector<vertex>& vertices, bool select_only, vertex_map& map,
                         std::vector<vector>& sum, std::vector<int>& members)
{
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (select_only && !vertices[i].select) continue;
        map[i] = -1;
        sum[i] = vector();
        members[i] = 0;
    }
}

// Vertices at one place (equal coordinates) form a class. A class none of whose
// vertices has a near vertex at another place is welded whole, onto its first
// vertex (its first selected one with `select_only`), whatever the order of the
// search: its first vertex finds no earlier group to join, and nothing outside the
// class is near any of its vertices. Only the vertices of the other classes need the
// greedy search. Welding coincident corners (what imports do) leaves none of those.
//
// The classes and the near pairs between places are found on cells one search reach
// wide, numbered by their place in the vertices' box: a radix sort of the cell
// numbers puts each cell's vertices side by side in index order and the cells in
// order, so one sweep meets every cell and, through a cursor for each row of the 13
// neighbours ahead of it, the neighbours' places, in memory order, where hashed
// cells cost a cache miss for each vertex and neighbour.
//
// Fills `rest` with the vertices that need the search (ascending) and welds the
// others. False, with nothing filled, when the box holds too many cells for the
// numbering or a cell holds many places (a dense cloud, where the search's claims
// are cheaper than pairs): then every vertex goes to the search.
bool group_classes_on_sorted_cells(const std::vector<vertex>& vertices, float radius2, double reach,
                                   const double (&low)[3], const double (&high)[3], bool select_only, vertex_map& map,
                                   std::vector<vector>& sum, std::vector<int>& members, std::vector<int>& rest)
{
    // The three cell numbers share one key, below its top bit, so that a neighbour's
    // key never passes the key's range: a long box (a strip of quads, one cell number
    // per weld distance along it) takes the bits the flat axes leave it.
    constexpr int most_key_bits = 63;
    constexpr std::size_t most_places_per_cell = 32;
    const std::size_t n = vertices.size();
    const double inverse = 1.0 / reach;
    // Each axis numbers its cells from 1, with a free number on either side, so that
    // a neighbour's number is the cell's number plus a fixed step.
    int bits[3];
    for (int a = 0; a < 3; ++a) {
        const double cells = std::floor((high[a] - low[a]) * inverse) + 3.0;
        if (!(cells < static_cast<double>(std::uint64_t{1} << most_key_bits))) return false;
        bits[a] = 1;
        while ((std::uint64_t{1} << bits[a]) < static_cast<std::uint64_t>(cells)) ++bits[a];
    }
    const int shift[3] = {bits[1] + bits[2], bits[2], 0};
    const int key_bits = bits[0] + bits[1] + bits[2];
    if (key_bits > most_key_bits) return false;

    // Each entry carries its vertex's position: the sweeps then read memory in order.
    struct entry {
        std::uint64_t cell;
        vector pos;
        std::uint32_t index;
    };
    std::vector<entry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vector& p = vertices[i].pos;
        const double c[3] = {p.x, p.y, p.z};
        std::uint64_t key = 0;
        for (int a = 0; a < 3; ++a)
            key |= (static_cast<std::uint64_t>(std::floor((c[a] - low[a]) * inverse)) + 1) << shift[a];
        entries[i] = {key, p, static_cast<std::uint32_t>(i)};
        // As a class of one, until the sweeps below find otherwise: most vertices are.
        if (!select_only || vertices[i].select) {
            map[i] = static_cast<int>(i);
            sum[i] += p;
            members[i] = 1;
        }
    }
    int index_bits = 1;
    while ((std::size_t{1} << index_bits) < n) ++index_bits;
    if (n < sorted_cells_by_comparison && key_bits + index_bits <= 64) {
        // Cell, then index: the order the radix sort leaves, without clearing and
        // summing its thousands of buckets for a few hundred vertices (a small mesh,
        // as imports of many objects make). Both in one number, so that the sort
        // moves eight bytes an entry and compares once.
        std::vector<std::uint64_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = (entries[i].cell << index_bits) | i;
        std::sort(order.begin(), order.end());
        std::vector<entry> sorted(n);
        const std::uint64_t index_mask = (std::uint64_t{1} << index_bits) - 1;
        for (std::size_t i = 0; i < n; ++i) sorted[i] = entries[static_cast<std::size_t>(order[i] & index_mask)];
        entries.swap(sorted);
    } else if (n < sorted_cells_by_comparison) {
        std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
            return a.cell != b.cell ? a.cell < b.cell : a.index < b.index;
        });
    } else {
        // Least significant digit first, stable: within a cell the vertices stay in
        // index order. Digits of up to 12 bits, as few passes as that allows.
        const int passes = std::max(1, (key_bits + 11) / 12);
        const int digit_bits = (key_bits + passes - 1) / passes;
        const std::size_t buckets = std::size_t{1} << digit_bits;
        std::vector<entry> buffer(n);
        std::vector<std::size_t> start(buckets);
        for (int done = 0; done < key_bits; done += digit_bits) {
            std::fill(start.begin(), start.end(), 0);
            for (const entry& e : entries) ++start[(e.cell >> done) & (buckets - 1)];
            std::size_t total = 0;
            for (std::size_t& s : start) {
                const std::size_t count = s;
                s = total;
                total += count;
            }
            for (const entry& e : entries) buffer[start[(e.cell >> done) & (buckets - 1)]++] = e;
            entries.swap(buffer);
        }
    }

    // The places, cell by cell in sorted order; per entry the place it stands on.
    struct place {
        std::uint64_t cell;
        vector pos;
        // Its first vertex, then the vertex its class welds onto (-1 for none).
        int target;
        int count;
        bool near_other;
    };
    std::vector<place> places;
    places.reserve(n);
    std::vector<std::uint32_t> place_of(n);
    for (std::size_t first = 0; first < n;) {
        const std::uint64_t cell = entries[first].cell;
        const std::size_t cell_places = places.size();
        std::size_t end = first;
        for (; end < n && entries[end].cell == cell; ++end) {
            const vector& p = entries[end].pos;
            std::size_t at = cell_places;
            while (at < places.size() && !(places[at].pos.x == p.x && places[at].pos.y == p.y && places[at].pos.z == p.z))
                ++at;
            if (at == places.size()) {
                if (at - cell_places == most_places_per_cell) {
                    undo_classes_of_one(vertices, select_only, map, sum, members);
                    return false;
                }
                places.push_back({cell, p, static_cast<int>(entries[end].index), 0, false});
            }
            ++places[at].count;
            place_of[end] = static_cast<std::uint32_t>(at);
        }
        first = end;
    }

    // Near pairs of places: within a cell, and with its neighbouring cells.
    const std::size_t place_count = places.size();
    const auto near = [&](place& a, place& b) {
        if ((b.pos - a.pos).length2() < radius2) {
            a.near_other = true;
            b.near_other = true;
        }
    };
    sweep_neighbouring_cells(place_count, shift, [&](std::size_t i) { return places[i].cell; },
                             [&](std::size_t i, std::size_t j) {
                                 near(places[i], places[j]);
                                 return false;
                             });

    // Each class of several onto its target, and the vertices that need the search
    // taken out again. A class's entries stand in index order, so its first selected
    // vertex is its first selected entry.
    if (select_only) {
        for (place& p : places) {
            if (p.count > 1) p.target = -1;
        }
        for (std::size_t s = 0; s < n; ++s) {
            place& p = places[place_of[s]];
            if (p.count > 1 && p.target < 0 && !p.near_other && vertices[entries[s].index].select)
                p.target = static_cast<int>(entries[s].index);
        }
    }
    std::vector<unsigned char> searched;
    bool any_searched = false;
    for (std::size_t s = 0; s < n; ++s) {
        const place& p = places[place_of[s]];
        if (p.count == 1 && !p.near_other) continue;
        const std::uint32_t v = entries[s].index;
        if (static_cast<int>(v) == p.target && !p.near_other) continue;
        map[v] = -1;
        sum[v] = vector();
        members[v] = 0;
        if (p.near_other) {
            if (!any_searched) searched.assign(n, 0);
            searched[v] = 1;
            any_searched = true;
        } else if (p.target >= 0) {
            // Every vertex of the class has the place's coordinates (a zero's sign
            // aside, which a sum from +0 drops): its sum is the same in any order.
            map[v] = p.target;
            sum[static_cast<std::size_t>(p.target)] += p.pos;
            ++members[static_cast<std::size_t>(p.target)];
        }
    }
    rest.clear();
    if (any_searched) {
        for (std::size_t i = 0; i < n; ++i)
            if (searched[i]) rest.push_back(static_cast<int>(i));
    }
    return true;
}

// The groups of the greedy near-vertex search, found on grids. False when the grid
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
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < n; ++i) {
        const vector& p = vertices[i].pos;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            low[a] = i == 0 ? c[a] : std::min(low[a], c[a]);
            high[a] = i == 0 ? c[a] : std::max(high[a], c[a]);
        }
    }
    std::vector<int> rest;
    if (!group_classes_on_sorted_cells(vertices, radius2, reach, low, high, select_only, map, sum, members, rest)) {
        rest.resize(n);
        for (std::size_t i = 0; i < n; ++i) rest[i] = static_cast<int>(i);
    }
    return rest.empty() || group_listed_on_grid(vertices, rest, radius2, reach, low, select_only, map, sum, members);
}

} // namespace merge_detail

std::size_t near_vertex_grid_probes() { return merge_detail::grid_probes.load(); }

void polygon_mesh::merge_near(float threshold, bool select_only) { merge_near_vertices(threshold, select_only); }

void find_near_vertex_groups(const std::vector<vertex>& vertices, float threshold, bool select_only,
                             std::vector<int>& map, std::vector<vector>& sum, std::vector<int>& members)
{
    const int n = static_cast<int>(vertices.size());
    map.assign(static_cast<std::size_t>(n), -1);
    sum.assign(static_cast<std::size_t>(n), vector());
    members.assign(static_cast<std::size_t>(n), 0);
    if (merge_detail::group_on_grid(vertices, threshold, select_only, map, sum, members)) return;
    map.assign(static_cast<std::size_t>(n), -1);
    sum.assign(static_cast<std::size_t>(n), vector());
    members.assign(static_cast<std::size_t>(n), 0);
    // The tree points into the vertices: it is dropped before anything changes.
    const vertex_kd_tree tree(vertices, &vertex_position);
    std::vector<const vertex*> found;
    for (int i = 0; i < n; ++i) {
        if (map[i] != -1 || (select_only && !vertices[i].select)) continue;
        found.clear();
        tree.find_near(vertices[i].pos, threshold, found);
        for (const vertex* v : found) {
            const int k = static_cast<int>(v - vertices.data());
            if (map[k] != -1) continue;
            map[k] = i;
            sum[i] += v->pos;
            ++members[i];
        }
    }
}

void move_to_group_means(std::vector<vertex>& vertices, const std::vector<int>& map, std::vector<vector>& sum,
                         const std::vector<int>& members)
{
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (members[i] > 0) sum[i] = sum[i] / static_cast<float>(members[i]);
    }
    // A vertex at its group's mean keeps its position as it is: a sum starts at +0,
    // and would turn a -0 of a file or a script into +0.
    for (std::size_t i = 0; i < n; ++i) {
        if (map[i] < 0) continue;
        const vector& mean = sum[static_cast<std::size_t>(map[i])];
        if (!(vertices[i].pos == mean)) vertices[i].pos = mean;
    }
}

void polygon_mesh::merge_near_vertices(float threshold, bool select_only)
{
    merge_near_groups(threshold, select_only, false);
}

bool polygon_mesh::merge_near_vertices_if_any(float threshold, bool select_only)
{
    return merge_near_groups(threshold, select_only, true);
}

bool polygon_mesh::merge_near_groups(float threshold, bool select_only, bool only_if_joining)
{
    if (vertices_.empty() || refuse_when_bound(merge_detail::bound_merge_message)) return false;
    vertex_map map;
    std::vector<vector> sum;
    std::vector<int> members;
    find_near_vertex_groups(vertices_, threshold, select_only, map, sum, members);
    if (only_if_joining && !welds_any(map)) return false;
    polygon_mesh_elements edit(this);
    move_to_group_means(vertices_, map, sum, members);
    apply_vertex_map(map);
    return true;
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
