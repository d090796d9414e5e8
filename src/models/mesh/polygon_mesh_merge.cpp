// The three vertex welds of a polygon mesh: near vertices (found with the vertex
// kd-tree), all selected vertices, and the ends of the selected edges. Each fills a
// vertex map, moves the welded vertices to their group's mean inside one edit and
// leaves the renumbering to apply_vertex_map.
#include <cmath>

#include <wx/translation.h>

#include "models/mesh/kd_tree.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn {

namespace merge_detail {

constexpr const char* bound_merge_message =
    wxTRANSLATE("To merge vertices you need to unbind the skin from the skeleton");

} // namespace merge_detail

void polygon_mesh::merge_near(float threshold, bool select_only) { merge_near_vertices(threshold, select_only); }

void polygon_mesh::merge_near_vertices(float threshold, bool select_only)
{
    if (vertices_.empty() || refuse_when_bound(merge_detail::bound_merge_message)) return;
    const int n = vertex_count();
    vertex_map map(n, -1);
    std::vector<vector> sum(n);
    std::vector<int> members(n, 0);
    {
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
