// How a polygon mesh draws itself into one pass of a model view: faces in the face
// layers with their materials, and in element editing its points and lines, with the
// picking names of the elements in a picking pass.
#include <wx/image.h>

#include "core/model_view_drawing.h"
#include "models/inner_mesh.h"
#include "models/mesh/face_material_state.h"
#include "models/mesh_normals.h"
#include "models/model_drawing_colors.h"
#include "models/model_icon.h"
#include "models/model_view_camera.h"
#include "models/polygon_mesh.h"
#include "models/view/model_view.h"

namespace pelarn {

namespace {

// The view a context draws into; a context without a view draws as into a fresh
// axis view (faces not rendered, wireframe shown, no back test).
const model_view& mesh_drawing_view(const model_view_drawing& d)
{
    if (d.view()) return *d.view();
    static const model_view fallback;
    return fallback;
}

// Back vertices count as hidden only in perspective views with hide_back on.
bool mesh_drawing_strict(const model_view_drawing& d)
{
    return mesh_drawing_view(d).is_perspective() && model_view::hide_back();
}

// Per vertex, 1 when the faces and edges around it may show (every corner so for
// face::is_visible and edge::is_visible): the walks over a dense mesh's faces and
// edges then read one small array instead of each corner's vertex record. Drawing
// runs on the GUI thread only. Within one drawing of a mesh nothing changes the
// vertices' states, so the faces and the lines of one drawing share the array.
struct mesh_shown_state {
    std::uint64_t drawing = 0;
    const vertex* vertices = nullptr;
    std::size_t count = 0;
    bool strict = false;
    std::vector<unsigned char> shown;
};

// Counts the drawings of meshes (polygon_mesh::draw), for mesh_shown_vertices.
std::uint64_t& mesh_drawing_count()
{
    static std::uint64_t count = 0;
    return count;
}

const std::vector<unsigned char>& mesh_shown_vertices(const std::vector<vertex>& vertices, bool strict)
{
    static mesh_shown_state state;
    std::vector<unsigned char>& shown = state.shown;
    if (state.drawing == mesh_drawing_count() && state.vertices == vertices.data() &&
        state.count == vertices.size() && state.strict == strict)
        return shown;
    state.drawing = mesh_drawing_count();
    state.vertices = vertices.data();
    state.count = vertices.size();
    state.strict = strict;
    shown.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const visibility v = vertices[i].visibility;
        shown[i] = (strict ? v == visibility::shown : v != visibility::hidden) ? 1 : 0;
    }
    return shown;
}

// The indices of one run of points or lines, emptied for each use: kept between
// passes, since a fresh array of a dense mesh's size costs the system a page fault
// every few thousand indices.
std::vector<unsigned int>& mesh_index_run()
{
    static std::vector<unsigned int> run;
    run.clear();
    return run;
}

} // namespace

// The faces of one corner count drawn in one material state: ranges of the records.
struct mesh_face_run {
    const material* m = nullptr;
    bool selected = false;
    std::vector<int> firsts;
    std::vector<int> counts;
};

