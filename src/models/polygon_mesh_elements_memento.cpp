/*
 * Records one mesh edit as the values that differ between two states, and switches the mesh
 * between them. The constructor copies the three arrays, set_diff compares the copies with the
 * edited arrays and drops what is equal, and swap then trades the kept records with the mesh, so
 * undo and redo run the same code. Each trade leaves the other state's values and counts in the
 * records, ready for the next one. A smaller record at the end does the same for face materials
 * alone. Both work through a raw mesh pointer, so the mesh must still exist when they are used.
 */
#include "models/polygon_mesh_elements_memento.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "models/polygon_mesh.h"
#include "util/error.h"

namespace pelarn {

namespace {

using vertex_record = polygon_mesh_elements_memento::vertex_record;
using edge_record = polygon_mesh_elements_memento::edge_record;
using face_record = polygon_mesh_elements_memento::face_record;

vertex_record record_of(int index, const vertex& v) { return {index, v.pos, v.orgpos, v.fix, v.visibility}; }

edge_record record_of(int index, const edge& e) { return {index, e.vertex_indices}; }

// Copies all four slots whatever angle_count is, so the unused slot of a triangle is kept too.
face_record record_of(int index, const face& f)
{
    face_record r{index, f.angle_count, f.vertex_indices, f.edge_indices, {}, f.material};
    for (int k = 0; k < 4; ++k) r.uvs[k] = f.uv_list[k];
    return r;
}

// Used when an undo or redo brings back an element the mesh no longer has. The records hold no
// selection flag, so select stays as the constructor sets it.
vertex element_of(const vertex_record& r)
{
    vertex v(r.pos);
    v.orgpos = r.orgpos;
    v.fix = r.fix;
    v.visibility = r.visibility;
    return v;
}

edge element_of(const edge_record& r) { return edge(r.vertex_indices[0], r.vertex_indices[1]); }

face element_of(const face_record& r)
{
    // All four slots, so that a face comes back exactly as it was saved.
    face f(4, r.vertex_indices.data(), r.edge_indices.data(), r.uvs.data(), r.material, false);
    // The constructor was given 4 so that it takes every slot; a triangle gets its own count of 3
    // back here.
    f.angle_count = r.angle_count;
    return f;
}

bool differs(const vertex_record& r, const vertex& v)
{
    return r.pos != v.pos || r.orgpos != v.orgpos || r.visibility != v.visibility || r.fix != v.fix;
}

bool differs(const edge_record& r, const edge& e) { return r.vertex_indices != e.vertex_indices; }

bool differs(const face_record& r, const face& f)
{
    if (r.angle_count != f.angle_count || r.material != f.material) return true;
    // The counts are equal by now, so one bound serves both sides. Slots past it are ignored: a
    // triangle whose fourth slot alone changed does not count as different.
    for (int k = 0; k < r.angle_count; ++k) {
        if (r.vertex_indices[k] != f.vertex_indices[k] || r.edge_indices[k] != f.edge_indices[k]) return true;
        // Exact comparison: any change of a coordinate is a change to undo.
        if (r.uvs[k].u != f.uv_list[k].u || r.uvs[k].v != f.uv_list[k].v) return true;
    }
    return false;
}

// Trades values in place and leaves select alone, so exchanging an element does not touch its
// selection flag.
void exchange(vertex_record& r, vertex& v)
{
    std::swap(r.pos, v.pos);
    std::swap(r.orgpos, v.orgpos);
    std::swap(r.fix, v.fix);
    std::swap(r.visibility, v.visibility);
}

void exchange(edge_record& r, edge& e) { std::swap(r.vertex_indices, e.vertex_indices); }

void exchange(face_record& r, face& f)
{
    const int count = r.angle_count;
    r.angle_count = f.angle_count;
    f.angle_count = count;
    std::swap(r.vertex_indices, f.vertex_indices);
    std::swap(r.edge_indices, f.edge_indices);
    for (int k = 0; k < 4; ++k) std::swap(r.uvs[k], f.uv_list[k]);
    std::swap(r.material, f.material);
}

template <class Element, class Record>
std::vector<Record> snapshot(const std::vector<Element>& elements)
{
    std::vector<Record> records;
    records.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) records.push_back(record_of(static_cast<int>(i), elements[i]));
    return records;
}

// Keeps, in index order, the old values of changed elements below the smaller count,
// then either the old values of removed elements or the new values of added ones.
template <class Element, class Record>
void diff(std::vector<Record>& records, int saved_count, const std::vector<Element>& elements)
{
    const int count = static_cast<int>(elements.size());
    std::vector<Record> kept;
    for (int i = 0; i < saved_count; ++i) {
        // The bound is tested first because elements[i] does not exist for a removed element. With
        // 5 saved and 3 left, records 3 and 4 are kept without a comparison.
        if (i >= count || differs(records[i], elements[i])) kept.push_back(std::move(records[i]));
    }
    for (int i = saved_count; i < count; ++i) kept.push_back(record_of(i, elements[i]));
    records = std::move(kept);
}

// Needs records in ascending index order. Say an edit grew an array from 4 to 6: undo has
// saved_count 4 and count 6, exchanges the changed records below 4, stops at record 4, erases
// elements 4 and 5 and sets saved_count to 6. Redo then finds count 4 and appends records 4 and 5,
// which still hold the added values.
template <class Element, class Record>
void exchange_all(std::vector<Record>& records, int& saved_count, std::vector<Element>& elements)
{
    // Taken before the loop, since appending makes the array grow while indices must still be
    // compared with the old size.
    const int count = static_cast<int>(elements.size());
    for (Record& r : records) {
        if (r.index >= saved_count) break;
        if (r.index < count)
            exchange(r, elements[r.index]);
        else
            elements.push_back(element_of(r));
    }
    // The erased values are not lost: the records from saved_count on already hold them.
    if (saved_count < count) elements.erase(elements.begin() + saved_count, elements.end());
    saved_count = count;
}

template <class Element>
void append_selection(std::vector<unsigned char>& flags, const std::vector<Element>& elements)
{
    for (const Element& e : elements) flags.push_back(e.select ? 1 : 0);
}

// True when the flags from `at` on are those of `elements`; `at` moves past them.
template <class Element>
bool same_selection(const std::vector<unsigned char>& flags, std::size_t& at, const std::vector<Element>& elements)
{
    // The subtraction cannot wrap, because `at` advances only over flags that exist. Too few flags
    // left means elements were added.
    if (flags.size() - at < elements.size()) return false;
    for (const Element& e : elements)
        if (flags[at++] != (e.select ? 1 : 0)) return false;
    return true;
}

// Positions compared by their bits: a record made from other bits is another record.
bool same_bits(const vector& a, const vector& b) { return std::memcmp(&a, &b, sizeof(vector)) == 0; }

} // namespace

