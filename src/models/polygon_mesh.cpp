#include "models/polygon_mesh.h"

#include "core/value_rules.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "core/document.h"
#include "core/history.h"
#include "materials/displacement_material.h"
#include "materials/material.h"
#include "models/inner_mesh.h"
#include "models/mesh_edge_build.h"
#include "models/model_view_message.h"
#include "models/polygon_mesh_elements_memento.h"
#include "models/skeleton/skeleton.h"
#include "models/skin/skin_table_memento.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(polygon_mesh)

polygon_mesh* polygon_mesh::first_live_ = nullptr;
polygon_mesh* polygon_mesh::last_live_ = nullptr;
std::size_t polygon_mesh::removals_examined_ = 0;
std::size_t polygon_mesh::display_meshes_made_ = 0;

namespace {

// Guards the list of live meshes, for a mesh made or destroyed off the GUI thread.
std::mutex& live_meshes_mutex()
{
    static std::mutex guard;
    return guard;
}

} // namespace

polygon_mesh::polygon_mesh() : inner_mesh_(new pelarn::inner_mesh())
{
    connect_listeners();
}

polygon_mesh::polygon_mesh(const polygon_mesh& other)
    : model(other), vertices_(other.vertices_), edges_(other.edges_), faces_(other.faces_),
      inner_mesh_(new pelarn::inner_mesh()), subdiv_level_(other.subdiv_level_), mirror_pos_(other.mirror_pos_),
      mirror_dir_(other.mirror_dir_), mirror_interpolate_(other.mirror_interpolate_),
      thickness_(other.thickness_), crease_angle_(other.crease_angle_)
{
    connect_listeners();
    update_inner_mesh(inner_all);
}

// The members release an open edit's record and the display mesh; the disconnector
// cuts both listeners before anything else goes.
polygon_mesh::~polygon_mesh()
{
    connections_.disconnect_all();
    {
        const std::lock_guard<std::mutex> lock(live_meshes_mutex());
        (previous_live_ ? previous_live_->next_live_ : first_live_) = next_live_;
        (next_live_ ? next_live_->previous_live_ : last_live_) = previous_live_;
    }
    // The skeleton lets its skins go before it goes, so it is still there.
    if (bound_skeleton_) {
        try {
            bound_skeleton_->remove_bound_skin(this);
        } catch (...) {
            // Not in its list: nothing to take out.
        }
    }
}

model* polygon_mesh::clone() const
{
    return new polygon_mesh(*this);
}

void polygon_mesh::connect_listeners()
{
    connections_.add(connect_property_changed(this, &polygon_mesh::on_property_changed));
    static const bool document_listener_connected = [] {
        document::instance().data_list_changing.connect(&polygon_mesh::on_any_data_list_changing);
        return true;
    }();
    (void)document_listener_connected;
    const std::lock_guard<std::mutex> lock(live_meshes_mutex());
    previous_live_ = last_live_;
    (last_live_ ? last_live_->next_live_ : first_live_) = this;
    last_live_ = this;
}

void polygon_mesh::on_any_data_list_changing(const collection_changed_args<document_data*>& e)
{
    // Undo and redo bring back the recorded face edits and bindings instead.
    if (history::instance().is_undoing_or_redoing()) return;
    // Each removed item with the place of its first removal: a clear removes every
    // item at once, and each mesh looks up what concerns it instead of walking them.
    // Only a removed material can concern any mesh; the removal of a mesh or of a
    // skeleton concerns the bound meshes it names, so deleting a group of meshes
    // costs each removal its own meshes, not every mesh of the program.
    const auto& changes = e.changes();
    removal_places removed;
    std::vector<polygon_mesh*> concerned;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i].is_removal()) continue;
        document_data* item = changes[i].item;
        removed.place.emplace(item, i);
        if (dynamic_cast<const pelarn::material*>(item)) {
            removed.any_material = true;
        } else if (auto* mesh = dynamic_cast<polygon_mesh*>(item)) {
            if (mesh->bound_skeleton_) concerned.push_back(mesh);
        } else if (const auto* s = dynamic_cast<const pelarn::skeleton*>(item)) {
            for (skin_model* skin : s->bound_skins()) {
                if (auto* bound = dynamic_cast<polygon_mesh*>(skin)) concerned.push_back(bound);
            }
        }
    }
    if (removed.place.empty()) return;
    if (!removed.any_material) {
        std::unordered_set<const polygon_mesh*> told;
        for (polygon_mesh* m : concerned) {
            if (told.insert(m).second) m->on_data_list_changing(e, removed);
        }
        return;
    }
    polygon_mesh* m = nullptr;
    polygon_mesh* last = nullptr;
    {
        const std::lock_guard<std::mutex> lock(live_meshes_mutex());
        m = first_live_;
        last = last_live_;
    }
    // Meshes made while the removal is announced are not told of it.
    while (m) {
        m->on_data_list_changing(e, removed);
        if (m == last) break;
        const std::lock_guard<std::mutex> lock(live_meshes_mutex());
        m = m->next_live_;
    }
}