// What a walk over a mesh's elements for a context that keeps records found: which
// points, lines and faces show, in which drawing states. The orthographic views (and a
// perspective view that shows the back) find the same, and so does every frame until
// the mesh is edited (other than by moves of vertices, which change no walk), its
// selection changes or, where back vertices count as hidden, their back states change:
// each walk is kept with what it was made from and made again when any of that differs.
struct mesh_drawing_runs {
    // What a walk reads besides the view-independent flags it is made for.
    struct source {
        // The layout revision for the mesh's own elements (moves of vertices change
        // nothing a walk holds), the drawing revision for the display mesh's.
        std::uint64_t drawing_revision = 0;
        std::uint64_t selection_revision = 0;
        // Counts only for walks that take back vertices as hidden.
        std::uint64_t back_revision = 0;
        const void* vertex_data = nullptr;
        std::size_t vertex_count = 0;
        const void* element_data = nullptr;
        std::size_t element_count = 0;
        bool highlighting = false;
        bool operator==(const source& o) const
        {
            return drawing_revision == o.drawing_revision && selection_revision == o.selection_revision &&
                   back_revision == o.back_revision && vertex_data == o.vertex_data &&
                   vertex_count == o.vertex_count && element_data == o.element_data &&
                   element_count == o.element_count && highlighting == o.highlighting;
        }
    };
    // Runs of indices of points or lines, each in one colour state: indices
    // [segment_ends[i - 1], segment_ends[i]) are drawn in state segment_states[i].
    struct index_walk {
        bool made = false;
        source from;
        std::vector<unsigned int> indices;
        std::vector<std::size_t> segment_ends;
        std::vector<int> segment_states;
    };
    // The face runs of one corner count each, triangles [0] and quads [1].
    struct face_walk {
        bool made = false;
        source from;
        std::vector<mesh_face_run> runs[2];
    };
    // By strictness [strict].
    index_walk points[2];
    index_walk lines[2];
    // By strictness, faces of the mesh [0] or of the display mesh [1], and whether
    // only the selected ones are drawn.
    face_walk faces[2][2][2];
};

namespace {

// Draws the runs of a kept walk of points or lines: `state` sets the colour of a run.
template <class SetState>
void mesh_draw_index_walk(model_view_drawing& d, std::uint64_t key,
                          const std::function<void(std::vector<model_view_drawing::retained_vertex>&)>& fill, int kind,
                          const mesh_drawing_runs::index_walk& walk, SetState state)
{
    std::size_t start = 0;
    for (std::size_t s = 0; s < walk.segment_ends.size(); ++s) {
        state(walk.segment_states[s]);
        const std::size_t end = walk.segment_ends[s];
        if (start == 0 && end == walk.indices.size()) {
            d.draw_retained_indexed(key, fill, kind, walk.indices);
        } else {
            std::vector<unsigned int>& run = mesh_index_run();
            run.assign(walk.indices.begin() + static_cast<std::ptrdiff_t>(start),
                       walk.indices.begin() + static_cast<std::ptrdiff_t>(end));
            d.draw_retained_indexed(key, fill, kind, run);
        }
        start = end;
    }
}

// Starts a new segment of a walk in `state` unless the last one has it.
void mesh_walk_state(mesh_drawing_runs::index_walk& walk, int state)
{
    if (!walk.segment_states.empty() && walk.segment_states.back() == state) return;
    if (!walk.segment_states.empty()) walk.segment_ends.back() = walk.indices.size();
    walk.segment_states.push_back(state);
    walk.segment_ends.push_back(walk.indices.size());
}

} // namespace

wxImage polygon_mesh::icon() const
{
    static const wxImage image = load_model_icon("polygon_mesh.png");
    return image;
}

void polygon_mesh::draw(model_view_drawing& d)
{
    // A new drawing: what the last one knew of the vertices' states is out of date.
    ++mesh_drawing_count();
    bring_inner_mesh_up_to_date();
    const model_view& view = mesh_drawing_view(d);
    if (view.is_perspective() && model_view::hide_back()) update_back_vertices(*view.camera());
    // Everything below is given in local coordinates.
    d.set_matrix(globalization_matrix());
    const bool target = is_element_edit_target(*this);
    // The points first, where the context asks for it: the stencil keeps the faces off
    // their pixels, so the colours are those of the usual order, and a context that
    // leaves out what changes no pixel leaves out most faces of a dense mesh.
    const bool points_first = target && !d.is_picking() && view.face_rendered() && view.wire_shown() &&
                              !skin_table_.has_joint(current_joint_) && d.points_before_faces();
    if (points_first) {
        d.enable_depth_test(false);
        draw_points(d);
        d.enable_depth_test(true);
        // The faces start from the colour the usual order gives them.
        d.set_color(color_t<float>(0.0f, 0.0f, 0.0f));
    }
    const mesh_record_arrays own{vertices_, edges_, faces_};
    if (d.is_picking()) {
        // Picking names the mesh's own faces, never those of the display mesh.
        draw_faces(d, false, own);
    } else if (view.face_rendered()) {
        if (skin_table_.has_joint(current_joint_)) {
            // While weights are painted, faces show the current joint's weights.
            draw_skin_weights(d);
        } else if (inner_mesh_->has_elements()) {
            // Drawn twice: the layer-4 pixels of the selection stay on top of the
            // display mesh drawn in layer 5.
            if (target) draw_faces(d, true, own);
            draw_faces(d, false, inner_mesh_->elements());
        } else {
            draw_faces(d, false, own);
        }
    } else if (target) {
        draw_faces(d, true, own);
    }
    if (view.face_rendered() && !view.wire_shown()) return;
    // Without the depth test the vertex visibility keeps far points from showing.
    d.enable_depth_test(false);
    if (target && !points_first) draw_points(d);
    draw_lines(d);
}