// The mesh must not be null, as the initializers read it. The saved counts must equal the record
// counts, because diff indexes the records up to them.
polygon_mesh_elements_memento::polygon_mesh_elements_memento(polygon_mesh* mesh)
    : mesh_(mesh), vertex_records_(snapshot<vertex, vertex_record>(mesh->vertices_)),
      edge_records_(snapshot<edge, edge_record>(mesh->edges_)),
      face_records_(snapshot<face, face_record>(mesh->faces_)), saved_vertex_count_(mesh->vertex_count()),
      saved_edge_count_(mesh->edge_count()), saved_face_count_(mesh->face_count())
{
    selection_.reserve(mesh->vertices_.size() + mesh->edges_.size() + mesh->faces_.size());
    append_selection(selection_, mesh->vertices_);
    append_selection(selection_, mesh->edges_);
    append_selection(selection_, mesh->faces_);
}

std::string polygon_mesh_elements_memento::description() const
{
    return "edit polygon_mesh id:" + std::to_string(mesh_->id());
}

bool polygon_mesh_elements_memento::set_diff()
{
    // A second pass would take the reduced records for a full snapshot, where position and index
    // agree.
    if (diffed_) PELARN_THROW(std::logic_error, "set_diff has been already called once!");
    diffed_ = true;
    diff(vertex_records_, saved_vertex_count_, mesh_->vertices_);
    diff(edge_records_, saved_edge_count_, mesh_->edges_);
    diff(face_records_, saved_face_count_, mesh_->faces_);
    std::size_t at = 0;
    // The three calls share `at`, so they must run in the order the constructor appended the
    // flags. The last test catches flags left over when elements were removed.
    selection_changed_ = !same_selection(selection_, at, mesh_->vertices_) ||
                         !same_selection(selection_, at, mesh_->edges_) ||
                         !same_selection(selection_, at, mesh_->faces_) || at != selection_.size();
    // Swapping with an empty vector also gives up the storage, which clear would keep.
    std::vector<unsigned char>().swap(selection_);
    // A change of selection alone gives false here and shows only in selection_changed_.
    return !vertex_records_.empty() || !edge_records_.empty() || !face_records_.empty();
}

