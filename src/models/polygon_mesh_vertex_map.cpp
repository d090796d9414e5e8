// The shared renumbering step of the vertex merges: removes merged vertices,
// renumbers faces and free edges, drops what became degenerate or duplicate and
// rebuilds the edges.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "models/mesh/duplicate_face_check.h"
#include "models/mesh/near_vertex_weld.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "util/error.h"

namespace pelarn {

namespace {

constexpr int stays = -1;

// The vertex each vertex ends up in. A chain of merges (a target that itself merges)
// is followed to its end; a vertex whose chain never reaches a staying vertex (a
// cycle, or a target outside the array) stays, so no index can dangle.
std::vector<int> final_targets(const vertex_map& map)
{
    const int n = static_cast<int>(map.size());
    auto is_staying = [&](int i) { return map[i] == stays || map[i] == i; };
    std::vector<int> target(n);
    for (int i = 0; i < n; ++i) {
        int t = i;
        int steps = 0;
        while (!is_staying(t) && steps <= n) {
            const int next = map[t];
            if (next < 0 || next >= n) break;
            t = next;
            ++steps;
        }
        target[i] = is_staying(t) ? t : i;
    }
    return target;
}

struct face_signature {
    int face_index;
    std::array<int, 4> corners;
};

// Of the faces on one vertex set, the first in face order stays. False, with nothing
// changed, when no two faces share a vertex set. `before_change` runs first when
// something changes.
template <class BeforeChange>
bool keep_first_face_of_each_set(std::vector<face>& faces, const BeforeChange& before_change)
{
    std::vector<face_signature> signatures;
    signatures.reserve(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const face& f = faces[i];
        face_signature s{static_cast<int>(i), {{-1, -1, -1, -1}}};
        for (int k = 0; k < f.angle_count; ++k) s.corners[k] = f.vertex_indices[k];
        std::sort(s.corners.begin(), s.corners.end());
        signatures.push_back(s);
    }
    // Stable, so that of several equal faces the first in face order survives.
    std::stable_sort(signatures.begin(), signatures.end(),
                     [](const face_signature& a, const face_signature& b) { return a.corners < b.corners; });
    const auto end = std::unique(signatures.begin(), signatures.end(),
                                 [](const face_signature& a, const face_signature& b) { return a.corners == b.corners; });
    if (end == signatures.end()) return false;
    before_change();
    const std::vector<face> old_faces = faces;
    faces.clear();
    for (auto it = signatures.begin(); it != end; ++it) faces.push_back(old_faces[it->face_index]);
    return true;
}

} // namespace

void renumber_by_vertex_map(std::vector<vertex>& vertices, std::vector<face>& faces, const std::vector<int>& map,
                            std::vector<int>& new_index, std::vector<std::uint64_t>& hashes)
{
    const std::vector<int> target = final_targets(map);
    const int n = static_cast<int>(vertices.size());
    new_index.assign(static_cast<std::size_t>(n), -1);
    int survivors = 0;
    for (int i = 0; i < n; ++i) {
        if (target[i] != i) continue;
        vertices[survivors] = vertices[i];
        new_index[i] = survivors++;
    }
    for (int i = 0; i < n; ++i) {
        if (target[i] != i) new_index[i] = new_index[target[i]];
    }
    vertices.resize(survivors);

    // The repeated-face check's hashes are taken while each face is at hand: a
    // second pass over the large face records would cost more than the hashing.
    hashes.assign(faces.size(), 0);
    std::size_t kept_faces = 0;
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        // Each corner keeps its uv point: a corner that folds onto an earlier one
        // disappears together with its texture coordinate. The corners kept are
        // found first and the face is changed where it lands, so a face record is
        // copied only when an earlier face was dropped.
        const face& old = faces[fi];
        std::array<int, 4> indices{};
        std::array<int, 4> from{};
        int distinct = 0;
        for (int k = 0; k < old.angle_count; ++k) {
            const int v = new_index[old.vertex_indices[k]];
            bool seen = false;
            for (int m = 0; m < distinct; ++m) seen = seen || indices[m] == v;
            if (seen) continue;
            indices[distinct] = v;
            from[distinct] = k;
            ++distinct;
        }
        if (distinct < 3) continue;
        face& f = faces[kept_faces];
        if (kept_faces != fi) f = old;
        // from[m] >= m: each uv point is read before its place is written.
        for (int m = 0; m < distinct; ++m) {
            f.vertex_indices[m] = indices[m];
            f.set_uv_point(m, f.uv_point_at(from[m]));
        }
        f.angle_count = distinct;
        hashes[kept_faces++] = duplicate_face_hash(f);
    }
    faces.resize(kept_faces);
}