template <class Records>
void polygon_mesh::draw_faces(model_view_drawing& d, bool selected_only, const Records& records)
{
    if (records.faces.empty()) return;
    const bool textured = model_view::texture_shown();
    d.enable_lighting(true);
    d.enable_texture(textured);
    d.set_layer(selected_only ? model_view_drawing::face_layer : model_view_drawing::plane_layer);
    // Inside an edit the arrays change without a word from one pass to the next.
    if (d.retains_vertices() && !is_editing())
        draw_faces_retained(d, selected_only, records);
    else
        draw_faces_given(d, selected_only, records);
    d.enable_lighting(false);
    d.enable_texture(false);
    d.set_blend(model_view_drawing::blend_one, model_view_drawing::blend_zero);
}

template <class Records>
void polygon_mesh::draw_faces_given(model_view_drawing& d, bool selected_only, const Records& records)
{
    const std::vector<vertex>& vertices = records.vertices;
    const auto& faces = records.faces;
    const bool textured = model_view::texture_shown();
    const bool smooth = model_view::smooth_mode();
    const bool strict = mesh_drawing_strict(d);
    const bool highlighting = is_element_edit_target(*this);
    face_material_state materials(d);
    for (int corners = 3; corners <= 4; ++corners) {
        d.begin(corners == 3 ? model_view_drawing::triangles : model_view_drawing::quads);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const auto& f = faces[i];
            if (f.angle_count != corners || (selected_only && !f.select) || !f.is_visible(vertices, strict))
                continue;
            if (d.is_picking()) d.set_drawn_element(this, face_id(static_cast<int>(i)));
            if (!smooth) d.normal(f.normal);
            materials.apply(d, f.material, highlighting && f.select, textured);
            for (int k = 0; k < corners; ++k) {
                if (textured) d.tex_coord(records.corner_uv(i, k));
                if (smooth) d.normal(records.corner_normal(i, k));
                d.vertex(vertices[f.vertex_indices[k]].pos);
            }
        }
        d.end();
    }
}

namespace {

// The records, in the order the ranges count them: every triangle in face order, then
// every quad in face order. Appended to the emptied array, which keeps its pages from
// the last fill (growing it by resizing would clear tens of megabytes first). A mesh
// with few triangles (a sphere's poles) has them noted in the counting walk, so only
// one more walk goes over all faces.
template <class Records>
void mesh_append_face_records(std::vector<model_view_drawing::retained_vertex>& out, const Records& records,
                              std::size_t face_index, bool smooth)
{
    const auto& f = records.faces[face_index];
    for (int k = 0; k < f.angle_count; ++k) {
        const vector& p = records.vertices[static_cast<std::size_t>(f.vertex_indices[k])].pos;
        const vector n = smooth ? records.corner_normal(face_index, k) : f.normal;
        const uv& t = records.corner_uv(face_index, k);
        out.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {t.u, t.v}});
    }
}