bool polygon_mesh::has_elements() const
{
    return !vertices_.empty();
}

uv_point polygon_mesh::uv_point_of_id(int id) const
{
    const int offset = id - uv_id(0, 0);
    return faces_[offset / 4].uv_point_at(offset % 4);
}

// --- properties ---

void polygon_mesh::set_subdiv_level(const int& level)
{
    set_property(this, subdiv_level_, level, "subdiv_level", &polygon_mesh::subdiv_level,
                 &polygon_mesh::set_subdiv_level, &value_rules::clamped<0, max_subdiv_level>);
}

void polygon_mesh::set_mirror_dir(const mesh_mirror_dir& dir)
{
    set_property(this, mirror_dir_, dir, "mirror_dir", &polygon_mesh::mirror_dir, &polygon_mesh::set_mirror_dir);
}

void polygon_mesh::set_mirror_pos(const float& pos)
{
    set_property(this, mirror_pos_, pos, "mirror_pos", &polygon_mesh::mirror_pos, &polygon_mesh::set_mirror_pos);
}

void polygon_mesh::set_mirror_interpolate(const bool& value)
{
    set_property(this, mirror_interpolate_, value, "mirror_interpolate", &polygon_mesh::mirror_interpolate,
                 &polygon_mesh::set_mirror_interpolate);
}

void polygon_mesh::set_thickness(const float& value)
{
    set_property(this, thickness_, value, "thickness", &polygon_mesh::thickness, &polygon_mesh::set_thickness);
}

void polygon_mesh::set_crease_angle(const float& degrees)
{
    set_property(this, crease_angle_, degrees, "crease_angle", &polygon_mesh::crease_angle,
                 &polygon_mesh::set_crease_angle);
}

void polygon_mesh::set_bound_skeleton(pelarn::skeleton* const& s)
{
    // The property's record and the skin table's record it brings are one step.
    history& h = history::instance();
    const bool group = is_in_document() && !h.is_undoing_or_redoing() && s != bound_skeleton_;
    if (group) h.begin_grouping("bound_skeleton");
    struct group_closer {
        bool open;
        ~group_closer()
        {
            if (open) history::instance().end_grouping();
        }
    } closer{group};
    set_property(this, bound_skeleton_, s, "bound_skeleton", &polygon_mesh::bound_skeleton,
                 &polygon_mesh::set_bound_skeleton);
}

void polygon_mesh::on_property_changed(property_event_args e)
{
    if (e.matches("subdiv_level") || e.matches("mirror_dir") || e.matches("mirror_pos") ||
        e.matches("mirror_interpolate") || e.matches("thickness")) {
        update_inner_mesh(inner_all);
    }
    if (e.matches("crease_angle")) {
        touch_drawing();
        calc_normals(vertices_, edges_, faces_, crease_angle_);
        inner_mesh_->set_crease_angle(crease_angle_);
        if (inner_mesh_->has_elements()) inner_mesh_->calc_normals();
    }
    if (e.matches("globalize_matrix")) update_skin_orgpos();
    if (e.name() == "bound_skeleton") {
        const auto* previous = boost::any_cast<pelarn::skeleton*>(&e.old_value());
        on_bound_skeleton_changed(previous ? *previous : nullptr);
    }
}