bool polygon_mesh_elements_memento::only_positions_differ(std::vector<int>& moved, bool& back_states_differ) const
{
    moved.clear();
    back_states_differ = false;
    // Equal counts also ensure that every vertex index kept in a record is valid in the loop
    // below.
    if (!edge_records_.empty() || !face_records_.empty() || saved_vertex_count_ != mesh_->vertex_count() ||
        saved_edge_count_ != mesh_->edge_count() || saved_face_count_ != mesh_->face_count())
        return false;
    for (const vertex_record& r : vertex_records_) {
        const vertex& v = mesh_->vertices_[static_cast<std::size_t>(r.index)];
        if (r.fix != v.fix) return false;
        const bool state_differs = r.visibility != v.visibility;
        if (state_differs && (r.visibility == visibility::hidden || v.visibility == visibility::hidden)) return false;
        back_states_differ = back_states_differ || state_differs;
        // A vertex whose orgpos alone differs is accepted but not listed in moved.
        if (state_differs || !same_bits(r.pos, v.pos)) moved.push_back(r.index);
    }
    return true;
}

void polygon_mesh_elements_memento::swap()
{
    std::vector<int> moved;
    bool back_states_differ = false;
    // Asked before the exchange, since back_states_differ decides whether back_revision_ is raised
    // ahead of it.
    const bool moves_only = only_positions_differ(moved, back_states_differ);
    polygon_mesh::edit_close_scope close(*mesh_, mesh_->drawing_revision_);
    // Walks that read the back states see the ones the exchange brings back.
    if (back_states_differ) ++mesh_->back_revision_;
    exchange_all(vertex_records_, saved_vertex_count_, mesh_->vertices_);
    exchange_all(edge_records_, saved_edge_count_, mesh_->edges_);
    exchange_all(face_records_, saved_face_count_, mesh_->faces_);
    mesh_->update_after_edit(skip_orgpos_update_);
    if (moves_only) close.note_moves(std::move(moved));
}

face_material_memento::face_material_memento(polygon_mesh* mesh, std::vector<record> records)
    : mesh_(mesh), records_(std::move(records))
{
}

std::string face_material_memento::description() const
{
    return "edit polygon_mesh id:" + std::to_string(mesh_->id());
}

// Each face may appear in only one record: with two, a second swap in the same order would not
// bring the first state back. The indices are used unchecked, so the mesh must have the faces it
// had when the records were made.
void face_material_memento::swap()
{
    for (record& r : records_) std::swap(r.material, mesh_->faces_[static_cast<std::size_t>(r.face)].material);
    mesh_->update_after_material_change();
}

} // namespace pelarn
