// How the move tools drag a polygon mesh's vertices: one edit from begin_move to
// end_move, every step placing each moving vertex where the mover puts its position
// at begin_move, so steps never accumulate and the drag is one undo record.
#include <algorithm>

#include "models/mover.h"
#include "models/polygon_mesh.h"

namespace pelarn {

void polygon_mesh::begin_move()
{
    begin_edit();
    move_records_.clear();
    move_records_.reserve(vertices_.size());
    for (const vertex& v : vertices_) move_records_.push_back(move_record{v.pos, v.select});
    // The ends of a selected edge and the corners of a selected face move with it.
    for (const edge& e : edges_) {
        if (!e.select) continue;
        move_records_[e.vertex_indices[0]].moving = true;
        move_records_[e.vertex_indices[1]].moving = true;
    }
    for (const face& f : faces_) {
        if (!f.select) continue;
        for (int k = 0; k < f.angle_count; ++k) move_records_[f.vertex_indices[k]].moving = true;
    }
}

void polygon_mesh::move_elements(mover& m, bool selected_only)
{
    // Only the vertices that begin_move saw have a record; the mesh must not be
    // restructured during a move.
    const std::size_t n = std::min(vertices_.size(), move_records_.size());
    for (std::size_t i = 0; i < n; ++i) {
        vertex& v = vertices_[i];
        if (v.fix || v.visibility == visibility::hidden) continue;
        if (move_records_[i].moving || !selected_only) v.pos = m.moved_position(move_records_[i].start);
    }
    update_positions();
    raise_property_changed("element_position");
}

void polygon_mesh::end_move()
{
    move_records_.clear();
    move_records_.shrink_to_fit();
    end_edit(true);
}

} // namespace pelarn
