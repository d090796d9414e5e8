// What a mesh's views learn of the edits that only moved vertices: for each such edit
// (or undo or redo of one), the drawing revisions before and after it, the vertices
// it moved and the faces whose drawing records changed with them. A view that drew the
// mesh at one revision brings what it keeps up to date from these, where every other
// change makes it start again.
//
// The rule it keeps: a face's records (its corners' positions, its normal and its
// corners' normals) are made from the positions of the vertices of the faces around
// each of its corners, so the faces that change are those with a corner on a face
// that has a moved corner, not only the faces at the moved vertices.
//
// The choice that is not obvious: the faces are found when the move is noted, in two
// walks over the faces, since the edit walks over the whole mesh anyway (its undo
// record and the normals), while a view's frame should not.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

class mesh_position_changes {
public:
    // Beyond this many faces changed since a view's last drawing, it makes every record
    // again rather than follow the changes (on a small mesh either is quick).
    static std::size_t most_faces(std::size_t face_count) { return std::max<std::size_t>(face_count / 8, 1024); }

    // Notes a move from revision `from` to `to` of the vertices `moved` (ascending);
    // the faces are found among `faces`.
    void add(std::uint64_t from, std::uint64_t to, std::vector<int> moved, const std::vector<face>& faces,
             std::size_t vertex_count);
    // Forgets every move: nothing before now links to now through moves alone.
    void clear()
    {
        changes_.clear();
        ++version_;
    }
    // Counts the calls of add and clear.
    std::uint64_t version() const { return version_; }
    // The vertices moved and the faces changed (each ascending, without repeats)
    // between revision `since` and `now`, when moves alone link them; false otherwise.
    bool between(std::uint64_t since, std::uint64_t now, std::vector<int>& vertices, std::vector<int>& faces) const;

    // The faces whose records a move of `moved` changes, ascending.
    static void faces_changed_by(const std::vector<face>& faces, std::size_t vertex_count,
                                 const std::vector<int>& moved, std::vector<int>& out);

private:
    struct change {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::vector<int> vertices;
        std::vector<int> faces;
    };
    // In the order they happened; a few only, since views draw after every edit.
    static constexpr std::size_t kept_changes = 16;
    std::vector<change> changes_;
    std::size_t face_limit_ = 0;
    std::uint64_t version_ = 0;
};

} // namespace pelarn