bool keep_first_face_of_each_vertex_set(std::vector<face>& faces)
{
    return keep_first_face_of_each_set(faces, [] {});
}

bool welds_any(const std::vector<int>& map)
{
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (map[i] >= 0 && static_cast<std::size_t>(map[i]) != i) return true;
    }
    return false;
}

namespace {

// The two welds of bare lists; with `only_if_joining`, nothing is done unless two
// vertices join. True when the lists were renumbered.
bool weld_near(std::vector<vertex>& vertices, std::vector<face>& faces, float threshold, bool only_if_joining)
{
    if (vertices.empty()) return false;
    std::vector<int> map;
    std::vector<vector> sum;
    std::vector<int> members;
    find_near_vertex_groups(vertices, threshold, false, map, sum, members);
    if (only_if_joining && !welds_any(map)) return false;
    move_to_group_means(vertices, map, sum, members);
    std::vector<int> new_index;
    std::vector<std::uint64_t> hashes;
    renumber_by_vertex_map(vertices, faces, map, new_index, hashes);
    if (has_repeated_hash(hashes.data(), faces.size())) keep_first_face_of_each_vertex_set(faces);
    return true;
}

} // namespace

void weld_near_vertices(std::vector<vertex>& vertices, std::vector<face>& faces, float threshold)
{
    weld_near(vertices, faces, threshold, false);
}

bool weld_near_vertices_if_any(std::vector<vertex>& vertices, std::vector<face>& faces, float threshold)
{
    return weld_near(vertices, faces, threshold, true);
}

void polygon_mesh::apply_vertex_map(const vertex_map& map)
{
    if (static_cast<int>(map.size()) != vertex_count())
        PELARN_THROW(std::invalid_argument, "vertex map does not match the vertices");
    polygon_mesh_elements edit(this);

    std::vector<edge> free_edges;
    detached_edges(free_edges);

    std::vector<int> new_index;
    std::vector<std::uint64_t> hashes;
    renumber_by_vertex_map(vertices_, faces_, map, new_index, hashes);

    // A free edge welded onto another free edge or onto an edge of a face would be a
    // second edge between the same two vertices: only the first is kept.
    // Most meshes have no free edge, and then no pair need be gathered.
    std::vector<edge> kept_edges;
    if (!free_edges.empty()) {
        const auto pair_key = [](int a, int b) {
            return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(a, b))) << 32) |
                   static_cast<std::uint32_t>(std::max(a, b));
        };
        std::unordered_set<std::uint64_t> taken;
        taken.reserve(faces_.size() * 2);
        for (const face& f : faces_) {
            for (int k = 0; k < f.angle_count; ++k)
                taken.insert(pair_key(f.vertex_indices[k], f.vertex_indices[(k + 1) % f.angle_count]));
        }
        for (edge e : free_edges) {
            e.vertex_indices = {{new_index[e.vertex_indices[0]], new_index[e.vertex_indices[1]]}};
            const int a = e.vertex_indices[0];
            const int b = e.vertex_indices[1];
            if (a != b && taken.insert(pair_key(a, b)).second) kept_edges.push_back(e);
        }
    }

    if (has_repeated_hash(hashes.data(), faces_.size())) keep_first_face_of_each_vertex_set(faces_);
    build_edges(kept_edges);
}

void polygon_mesh::remove_duplicate_faces()
{
    // The sort finds the repeats exactly, but most meshes have none: a hash of each
    // face's corner set rules that out at a fraction of the cost.
    if (!has_duplicate_faces(faces_)) return;
    std::unique_ptr<polygon_mesh_elements> edit;
    keep_first_face_of_each_set(faces_, [&] { edit = std::make_unique<polygon_mesh_elements>(this); });
}

} // namespace pelarn
