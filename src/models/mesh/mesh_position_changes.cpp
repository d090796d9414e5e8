/*
 * Keeps a short chain of vertex moves, each linking one drawing revision to the next. `add` works
 * out the faces a move affects and appends a link; `between` walks the links from one revision to
 * another and merges their lists. A gap in the chain, or too many changed faces, makes `between`
 * return false.
 */
#include "models/mesh/mesh_position_changes.h"

#include <algorithm>
#include <iterator>

namespace pelarn {

void mesh_position_changes::faces_changed_by(const std::vector<face>& faces, std::size_t vertex_count,
                                             const std::vector<int>& moved, std::vector<int>& out)
{
    out.clear();
    if (moved.empty()) return;
    // 1: moved; 2: on a face with a moved corner (whose normal changes), so the normals
    // of every corner there change too.
    std::vector<unsigned char> mark(vertex_count, 0);
    for (const int v : moved) mark[static_cast<std::size_t>(v)] = 1;
    const auto corners = [](const face& f) { return f.angle_count < 4 ? f.angle_count : 4; };
    // Only bit 1 counts as touching, so marks set during this walk do not spread further. With
    // faces (0,1,2), (1,2,3), (3,4,5) and vertex 0 moved, the first face marks 0, 1 and 2; the
    // second walk then lists the first two faces, not the third.
    for (const face& f : faces) {
        const int n = corners(f);
        bool touches = false;
        for (int k = 0; k < n; ++k) touches = touches || (mark[static_cast<std::size_t>(f.vertex_indices[k])] & 1);
        if (!touches) continue;
        for (int k = 0; k < n; ++k) mark[static_cast<std::size_t>(f.vertex_indices[k])] |= 2;
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const face& f = faces[i];
        const int n = corners(f);
        for (int k = 0; k < n; ++k)
            if (mark[static_cast<std::size_t>(f.vertex_indices[k])]) {
                out.push_back(static_cast<int>(i));
                break;
            }
    }
}

void mesh_position_changes::add(std::uint64_t from, std::uint64_t to, std::vector<int> moved,
                                const std::vector<face>& faces, std::size_t vertex_count)
{
    ++version_;
    change c;
    c.from = from;
    c.to = to;
    // Must come before `moved` is moved from on the next line.
    faces_changed_by(faces, vertex_count, moved, c.faces);
    c.vertices = std::move(moved);
    face_limit_ = most_faces(faces.size());
    // A move of much of the mesh is followed by a view no faster than made again.
    if (c.faces.size() > face_limit_) {
        // Without this move no chain can pass from the older revisions to later ones, so the older
        // links go too.
        changes_.clear();
        return;
    }
    if (changes_.size() >= kept_changes) changes_.erase(changes_.begin());
    changes_.push_back(std::move(c));
}

bool mesh_position_changes::between(std::uint64_t since, std::uint64_t now, std::vector<int>& vertices,
                                    std::vector<int>& faces) const
{
    vertices.clear();
    faces.clear();
    if (since == now) return true;
    auto it = std::find_if(changes_.begin(), changes_.end(), [since](const change& c) { return c.from == since; });
    std::vector<int> merged;
    for (std::uint64_t at = since; at != now; ++it) {
        // Each link must start where the last one ended. On false the output lists may hold a
        // partial merge.
        if (it == changes_.end() || it->from != at) return false;
        merged.clear();
        // The union needs both lists ascending; a vertex moved by two edits comes out once.
        std::set_union(vertices.begin(), vertices.end(), it->vertices.begin(), it->vertices.end(),
                       std::back_inserter(merged));
        vertices.swap(merged);
        merged.clear();
        std::set_union(faces.begin(), faces.end(), it->faces.begin(), it->faces.end(), std::back_inserter(merged));
        faces.swap(merged);
        if (faces.size() > face_limit_) return false;
        at = it->to;
    }
    return true;
}

} // namespace pelarn