template <class Records>
void mesh_fill_face_records(std::vector<model_view_drawing::retained_vertex>& out, const Records& records,
                            bool smooth)
{
    out.clear();
    const auto& faces = records.faces;
    const auto append = [&out, &records, smooth](std::size_t i) { mesh_append_face_records(out, records, i, smooth); };
    const std::size_t few = faces.size() / 8;
    std::vector<std::size_t> triangles;
    std::size_t triangle_count = 0, count = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const int corners = faces[i].angle_count;
        if (corners != 3 && corners != 4) continue;
        count += static_cast<std::size_t>(corners);
        if (corners == 4) continue;
        if (++triangle_count <= few) triangles.push_back(i);
    }
    // One allocation: a growing array of a dense mesh's records moves tens of megabytes.
    out.reserve(count);
    if (triangle_count <= few) {
        for (const std::size_t i : triangles) append(i);
    } else {
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (faces[i].angle_count == 3) append(i);
    }
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].angle_count == 4) append(i);
}

} // namespace

const std::vector<int>& polygon_mesh::face_record_firsts()
{
    record_firsts& kept = record_firsts_;
    if (kept.layout == layout_revision_ && kept.face_data == faces_.data() && kept.face_count == faces_.size() &&
        kept.firsts.size() == faces_.size())
        return kept.firsts;
    kept.layout = layout_revision_;
    kept.face_data = faces_.data();
    kept.face_count = faces_.size();
    kept.firsts.assign(faces_.size(), -1);
    // As mesh_fill_face_records orders them: every triangle, then every quad.
    int triangles = 0, quads = 0;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const int corners = faces_[i].angle_count;
        if (corners == 3) kept.firsts[i] = 3 * triangles++;
        if (corners == 4) kept.firsts[i] = 4 * quads++;
    }
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].angle_count == 4) kept.firsts[i] += 3 * triangles;
    return kept.firsts;
}

namespace {

// The records of `changed` (faces, ascending) as ranges of the records given for all
// faces, and those ranges' records one after the other, as
// model_view_drawing::patch_retained takes them.
template <class Records>
void mesh_face_patch(const Records& records, const std::vector<int>& firsts, const std::vector<int>& changed,
                     bool smooth, std::vector<std::size_t>& ranges,
                     std::vector<model_view_drawing::retained_vertex>& out)
{
    ranges.clear();
    out.clear();
    for (const int i : changed) {
        const auto& f = records.faces[static_cast<std::size_t>(i)];
        const int first = firsts[static_cast<std::size_t>(i)];
        if (first < 0) continue;
        mesh_append_face_records(out, records, static_cast<std::size_t>(i), smooth);
        const std::size_t start = static_cast<std::size_t>(first);
        if (!ranges.empty() && ranges.back() == start)
            ranges.back() += static_cast<std::size_t>(f.angle_count);
        else {
            ranges.push_back(start);
            ranges.push_back(start + static_cast<std::size_t>(f.angle_count));
        }
    }
}

} // namespace