void polygon_mesh::on_data_list_changing(const collection_changed_args<document_data*>& e,
                                         const removal_places& removed)
{
    ++removals_examined_;
    // The removals that concern this mesh, handled in the order they come: those of
    // a material its faces use, of itself and of its skeleton.
    std::vector<std::size_t> places;
    const auto note = [&](const document_data* item) {
        const auto found = removed.place.find(item);
        if (found != removed.place.end()) places.push_back(found->second);
    };
    if (removed.any_material) {
        // Whichever is fewer is looked up in the other: the materials of its faces, or
        // the removed items (one material deleted of thousands the faces use).
        const auto& used = faces_by_material().faces;
        if (removed.place.size() < used.size()) {
            for (const auto& item : removed.place) {
                const auto* m = dynamic_cast<const pelarn::material*>(item.first);
                if (m && used.count(m)) places.push_back(item.second);
            }
        } else {
            for (const auto& entry : used) note(entry.first);
        }
    }
    if (bound_skeleton_) {
        note(this);
        note(bound_skeleton_);
    }
    std::sort(places.begin(), places.end());
    // The removed materials of its faces are cleared in one edit, one snapshot and
    // one pass over the faces, however many of them go at once.
    std::unordered_set<const pelarn::material*> gone;
    for (const std::size_t place : places) {
        if (const auto* m = dynamic_cast<const pelarn::material*>(e.changes()[place].item)) gone.insert(m);
    }
    if (!gone.empty()) clear_removed_materials(gone);
    for (const std::size_t place : places) {
        const auto& change = e.changes()[place];
        if (bound_skeleton_ && (change.item == this || change.item == bound_skeleton_)) set_bound_skeleton(nullptr);
    }
}

const polygon_mesh::faces_of_materials& polygon_mesh::faces_by_material()
{
    faces_of_materials& kept = faces_of_materials_;
    if (kept.known && kept.revision == drawing_revision_) return kept;
    kept.faces.clear();
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].material) kept.faces[faces_[i].material].push_back(static_cast<int>(i));
    }
    kept.known = true;
    kept.revision = drawing_revision_;
    return kept;
}

void polygon_mesh::clear_removed_materials(const std::unordered_set<const pelarn::material*>& gone)
{
    // Inside an open edit the change belongs to that edit's record.
    if (is_editing()) {
        begin_edit();
        for (face& f : faces_) {
            if (f.material && gone.count(f.material)) f.material = nullptr;
        }
        end_edit(true);
        return;
    }
    faces_of_materials& kept = faces_of_materials_;
    faces_by_material();
    std::vector<face_material_memento::record> changed;
    for (const pelarn::material* m : gone) {
        const auto found = kept.faces.find(m);
        if (found == kept.faces.end()) continue;
        for (const int i : found->second) {
            if (static_cast<std::size_t>(i) >= faces_.size()) continue;
            face& f = faces_[static_cast<std::size_t>(i)];
            if (f.material != m) continue;
            changed.push_back({i, f.material});
            f.material = nullptr;
        }
        kept.faces.erase(found);
    }
    if (changed.empty()) return;
    auto record = std::make_unique<face_material_memento>(this, std::move(changed));
    remake_material_drawing();
    // The other faces keep their materials where they stood.
    kept.revision = drawing_revision_;
    if (is_in_document()) history::instance().add(record.release());
    raise_edit_events();
}

void polygon_mesh::remake_material_drawing()
{
    // The drawing records and the display mesh carry the faces' materials; the
    // positions and the normals do not depend on them.
    touch_drawing();
    if (inner_mesh_->has_elements()) inner_mesh_stale_ = true;
}

void polygon_mesh::update_after_material_change()
{
    remake_material_drawing();
    raise_edit_events();
}

// --- edits ---

void polygon_mesh::begin_edit()
{
    // The snapshot is taken before the level counts, so a snapshot that fails leaves
    // no level open.
    if (edit_depth_ == 0) {
        // Not yet a change: the edit's close says what changed.
        edit_start_revision_ = drawing_revision_++;
        elements_memento_.reset(new polygon_mesh_elements_memento(this));
        skin_memento_.reset(new skin_table_memento(skin_table_, *this));
        model::begin_edit();
    }
    ++edit_depth_;
}

void polygon_mesh::end_edit()
{
    end_edit(true);
}