template <class Records>
void polygon_mesh::draw_faces_retained(model_view_drawing& d, bool selected_only, const Records& records)
{
    const std::vector<vertex>& vertices = records.vertices;
    const auto& faces = records.faces;
    const bool textured = model_view::texture_shown();
    const bool smooth = model_view::smooth_mode();
    const bool strict = mesh_drawing_strict(d);
    const bool highlighting = is_element_edit_target(*this);
    const bool own = static_cast<const void*>(&faces) == static_cast<const void*>(&faces_);
    retained_faces& kept = retained_faces_[own ? 0 : 1];
    // Besides the revision, a move of the arrays shows a change nothing announced.
    const bool same_arrays = kept.key != 0 && kept.smooth == smooth && kept.vertex_data == vertices.data() &&
                             kept.vertex_count == vertices.size() && kept.face_data == faces.data() &&
                             kept.face_count == faces.size();
    if (!same_arrays || kept.revision != drawing_revision_) {
        const std::uint64_t key = model_view_drawing::new_retained_key();
        // After moves alone the records of the faces around the moved vertices go over
        // those of the last key, which the context may still hold.
        std::vector<int> moved, changed;
        if (own && same_arrays && moves_since(kept.revision, moved, changed)) {
            std::vector<std::size_t> ranges;
            std::vector<model_view_drawing::retained_vertex> patch;
            mesh_face_patch(records, face_record_firsts(), changed, smooth, ranges, patch);
            d.patch_retained(key, kept.key, ranges, patch);
        }
        kept = {key, drawing_revision_, smooth, vertices.data(), vertices.size(), faces.data(), faces.size()};
    }

    // One walk over the faces: the runs of each corner count, a new run where the
    // material state changes, a new range where a face is left out. Kept for the next
    // views and frames while what it reads stays the same.
    if (!drawing_runs_) drawing_runs_ = std::make_shared<mesh_drawing_runs>();
    mesh_drawing_runs::face_walk& walk = drawing_runs_->faces[strict ? 1 : 0][own ? 0 : 1][selected_only ? 1 : 0];
    // Moves leave the mesh's own faces where they are in the runs; the display mesh's
    // faces follow every change.
    const mesh_drawing_runs::source from{own ? layout_revision_ : drawing_revision_, selection_revisions_[2],
                                         strict ? back_revision_ : 0,
                                         vertices.data(), vertices.size(), faces.data(), faces.size(),
                                         highlighting};
    if (!walk.made || !(walk.from == from)) {
        walk.made = false;
        std::vector<mesh_face_run>* runs = walk.runs;
        for (int kind = 0; kind < 2; ++kind) runs[kind].clear();
        int next[2] = {0, 0};
        const std::vector<unsigned char>& shown = mesh_shown_vertices(vertices, strict);
        for (const auto& f : faces) {
            if (f.angle_count != 3 && f.angle_count != 4) continue;
            const int kind = f.angle_count - 3;
            const int first = next[kind];
            next[kind] += f.angle_count;
            if (selected_only && !f.select) continue;
            const int* corner = f.vertex_indices.data();
            if (!(shown[corner[0]] & shown[corner[1]] & shown[corner[2]] & shown[corner[f.angle_count - 1]]))
                continue;
            // The states face_material_state tells apart.
            const bool selected = highlighting && f.select;
            const material* m = selected ? nullptr : f.material;
            std::vector<mesh_face_run>& list = runs[kind];
            if (list.empty() || list.back().m != m || list.back().selected != selected)
                list.push_back({m, selected, {}, {}});
            mesh_face_run& run = list.back();
            if (!run.firsts.empty() && run.firsts.back() + run.counts.back() == first)
                run.counts.back() += f.angle_count;
            else {
                run.firsts.push_back(first);
                run.counts.push_back(f.angle_count);
            }
        }
        // The quads' records follow all triangles' records.
        for (mesh_face_run& run : runs[1])
            for (int& first : run.firsts) first += next[0];
        walk.from = from;
        walk.made = true;
    }
    const std::vector<mesh_face_run>* runs = walk.runs;

    const auto fill = [&records, smooth](std::vector<model_view_drawing::retained_vertex>& out) {
        mesh_fill_face_records(out, records, smooth);
    };
    face_material_state materials(d);
    for (int kind = 0; kind < 2; ++kind)
        for (const mesh_face_run& run : runs[kind]) {
            materials.apply(d, run.m, run.selected, textured);
            d.draw_retained(kept.key, fill, kind == 0 ? model_view_drawing::triangles : model_view_drawing::quads,
                            run.firsts, run.counts);
        }
}

void polygon_mesh::draw_skin_weights(model_view_drawing& d)
{
    if (faces_.empty() || !skin_table_.has_joint(current_joint_)) return;
    const std::vector<float>& weights = skin_table_.weights(current_joint_);
    d.enable_lighting(false);
    d.enable_texture(false);
    d.set_layer(model_view_drawing::plane_layer);
    // Every face is shaded: no visibility test and no picking names.
    for (int corners = 3; corners <= 4; ++corners) {
        d.begin(corners == 3 ? model_view_drawing::triangles : model_view_drawing::quads);
        for (const face& f : faces_) {
            if (f.angle_count != corners) continue;
            for (int k = 0; k < corners; ++k) {
                const int vi = f.vertex_indices[k];
                // A table shorter than the vertices (never, once bound) shades black.
                const float w = vi < static_cast<int>(weights.size()) ? weights[vi] : 0.0f;
                d.set_color(color_t<float>(w, w, w));
                d.vertex(vertices_[vi].pos);
            }
        }
        d.end();
    }
}