void polygon_mesh::end_edit(bool record)
{
    if (edit_depth_ == 0) PELARN_THROW(std::logic_error, "not being edited");
    if (--edit_depth_ > 0) return;
    // Without a record (or when anything below fails) the views take everything as changed.
    edit_close_scope close(*this, edit_start_revision_);
    touch_edit_drawing();
    model::end_edit();

    // The records leave the mesh before anything can fail, so the mesh is closed
    // whatever happens below.
    std::unique_ptr<polygon_mesh_elements_memento> memento = std::move(elements_memento_);
    std::unique_ptr<skin_table_memento> skin_memento = std::move(skin_memento_);
    if (!record) return;

    bool skip = skin_editing_;
    const bool weights_changed = skin_memento->weights_changed();
    const bool transforms_changed = skin_memento->transforms_changed();
    // A skin table that no longer matches the vertices cannot deform them.
    const bool unbind = bound_skeleton_ && vertex_count() != memento->saved_vertex_count();
    if (bound_skeleton_ && !unbind) {
        if (weights_changed) {
            deform();
            skip = true;
        }
        if (transforms_changed) {
            skin_table_.update_joints(*bound_skeleton_);
            update_skin_orgpos();
        }
    }
    // Vertices the skin table does not cover have no orgpos to recompute; the mesh is
    // unbound right below.
    if (unbind) skip = true;
    memento->set_skip_orgpos_update(skip);
    const bool changed = memento->set_diff();
    std::vector<int> moved;
    bool back_states_differ = false;
    const bool moves_only =
        !memento->selection_changed() && memento->only_positions_differ(moved, back_states_differ);
    if (changed && is_in_document()) history::instance().add(memento.release());
    memento.reset();
    if ((weights_changed || transforms_changed) && is_in_document()) history::instance().add(skin_memento.release());
    skin_memento.reset();

    if (changed) update_after_edit(skip);
    if (unbind) set_bound_skeleton(nullptr);
    if (moves_only) close.note_moves(std::move(moved));
}

polygon_mesh::edit_close_scope::edit_close_scope(polygon_mesh& mesh, std::uint64_t since)
    : mesh_(mesh), since_(since), notes_at_open_(mesh.position_changes_.version()),
      was_closing_(mesh.edit_closing_)
{
    mesh_.edit_closing_ = true;
}

polygon_mesh::edit_close_scope::~edit_close_scope()
{
    mesh_.edit_closing_ = was_closing_;
    // A change of everything in between (a deformation, a crease angle) outweighs moves.
    if (noted_ && mesh_.layout_revision_ <= since_ && mesh_.position_changes_.version() == notes_at_open_) {
        try {
            mesh_.position_changes_.add(since_, mesh_.drawing_revision_, std::move(moved_), mesh_.faces_,
                                        mesh_.vertices_.size());
            return;
        } catch (...) {
            // Without the note the views simply make everything again.
        }
    }
    mesh_.forget_moves();
}

void polygon_mesh::edit_close_scope::note_moves(std::vector<int> moved)
{
    moved_ = std::move(moved);
    noted_ = true;
}

void polygon_mesh::update_positions()
{
    calc_normals(vertices_, edges_, faces_, crease_angle_);
    update_inner_mesh(inner_all);
}

void polygon_mesh::update_after_edit(bool skip_orgpos_update)
{
    touch_edit_drawing();
    if (!skip_orgpos_update) update_skin_orgpos();
    calc_normals(vertices_, edges_, faces_, crease_angle_);
    update_inner_mesh(inner_all);
    raise_edit_events();
}

void polygon_mesh::raise_edit_events()
{
    raise_property_changed("vertex_count", boost::any(vertex_count()));
    raise_property_changed("edge_count", boost::any(edge_count()));
    raise_property_changed("face_count", boost::any(face_count()));
    raise_property_changed("element_position");
    raise_property_changed("element_structure");
    raise_property_changed("uv_position");
    raise_property_changed("uv_structure");
    raise_property_changed("skin_weights");
}

void polygon_mesh::update_inner_mesh(int flags)
{
    inner_mesh_stale_ = false;
    touch_edit_drawing();
    const bool mirror = (flags & inner_mirror) && mirror_dir_ != mesh_mirror_dir::none;
    const bool thick = (flags & inner_thickness) && thickness_ != 0.0f;
    const bool subdivide = (flags & inner_subdivision) && subdiv_level_ > 0;
    if (!mirror && !thick && !subdivide) {
        inner_mesh_->clear();
        return;
    }
    ++display_meshes_made_;
    if (!mirror && !thick) {
        // Subdivision alone reads the mesh's arrays itself: no copy of them first.
        inner_mesh_->set_crease_angle(crease_angle_);
        inner_mesh_->subdivide_and_calc_normals_from(*this, subdiv_level_);
        return;
    }
    // The last step below makes the display records; the ones before leave them to it.
    inner_mesh_->copy_from(this, false);
    if (mirror) inner_mesh_->mirror(static_cast<int>(mirror_dir_), mirror_pos_, 1.0f, mirror_interpolate_, false);
    if (thick) inner_mesh_->make_thickness(thickness_, false);
    inner_mesh_->set_crease_angle(crease_angle_);
    if (subdivide)
        inner_mesh_->subdivide_and_calc_normals(subdiv_level_);
    else
        inner_mesh_->calc_normals();
}

// --- mesh-wide computations ---

void polygon_mesh::build_edges(const std::vector<edge>& extra_edges)
{
    const int old_count = edge_count();
    edges_.clear();
    build_face_edges(faces_, vertices_.size(), edges_);
    edges_.insert(edges_.end(), extra_edges.begin(), extra_edges.end());
    if (edge_count() != old_count) raise_property_changed("edge_count", boost::any(old_count), boost::any(edge_count()));
}

void polygon_mesh::detached_edges(std::vector<edge>& out) const
{
    out.clear();
    // Faces whose edges are not built yet stand on no edge.
    if (edges_.empty()) return;
    std::vector<bool> used(edges_.size(), false);
    for (const face& f : faces_) {
        for (int k = 0; k < f.angle_count; ++k) used[f.edge_indices[k]] = true;
    }
    for (std::size_t j = 0; j < edges_.size(); ++j) {
        if (!used[j]) out.push_back(edges_[j]);
    }
}

void polygon_mesh::update_back_vertices(const vector& eye, const vector& view_direction, bool orthogonal)
{
    const matrix local = localization_matrix();
    const vector local_eye = local * eye;
    const vector local_dir = local.linear_transform(view_direction);
    // The same mesh seen the same way: the states are those of the last time. Inside
    // an edit the elements change without a new revision.
    back_state& last = back_state_;
    const bool same_view = last.known && !is_editing() && last.vertex_data == vertices_.data() &&
                           last.vertex_count == vertices_.size() && last.face_data == faces_.data() &&
                           last.face_count == faces_.size() && last.eye == local_eye &&
                           last.direction == local_dir && last.orthogonal == orthogonal;
    if (same_view && last.revision == drawing_revision_) return;
    // After moves alone only the vertices around the moved ones can change sides, and
    // the walks that read the states stay as they are unless one did.
    std::vector<int> moved, changed;
    if (same_view && back_faces_revision_ == last.revision && back_faces_.size() == faces_.size() &&
        moves_since(last.revision, moved, changed)) {
        last.revision = drawing_revision_;
        back_faces_revision_ = drawing_revision_;
        if (update_moved_back_vertices(moved, changed, local_eye, local_dir, orthogonal)) ++back_revision_;
        return;
    }
    last = {true, drawing_revision_, vertices_.data(), vertices_.size(), faces_.data(), faces_.size(), local_eye,
            local_dir, orthogonal};
    ++back_revision_;
    // What the test needs of each face, in a compact copy made once per revision: a
    // camera that turns repeats the test at every frame.
    std::vector<back_face>& compact = back_faces_;
    if (back_faces_revision_ != drawing_revision_ || compact.size() != faces_.size() || is_editing()) {
        compact.resize(faces_.size());
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            const face& f = faces_[i];
            back_face& b = compact[i];
            b.corner = vertices_[f.vertex_indices[0]].pos;
            b.normal = f.normal;
            b.count = f.angle_count;
            std::copy_n(f.vertex_indices.begin(), 4, b.vertex_indices);
        }
        back_faces_revision_ = drawing_revision_;
    }
    // One walk over the faces marks each vertex used (bit 0) and on a facing face
    // (bit 1); one walk over the vertices turns that into its state: shown when on a
    // facing face or on none, back otherwise.
    std::vector<unsigned char> marks(vertices_.size(), 0);
    for (const back_face& b : compact) {
        const bool facing = orthogonal ? dot_product(b.normal, local_dir) < 0.0f
                                       : dot_product(local_eye - b.corner, b.normal) >= 0.0f;
        const unsigned char mark = facing ? 3 : 1;
        for (int k = 0; k < b.count; ++k) marks[b.vertex_indices[k]] |= mark;
    }
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        vertex& v = vertices_[i];
        if (v.visibility == visibility::hidden) continue;
        v.visibility = marks[i] == 1 ? visibility::back : visibility::shown;
    }
}