std::uint64_t polygon_mesh::retained_positions_key(model_view_drawing& d)
{
    retained_positions& kept = retained_positions_;
    const bool same_arrays = kept.key != 0 && kept.vertex_data == vertices_.data() &&
                             kept.vertex_count == vertices_.size();
    if (!same_arrays || kept.revision != drawing_revision_) {
        const std::uint64_t key = model_view_drawing::new_retained_key();
        std::vector<int> moved, changed;
        if (same_arrays && moves_since(kept.revision, moved, changed)) {
            std::vector<std::size_t> ranges;
            std::vector<model_view_drawing::retained_vertex> records;
            for (const int i : moved) {
                const vector& p = vertices_[static_cast<std::size_t>(i)].pos;
                records.push_back({{p.x, p.y, p.z}, {0, 0, 0}, {0, 0}});
                const std::size_t at = static_cast<std::size_t>(i);
                if (!ranges.empty() && ranges.back() == at)
                    ++ranges.back();
                else {
                    ranges.push_back(at);
                    ranges.push_back(at + 1);
                }
            }
            d.patch_retained(key, kept.key, ranges, records);
        }
        kept = {key, drawing_revision_, vertices_.data(), vertices_.size()};
    }
    return kept.key;
}

void polygon_mesh::fill_position_records(std::vector<model_view_drawing::retained_vertex>& out) const
{
    out.clear();
    out.reserve(vertices_.size());
    for (const vertex& v : vertices_) out.push_back({{v.pos.x, v.pos.y, v.pos.z}, {0, 0, 0}, {0, 0}});
}

void polygon_mesh::draw_points(model_view_drawing& d)
{
    if (vertices_.empty()) return;
    const bool strict = mesh_drawing_strict(d);
    // Colour classes, by precedence: a fixed vertex that is selected shows as selected.
    const color_t<float> colors[] = {d.configured_color(config_color::selected_element),
                                     d.configured_color(config_color::editor_drawing),
                                     d.configured_color(config_color::unselected_element)};
    d.set_layer(model_view_drawing::point_layer);
    d.set_point_size(3.0f);
    d.enable_lighting(false);
    if (d.retains_vertices() && !is_editing()) {
        // The same points in the same colours: one draw per run of a colour, from the
        // walk kept while the vertices and their states stay the same.
        const std::uint64_t key = retained_positions_key(d);
        const auto fill = [this](std::vector<model_view_drawing::retained_vertex>& out) { fill_position_records(out); };
        if (!drawing_runs_) drawing_runs_ = std::make_shared<mesh_drawing_runs>();
        mesh_drawing_runs::index_walk& walk = drawing_runs_->points[strict ? 1 : 0];
        const mesh_drawing_runs::source from{layout_revision_, selection_revisions_[0], strict ? back_revision_ : 0,
                                             vertices_.data(), vertices_.size(), nullptr, 0, false};
        if (!walk.made || !(walk.from == from)) {
            walk.made = false;
            walk.indices.clear();
            walk.segment_ends.clear();
            walk.segment_states.clear();
            for (std::size_t i = 0; i < vertices_.size(); ++i) {
                const vertex& v = vertices_[i];
                if (!v.is_visible(strict)) continue;
                mesh_walk_state(walk, v.select ? 0 : (v.fix ? 1 : 2));
                walk.indices.push_back(static_cast<unsigned int>(i));
            }
            if (!walk.segment_ends.empty()) walk.segment_ends.back() = walk.indices.size();
            walk.from = from;
            walk.made = true;
        }
        mesh_draw_index_walk(d, key, fill, model_view_drawing::points, walk,
                             [&](int color_class) { d.set_color(colors[color_class]); });
        return;
    }
    d.begin(model_view_drawing::points);
    int last_class = -1;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const vertex& v = vertices_[i];
        if (!v.is_visible(strict)) continue;
        const int color_class = v.select ? 0 : (v.fix ? 1 : 2);
        if (color_class != last_class) {
            d.set_color(colors[color_class]);
            last_class = color_class;
        }
        if (d.is_picking()) d.set_drawn_element(this, static_cast<int>(i));
        d.vertex(v.pos);
    }
    d.end();
}