bool polygon_mesh::update_moved_back_vertices(const std::vector<int>& moved, const std::vector<int>& changed,
                                              const vector& local_eye, const vector& local_dir, bool orthogonal)
{
    // Bits of back_marks_: 1 on some face, 2 on a facing face (as update_back_vertices
    // marks), 4 moved, 8 on a face with a moved corner: the vertices whose state is
    // made again. Every face at such a vertex is among `changed`.
    std::vector<unsigned char>& marks = back_marks_;
    if (marks.size() != vertices_.size()) marks.assign(vertices_.size(), 0);
    const auto corners = [](const face& f) { return f.angle_count < 4 ? f.angle_count : 4; };
    for (const int v : moved) marks[static_cast<std::size_t>(v)] = 4;
    for (const int i : changed) {
        const face& f = faces_[static_cast<std::size_t>(i)];
        back_face& b = back_faces_[static_cast<std::size_t>(i)];
        b.corner = vertices_[f.vertex_indices[0]].pos;
        b.normal = f.normal;
        const int n = corners(f);
        bool touches = false;
        for (int k = 0; k < n; ++k) touches = touches || (marks[static_cast<std::size_t>(f.vertex_indices[k])] & 4);
        if (!touches) continue;
        for (int k = 0; k < n; ++k) marks[static_cast<std::size_t>(f.vertex_indices[k])] |= 8;
    }
    for (const int i : changed) {
        const back_face& b = back_faces_[static_cast<std::size_t>(i)];
        const bool facing = orthogonal ? dot_product(b.normal, local_dir) < 0.0f
                                       : dot_product(local_eye - b.corner, b.normal) >= 0.0f;
        const unsigned char mark = facing ? 3 : 1;
        for (int k = 0; k < b.count; ++k) {
            unsigned char& m = marks[static_cast<std::size_t>(b.vertex_indices[k])];
            if (m & 8) m |= mark;
        }
    }
    bool any = false;
    const auto settle = [&](int index) {
        unsigned char& m = marks[static_cast<std::size_t>(index)];
        if (m & 8) {
            vertex& v = vertices_[static_cast<std::size_t>(index)];
            if (v.visibility != visibility::hidden) {
                const visibility state = (m & 3) == 1 ? visibility::back : visibility::shown;
                any = any || state != v.visibility;
                v.visibility = state;
            }
        }
        m = 0;
    };
    for (const int i : changed) {
        const face& f = faces_[static_cast<std::size_t>(i)];
        for (int k = 0; k < corners(f); ++k) settle(f.vertex_indices[k]);
    }
    for (const int v : moved) settle(v);
    return any;
}

namespace {

// displace_vertices with the faces `faces` and the uv of a corner `corner_uv(face index, k)`.
template <class Faces, class CornerUv>
bool displace_vertices_by(std::vector<vertex>& vertices, const Faces& faces, CornerUv corner_uv, bool selected_only)
{
    std::vector<float> sum(vertices.size(), 0.0f);
    std::vector<int> count(vertices.size(), 0);
    bool any = false;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const auto& f = faces[i];
        const auto* d = dynamic_cast<const displacement_material*>(f.material);
        if (!d) continue;
        any = true;
        for (int k = 0; k < f.angle_count; ++k) {
            const int vi = f.vertex_indices[k];
            sum[vi] += d->displacement(corner_uv(i, k), vertices[vi].pos);
            ++count[vi];
        }
    }
    if (!any) return false;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (count[i] == 0 || (selected_only && !vertices[i].select)) continue;
        vertices[i].pos += vertices[i].normal * (sum[i] / static_cast<float>(count[i]));
    }
    return true;
}

} // namespace

bool polygon_mesh::displace_vertices(std::vector<vertex>& vertices, const std::vector<face>& faces, bool selected_only)
{
    return displace_vertices_by(
        vertices, faces, [&faces](std::size_t i, int k) -> const uv& { return faces[i].uv_list[k]; }, selected_only);
}

bool polygon_mesh::displace_vertices(std::vector<vertex>& vertices, const display_elements& display,
                                     bool selected_only)
{
    return displace_vertices_by(
        vertices, display.faces,
        [&display](std::size_t i, int k) -> const uv& { return display.corner_uv(i, k); }, selected_only);
}

void polygon_mesh::reset_matrix()
{
    history_grouping_scope group("polygon_mesh::reset_matrix");
    begin_edit();
    const matrix global = globalization_matrix();
    for (vertex& v : vertices_) v.pos = global * v.pos;
    end_edit(true);
    model::reset_matrix();
}

void polygon_mesh::reverse_faces(bool selected_only)
{
    begin_edit();
    for (face& f : faces_) {
        if (!selected_only || f.select) f.reverse();
    }
    end_edit(true);
}

bool polygon_mesh::refuse_when_bound(const char* message) const
{
    if (!bound_skeleton_) return false;
    show_model_view_message(message);
    return true;
}

} // namespace pelarn