void polygon_mesh::draw_lines(model_view_drawing& d)
{
    if (edges_.empty()) return;
    const bool strict = mesh_drawing_strict(d);
    const bool per_element = is_element_edit_target(*this);
    const color_t<float> selected = d.configured_color(config_color::selected_element);
    const color_t<float> unselected = d.configured_color(config_color::unselected_element);
    d.set_layer(model_view_drawing::line_layer);
    d.set_line_width(1.0f);
    d.enable_lighting(false);
    if (!per_element)
        d.set_color(d.configured_color(ancestor_select() ? config_color::selected_model : config_color::unselected_model));
    if (d.retains_vertices() && !is_editing()) {
        // The same lines in the same colours: one draw per run of a colour, from the
        // walk kept while the edges and their ends' states stay the same.
        const std::uint64_t key = retained_positions_key(d);
        const auto fill = [this](std::vector<model_view_drawing::retained_vertex>& out) { fill_position_records(out); };
        if (!drawing_runs_) drawing_runs_ = std::make_shared<mesh_drawing_runs>();
        mesh_drawing_runs::index_walk& walk = drawing_runs_->lines[strict ? 1 : 0];
        const mesh_drawing_runs::source from{layout_revision_, selection_revisions_[1], strict ? back_revision_ : 0,
                                             vertices_.data(), vertices_.size(), edges_.data(), edges_.size(),
                                             per_element};
        if (!walk.made || !(walk.from == from)) {
            walk.made = false;
            walk.indices.clear();
            walk.segment_ends.clear();
            walk.segment_states.clear();
            const std::vector<unsigned char>& shown = mesh_shown_vertices(vertices_, strict);
            for (const edge& e : edges_) {
                if (!(shown[e.vertex_indices[0]] & shown[e.vertex_indices[1]])) continue;
                // -1: one colour, set before.
                mesh_walk_state(walk, per_element ? (e.select ? 1 : 0) : -1);
                walk.indices.push_back(static_cast<unsigned int>(e.vertex_indices[0]));
                walk.indices.push_back(static_cast<unsigned int>(e.vertex_indices[1]));
            }
            if (!walk.segment_ends.empty()) walk.segment_ends.back() = walk.indices.size();
            walk.from = from;
            walk.made = true;
        }
        mesh_draw_index_walk(d, key, fill, model_view_drawing::lines, walk, [&](int state) {
            if (state >= 0) d.set_color(state == 1 ? selected : unselected);
        });
        return;
    }
    d.begin(model_view_drawing::lines);
    bool first = true;
    bool last_select = false;
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const edge& e = edges_[i];
        if (!e.is_visible(vertices_, strict)) continue;
        if (per_element && (first || e.select != last_select)) {
            d.set_color(e.select ? selected : unselected);
            last_select = e.select;
        }
        first = false;
        if (d.is_picking()) d.set_drawn_element(this, edge_id(static_cast<int>(i)));
        d.vertex(vertices_[e.vertex_indices[0]].pos);
        d.vertex(vertices_[e.vertex_indices[1]].pos);
    }
    d.end();
}

// The two kinds of arrays a mesh draws faces of.
template void polygon_mesh::draw_faces(model_view_drawing&, bool, const mesh_record_arrays&);
template void polygon_mesh::draw_faces(model_view_drawing&, bool, const display_elements&);

} // namespace pelarn
