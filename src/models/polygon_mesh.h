// The editable mesh model of the scene: three plain vectors of fixed-size element
// records with one integer id range over them, the mesh-wide properties that steer its
// display mesh, and the binding to a skeleton.
//
// Every change of the arrays (other than of selection flags and of the back state of
// vertices) happens inside an edit: begin_edit / end_edit, or the scoped
// polygon_mesh_elements. The outermost end of an edit keeps one undo record of what
// changed, recomputes the normals and the display mesh and fires the element events.
// Opening and closing an edit, undo and redo, the display mesh and skin deformation
// also count a drawing revision, from which views that keep the mesh's vertex records
// between frames know that theirs are out of date. An edit (or its undo or redo) that
// only moved vertices says so at its close (mesh/mesh_position_changes.h): the views
// then make again only the records of the faces around the moved vertices and keep
// their walks over the elements, which follow the layout revision, counted by every
// other change. Selection flags change outside edits: every change of them, and of the
// back states, counts a revision of its own.
//
// The tools reach a mesh through the capability faces (element_movable.h,
// knife_applyable.h, uv_editable.h, skin_model.h, ...); the mesh takes each face on
// as a base once it implements its operations, so until then a run-time type check
// for that face finds nothing and the tool skips the mesh.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/event_args.h"
#include "core/model_view_drawing.h"
#include "models/add_vertex_applyable.h"
#include "models/advanced_select_applyable.h"
#include "models/clay_applyable.h"
#include "models/composable_model.h"
#include "models/display_mesh_records.h"
#include "models/dividable_model.h"
#include "models/dxf_serializable_model.h"
#include "models/element_mergeable.h"
#include "models/element_movable.h"
#include "models/extrudable.h"
#include "models/knife_applyable.h"
#include "models/material_attachable.h"
#include "models/mesh/mesh_position_changes.h"
#include "models/mesh_normals.h"
#include "models/mesh_records.h"
#include "models/mqo_serializable_model.h"
#include "models/obj_serializable_model.h"
#include "models/model.h"
#include "models/renderable_model.h"
#include "models/skin/skin_table.h"
#include "models/skin_model.h"
#include "models/skin_weight_paintable.h"
#include "models/uv_detachable.h"
#include "models/uv_editable.h"
#include "models/uv_mappable.h"
#include "models/uv_movable.h"
#include "util/disconnector.h"

namespace pelarn {

class document_data;
class inner_mesh;
class material;
struct mesh_drawing_runs;
class model_view_camera;
class polygon_mesh_elements_memento;
class skeleton;
class skin_table_memento;

// One entry per vertex: -1 keeps the vertex; an index t merges it into vertex t.
using vertex_map = std::vector<int>;

class polygon_mesh : public model,
                     public element_movable,
                     public element_mergeable,
                     public material_attachable,
                     public composable_model,
                     public dividable_model,
                     public extrudable,
                     public add_vertex_applyable,
                     public advanced_select_applyable,
                     public knife_applyable,
                     public clay_applyable,
                     public uv_mappable,
                     public uv_editable,
                     public uv_movable,
                     public uv_detachable,
                     public skin_model,
                     public skin_weight_paintable,
                     public renderable_model,
                     public obj_serializable_model,
                     public mqo_serializable_model,
                     public dxf_serializable_model {
public:
    PELARN_DECLARE_TYPE();

    // The renderer's face: the display mesh as world-space triangles.
    void build_render_data(rendering_scene_data& data) override;

    // Bits of update_inner_mesh: which modelling aids of the display mesh to apply.
    static constexpr int inner_mirror = 1;
    static constexpr int inner_thickness = 2;
    static constexpr int inner_subdivision = 4;
    static constexpr int inner_all = inner_mirror | inner_thickness | inner_subdivision;

    static constexpr int max_subdiv_level = 4;
    static constexpr float default_crease_angle = 89.0f;

    polygon_mesh();
    // Copies the model part, the arrays and the six display properties; the copy is
    // unbound, carries no tool state and has its display mesh already built.
    polygon_mesh(const polygon_mesh& other);
    polygon_mesh& operator=(const polygon_mesh&) = delete;
    ~polygon_mesh() override;
    // How many times a mesh has looked at a removal from the document since the
    // program started: the work removals cost, as the mesh removal test counts it.
    static std::size_t removals_examined() { return removals_examined_; }
    // How many display meshes (mirror, thickness, subdivision) were made since the
    // program started, for tests of the work a change costs.
    static std::size_t display_meshes_made() { return display_meshes_made_; }

    // --- model slots ---
    model* clone() const override;
    void serialize(document_serializer& s) override;
    // Bakes the global matrix into the positions in one undo step.
    void reset_matrix() override;
    // Open and close an edit level of the mesh (see end_edit(bool)), keeping the
    // model's edit flag as well; model::end_edit records.
    void begin_edit() override;
    void end_edit() override;
    bool has_elements() const override;
    wxImage icon() const override;

    // --- exchange files (mesh/polygon_mesh_exchange.cpp): global positions ---
    // One OBJ group: positions, then per face its corner uvs and normals.
    void write_obj(std::ostream& out, obj_file_info& info) override;
    // One MQO Object chunk; corners from the last to the first and v flipped, as
    // the MQO import reverses and flips them back.
    void write_mqo(std::ostream& out, mqo_file_info& info) override;
    // One 3DFACE entity per face.
    void write_dxf(std::ostream& out) override;

    // --- drawing (mesh/polygon_mesh_drawing.cpp) ---
    void draw(model_view_drawing& d) override;
    // The faces of the given arrays: the mesh's own (mesh_record_arrays) or its display
    // mesh's (display_elements).
    template <class Records>
    void draw_faces(model_view_drawing& d, bool selected_only, const Records& records);
    void draw_points(model_view_drawing& d);
    void draw_lines(model_view_drawing& d);
    // The grey shading of the current joint's weights.
    void draw_skin_weights(model_view_drawing& d);

    // --- picking and element selection (mesh/polygon_mesh_hit_test.cpp) ---
    bool hit_test(const screen_point& point, int range, int element_kinds, model_view& view, int* element_id,
                  int* layer, float* depth) override;
    void select_element(int element_id, bool value) override;
    bool is_element_selected(int element_id) const override;
    void select_all_elements(bool value, int element_kinds) override;
    void select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                   int element_kinds) override;
    void invert_element_selection(int element_kinds) override;
    vector element_position(int element_id) const override;
    vector selection_center(bool elements, int* count) const override;
    pelarn::bounding_box bounding_box() const override;
    vector selection_normal(int* count) const override;

    // --- moving elements (mesh/polygon_mesh_move.cpp) ---
    void begin_move() override;
    void move_elements(mover& m, bool selected_only) override;
    void end_move() override;

    // --- vertex merges (mesh/polygon_mesh_merge.cpp); a bound mesh refuses them ---
    void merge_selected() override;
    void merge_near(float threshold, bool select_only) override;
    // Every group of vertices closer than `threshold` to its lowest-index vertex becomes
    // one vertex at the group's mean; with `select_only` only selected vertices start
    // groups.
    void merge_near_vertices(float threshold, bool select_only);
    // merge_near_vertices when it joins at least two vertices, and then true.
    // Otherwise false, with the mesh left as it was: a merge that joins nothing still
    // renumbers, dropping corners repeated within a face and faces on one vertex set.
    bool merge_near_vertices_if_any(float threshold, bool select_only);
    // Welds the ends of every selected edge onto the two ends of the first one.
    void merge_selected_edges();

    // --- whole-mesh operations (mesh/polygon_mesh_whole_operations.cpp) ---
    // A bound mesh refuses with a message in the model view's message line.
    void delete_selected_elements() override;
    void hide_selected_vertices();
    void show_all_vertices();
    void fix_vertices(bool selected_only);
    void unfix_vertices(bool selected_only);
    // Turns over the faces of each connected piece that disagree with its majority.
    void conform_face_normals();
    // Bake one aid of the display mesh into the elements and clear its property, in
    // one history group; a bound mesh raises std::logic_error.
    void freeze_subdiv();
    void freeze_mirror();
    void freeze_thickness();
    // Moves vertices along their normals by their faces' displacement materials.
    void apply_displacement(bool selected_only);
    // Gives the selected faces the material; null (no material chosen) changes nothing.
    void attach_material(material* m) override;
    // The selected faces lose their material; one undo step when any face is selected.
    void release_material() override;

    // --- composing and dividing (mesh/polygon_mesh_compose.cpp) ---
    // True for an unbound partner mesh while this mesh is unbound; otherwise says why
    // in the model view's message line.
    bool can_compose(composable_model* other) override;
    // Appends the partner's elements where they stand in the scene and welds the
    // vertices within 0.1 of each other; the partner is left as it was.
    void compose(composable_model* other) override;
    // Moves the selected faces (and copies of what they use) and the selected vertices
    // and edges into a new mesh outside the document.
    model* divide() override;

    // --- extrusion (mesh/polygon_mesh_extrude.cpp); one edit from begin to end ---
    // A bound mesh refuses at begin (with a message) and ignores the other two steps.
    bool begin_extrude(const extrusion_settings& settings) override;
    // Places every copied vertex from where it started: the drag is absolute.
    void move_extrusion(const extrusion_settings& settings) override;
    void end_extrude(const extrusion_settings& settings) override;

    // --- adding and linking vertices (mesh/polygon_mesh_add_vertex.cpp) ---
    // A bound mesh refuses both with a message and answers false.
    bool link_vertex(int element_id, model_view& view, bool make_edge, bool make_face) override;
    bool add_vertex(const vector& position, model_view& view, bool make_edge, bool make_face) override;
    int last_vertex() const override { return last_vertex_index_; }
    void end_linking() override { last_vertex_index_ = -1; }
    // Appends a selected edge a-b unless one joins them; its index, or -1.
    int make_edge_between(int a, int b);
    // The faces the new edge closes (a quad's diagonal, or loops of three or four
    // edges), each facing against the view direction; how many were added.
    int make_faces_at_edge(int edge_index, const vector& view_direction);

    // --- knife (mesh/polygon_mesh_knife.cpp); a bound mesh refuses with a message ---
    void apply_drag_knife(model_view& view, const std::vector<screen_point>& path) override;
    void apply_sequential_knife(model_view& view, int element_id, const screen_point& click) override;
    // Puts a vertex on every cut edge at its ratio (from the edge's first vertex) and
    // splits the faces with cut edges; one edit.
    void knife_divide(const std::vector<bool>& cut, const std::vector<float>& ratios);
    // How a face with the given cut edges divides: a type 0..5 and the corner k it
    // counts from (see the divider table in the knife).
    static int get_face_div_type(const face& f, const std::vector<int>& split_offsets, int& k);

    // --- sequential selection (mesh/polygon_mesh_sequential_select.cpp) ---
    // From a clicked edge: its straight edge loop, or the strip of faces across it.
    void select_sequential_lines(int element_id, bool value, int element_kinds) override;
    void select_sequential_faces(int element_id, bool value, int element_kinds) override;

    // --- clay (mesh/polygon_mesh_clay.cpp) ---
    void begin_clay(const clay_args& args) override;
    void apply_clay(const clay_args& args) override;
    void end_clay() override;

    // --- uv facets (mesh/polygon_mesh_uv.cpp) ---
    void map_uv(const uv_mapper& mapper) override;
    void select_uv(int uv_id, bool value) override;
    bool is_uv_selected(int uv_id) const override;
    void select_all_uvs(bool value) override;
    void select_uvs_in_region(const selection_region& region, uv_view& view, bool value) override;
    uv uv_selection_center(bool selected_only, int& count) const override;
    void draw_uvs(uv_view_drawing& drawing) override;
    bool hit_test_uv(const screen_point& point, int range, uv_view& view, uv_view_click_info& hits) override;
    void begin_uv_move() override;
    void move_uvs(const uv_mover& mover, bool selected_only) override;
    void end_uv_move() override;
    void detach_uv() override;

    // --- element arrays (read access; changes go through an edit) ---
    const std::vector<vertex>& vertices() const { return vertices_; }
    const std::vector<edge>& edges() const { return edges_; }
    const std::vector<face>& faces() const { return faces_; }
    int vertex_count() const { return static_cast<int>(vertices_.size()); }
    int edge_count() const { return static_cast<int>(edges_.size()); }
    int face_count() const { return static_cast<int>(faces_.size()); }

    // Selection flags and the back state are view state: they change outside edits,
    // and each change counts a selection revision for what views keep of the elements.
    void set_vertex_select(int index, bool value)
    {
        vertices_[index].select = value;
        touch_selection(point_elements);
    }
    void set_edge_select(int index, bool value)
    {
        edges_[index].select = value;
        touch_selection(line_elements);
    }
    void set_face_select(int index, bool value)
    {
        faces_[index].select = value;
        touch_selection(plane_elements);
    }
    void set_uv_select(int face_index, int corner, bool value) { faces_[face_index].set_uv_selected(corner, value); }

    // --- element ids: vertices, edges, faces, then four uv points per face ---
    int edge_id(int edge_index) const { return vertex_count() + edge_index; }
    int face_id(int face_index) const { return vertex_count() + edge_count() + face_index; }
    int uv_id(int face_index, int corner) const
    {
        return vertex_count() + edge_count() + face_count() + 4 * face_index + corner;
    }
    bool is_vertex_id(int id) const { return id >= 0 && id < vertex_count(); }
    bool is_edge_id(int id) const { return id >= vertex_count() && id < vertex_count() + edge_count(); }
    bool is_face_id(int id) const
    {
        return id >= vertex_count() + edge_count() && id < vertex_count() + edge_count() + face_count();
    }
    bool is_uv_id(int id) const
    {
        const int first = vertex_count() + edge_count() + face_count();
        return id >= first && id < first + 4 * face_count();
    }
    int edge_index_of_id(int id) const { return id - vertex_count(); }
    int face_index_of_id(int id) const { return id - vertex_count() - edge_count(); }
    // The caller tests the id first; these do not.
    vertex& vertex_of_id(int id) { return vertices_[id]; }
    const vertex& vertex_of_id(int id) const { return vertices_[id]; }
    edge& edge_of_id(int id) { return edges_[edge_index_of_id(id)]; }
    const edge& edge_of_id(int id) const { return edges_[edge_index_of_id(id)]; }
    face& face_of_id(int id) { return faces_[face_index_of_id(id)]; }
    const face& face_of_id(int id) const { return faces_[face_index_of_id(id)]; }
    // A copy: a face keeps its corners' uvs and their selection flags apart.
    uv_point uv_point_of_id(int id) const;

    // --- edits ---
    // end_edit(record) closes one level; the outermost with `record` keeps the changes
    // as one undo record (when in the document), updates and fires the element events;
    // without `record` it drops the snapshot and does nothing else.
    void end_edit(bool record);
    bool is_editing() const { return edit_depth_ > 0; }
    // Normals and display mesh after a position-only change inside an edit; no event.
    void update_positions();
    // The update after an edit and after every undo or redo of one.
    void update_after_edit(bool skip_orgpos_update);
    // Rebuilds the display mesh with the aids named by the bits (inner_mirror, ...).
    void update_inner_mesh(int flags);
    // Rebuilds it with every aid when a change of materials left it out of date.
    void bring_inner_mesh_up_to_date()
    {
        if (inner_mesh_stale_) update_inner_mesh(inner_all);
    }

    // --- mesh-wide computations (those that change the arrays run inside an edit) ---
    // Rebuilds the edges from the faces in first-use order and appends extra_edges.
    void build_edges(const std::vector<edge>& extra_edges);
    // Copies of the edges no face uses, in index order.
    void detached_edges(std::vector<edge>& out) const;
    // Counts every change of what the mesh's drawing records are made of.
    std::uint64_t drawing_revision() const { return drawing_revision_; }
    // The vertices moved and the faces whose drawing records changed (each ascending)
    // since drawing revision `since`, when only moves of vertices came in between;
    // false when anything else changed (or the moves reach too far back or too wide).
    bool moves_since(std::uint64_t since, std::vector<int>& vertices, std::vector<int>& faces) const
    {
        return position_changes_.between(since, drawing_revision_, vertices, faces);
    }
    // Marks every vertex on the far side of the mesh as seen from the given eye (both
    // in global coordinates) `back`, the others `shown`; hidden vertices stay hidden.
    // The camera's eye, view direction and orthogonal flag decide.
    void update_back_vertices(const vector& eye, const vector& view_direction, bool orthogonal);
    // The same for the camera of a view.
    void update_back_vertices(const model_view_camera& camera);
    // Moves vertices along their normals by their faces' displacement materials; false
    // (and nothing moved) when no face has one.
    static bool displace_vertices(std::vector<vertex>& vertices, const std::vector<face>& faces,
                                  bool selected_only);
    // The same with the faces and uvs of a display mesh.
    static bool displace_vertices(std::vector<vertex>& vertices, const display_elements& display,
                                  bool selected_only);
    void reverse_faces(bool selected_only);
    // Removes the merged vertices, renumbers the faces and the free edges, drops what
    // became degenerate and duplicate, and rebuilds the edges; one nested edit.
    void apply_vertex_map(const vertex_map& map);
    void remove_duplicate_faces();

    // --- properties ---
    int subdiv_level() const { return subdiv_level_; }
    // Clamped to 0..max_subdiv_level.
    void set_subdiv_level(const int& level);
    mesh_mirror_dir mirror_dir() const { return mirror_dir_; }
    void set_mirror_dir(const mesh_mirror_dir& dir);
    float mirror_pos() const { return mirror_pos_; }
    void set_mirror_pos(const float& pos);
    bool mirror_interpolate() const { return mirror_interpolate_; }
    void set_mirror_interpolate(const bool& value);
    float thickness() const { return thickness_; }
    void set_thickness(const float& value);
    // Degrees.
    float crease_angle() const { return crease_angle_; }
    void set_crease_angle(const float& degrees);

    // The display mesh: empty when no aid is active. Never null. Made again first when
    // the faces' materials changed since it was last made.
    pelarn::inner_mesh& inner_mesh()
    {
        bring_inner_mesh_up_to_date();
        return *inner_mesh_;
    }
    const pelarn::inner_mesh& inner_mesh() const
    {
        // The models belong to the GUI thread, which alone reads and makes the display
        // mesh: making it here is as if it had been made with the change.
        const_cast<polygon_mesh*>(this)->bring_inner_mesh_up_to_date();
        return *inner_mesh_;
    }

    // --- skin binding (polygon_mesh_skin_model.cpp) ---
    pelarn::skeleton* bound_skeleton() const override { return bound_skeleton_; }
    void set_bound_skeleton(pelarn::skeleton* const& s) override;
    bool is_skin_editing() const { return skin_editing_; }
    void bind_skeleton(skin_binder& binder) override;
    void begin_skin_edit() override;
    void end_skin_edit() override;
    void deform() override;
    void update_joint_transforms() override;
    // Recomputes every orgpos from pos, the inverse of the deformation; only on a
    // bound mesh outside a skin edit.
    void update_skin_orgpos();
    const pelarn::skin_table& skin_table() const { return skin_table_; }

    // --- skin weight painting (polygon_mesh_skin_weights.cpp) ---
    void begin_paint(skin_weight_brush& painter) override;
    void paint_weights(const skin_weight_paint_args& args) override;
    void end_paint(skin_weight_brush& painter) override;
    void set_current_joint(pelarn::skeleton* s, int joint_id) override;
    int current_joint() const { return current_joint_; }
    // Sets every stroke target to the mean weight of the vertex's neighbours.
    virtual void smooth_skin_weights(int joint_id);

private:
    // One vertex of a move: where it stood at begin_move and whether the selection
    // (of it, an edge or a face it belongs to) moves it.
    struct move_record {
        vector start;
        bool moving = false;
    };
    // One vertex of a clay stroke: its global position at begin_clay, the global
    // direction of the normal and smoothing brushes, and the strongest weight the
    // stroke has given it.
    struct clay_record {
        vector start;
        vector dir;
        float weight = 0.0f;
    };

    // One vertex of an extrusion: its global position at begin_extrude and the unit
    // global direction it moves along; a zero direction for a vertex that stays.
    struct extrusion_record {
        vector start;
        vector direction;
    };

    friend class polygon_mesh_elements;
    friend class polygon_mesh_elements_memento;
    friend class face_material_memento;

    // On a mesh bound to a skeleton: shows the message in the model view's message line
    // and answers true, and the caller changes nothing.
    bool refuse_when_bound(const char* message) const;
    // The two merges of near vertices; with `only_if_joining`, nothing is done unless
    // two vertices join. True when the mesh was renumbered.
    bool merge_near_groups(float threshold, bool select_only, bool only_if_joining);
    void set_vertices_fix(bool selected_only, bool value);
    // The copying steps of begin_extrude, inside its edit.
    void extrude_points();
    void extrude_lines();
    void extrude_planes();
    // last_vertex_index_ while it names a vertex, else -1.
    int chain_end() const;
    // Bakes the display mesh step into the elements and clears its property.
    void freeze_aid(int step, const std::string& group_name, const std::function<void()>& clear_property);
    void connect_listeners();
    void on_property_changed(property_event_args e);
    // One listener for every mesh: it passes a removal from the document to the meshes
    // it concerns (every live mesh, in order of construction, when a material goes;
    // otherwise the removed bound meshes and the skins of removed skeletons), and an
    // addition to none.
    struct removal_places {
        std::unordered_map<const document_data*, std::size_t> place;
        bool any_material = false;
    };
    static void on_any_data_list_changing(const collection_changed_args<document_data*>& e);
    void on_data_list_changing(const collection_changed_args<document_data*>& e, const removal_places& removed);
    // The faces of each material, found by one walk over the faces and kept while the
    // faces stay as they were (the drawing revision, which every change of them moves).
    struct faces_of_materials {
        bool known = false;
        std::uint64_t revision = 0;
        std::unordered_map<const pelarn::material*, std::vector<int>> faces;
    };
    const faces_of_materials& faces_by_material();
    // Takes the removed materials off the faces that use them, as one undo record of
    // those faces alone: the removal of one material of thousands costs its own faces,
    // not a snapshot and a normals pass of the whole mesh.
    void clear_removed_materials(const std::unordered_set<const pelarn::material*>& gone);
    // After the faces' materials changed (their removal, its undo and redo): what the
    // materials feed is made again and the events of an edit are fired.
    void update_after_material_change();
    void remake_material_drawing();
    void raise_edit_events();
    void update_smoothing_directions();
    void on_bound_skeleton_changed(pelarn::skeleton* previous);
    // Everything a view may keep of the faces' records is out of date from here on.
    void touch_drawing()
    {
        ++drawing_revision_;
        forget_moves();
    }
    // A step of an edit or of the display mesh: inside an edit (or where one closes)
    // the edit's close says what changed; anywhere else it is a change of everything.
    void touch_edit_drawing()
    {
        ++drawing_revision_;
        if (edit_depth_ == 0 && !edit_closing_) forget_moves();
    }
    // No moves link an earlier revision to this one, and the layout changes.
    void forget_moves()
    {
        layout_revision_ = drawing_revision_;
        position_changes_.clear();
    }
    // Open where an edit closes (its outermost end, an undo, a redo), from the revision
    // before the edit: at its end the views learn the moves given to note_moves, or
    // else that everything changed (also when an exception leaves it).
    class edit_close_scope {
    public:
        edit_close_scope(polygon_mesh& mesh, std::uint64_t since);
        edit_close_scope(const edit_close_scope&) = delete;
        edit_close_scope& operator=(const edit_close_scope&) = delete;
        ~edit_close_scope();
        // `moved`: the only vertices the edit changed, and only where they stand.
        void note_moves(std::vector<int> moved);

    private:
        polygon_mesh& mesh_;
        std::uint64_t since_;
        // The notes of moves when it opened: an edit inside it (by a listener of its
        // events) that was noted on its own leaves this one's moves incomplete.
        std::uint64_t notes_at_open_;
        bool was_closing_;
        bool noted_ = false;
        std::vector<int> moved_;
    };
    // The selection flags of the element kinds named by the bits (point_elements, ...)
    // changed outside an edit.
    void touch_selection(int element_kinds)
    {
        for (int kind = 0; kind < 3; ++kind)
            if (element_kinds & (1 << kind)) ++selection_revisions_[kind];
    }
    // draw_faces into a context that keeps vertex records between passes: the records
    // are given once per change, each pass gives only the ranges of the faces it shows.
    template <class Records>
    void draw_faces_retained(model_view_drawing& d, bool selected_only, const Records& records);
    // The key of the vertices' position records, new after every change; after moves
    // alone `d` is given the moved vertices' records over those of the last key.
    std::uint64_t retained_positions_key(model_view_drawing& d);
    // Where each face's records start among those draw_faces_retained gives for the
    // mesh's own faces (-1 for a face of neither 3 nor 4 corners), made once per layout.
    const std::vector<int>& face_record_firsts();
    void fill_position_records(std::vector<model_view_drawing::retained_vertex>& out) const;
    // draw_faces giving every vertex (picking passes, contexts that keep nothing, edits).
    template <class Records>
    void draw_faces_given(model_view_drawing& d, bool selected_only, const Records& records);
    // Reads the skin table of a mesh bound to `s` into `table`, checking every count.
    void read_skin_table(document_serializer& s, pelarn::skeleton& bound, pelarn::skin_table& table) const;
    void write_skin_table(document_serializer& s) const;

    std::vector<vertex> vertices_;
    std::vector<edge> edges_;
    std::vector<face> faces_;
    std::unique_ptr<pelarn::inner_mesh> inner_mesh_;
    int subdiv_level_ = 0;
    float mirror_pos_ = 0.0f;
    mesh_mirror_dir mirror_dir_ = mesh_mirror_dir::none;
    bool mirror_interpolate_ = false;
    float thickness_ = 0.0f;
    float crease_angle_ = default_crease_angle;
    int edit_depth_ = 0;
    // Non-null only inside an edit.
    std::unique_ptr<polygon_mesh_elements_memento> elements_memento_;
    disconnector connections_;
    // The list of live meshes, in order of construction: a listener per mesh would make
    // every addition to the document call every mesh made before it.
    polygon_mesh* previous_live_ = nullptr;
    polygon_mesh* next_live_ = nullptr;
    static polygon_mesh* first_live_;
    static polygon_mesh* last_live_;
    static std::size_t removals_examined_;
    static std::size_t display_meshes_made_;
    // Tool state: filled by a tool's begin step, emptied by its end step.
    std::vector<move_record> move_records_;
    std::vector<clay_record> clay_records_;
    std::vector<extrusion_record> extrusion_base_;
    // The last vertex of the add-vertex chain, -1 for none; view state, not undone.
    int last_vertex_index_ = -1;
    std::vector<uv_point> uv_move_records_;
    // Not owned.
    pelarn::skeleton* bound_skeleton_ = nullptr;
    // True while a skin edit runs: orgpos is then not recomputed from pos.
    bool skin_editing_ = false;
    pelarn::skin_table skin_table_;
    // Non-null only inside an edit.
    std::unique_ptr<skin_table_memento> skin_memento_;
    // One {start, target} weight per vertex while a paint stroke is open.
    std::vector<std::pair<float, float>> paint_records_;
    // The painted stroke's joint; the edit it opened is closed for it even when the
    // painter has moved on to another joint.
    int painting_joint_ = -1;
    int current_joint_ = -1;
    // Counts the changes of what the faces' drawing records are made of: edits (their
    // opening and closing, since a view may draw in between), undo and redo, the
    // display mesh, skin deformation and reading.
    std::uint64_t drawing_revision_ = 0;
    faces_of_materials faces_of_materials_;
    // The display mesh holds the faces' materials as they were before a change of
    // materials alone: it is made again when next read (drawn, rendered, asked for),
    // once however many such changes came first (a script that deletes thousands of
    // materials one by one would otherwise subdivide the mesh again for each).
    bool inner_mesh_stale_ = false;
    // The drawing revision before the open edit began.
    std::uint64_t edit_start_revision_ = 0;
    // True while an edit closes (edit_close_scope).
    bool edit_closing_ = false;
    // The drawing revision of the last change other than moves of vertices: what the
    // walks over the mesh's own elements are made from.
    std::uint64_t layout_revision_ = 0;
    // The moves since then.
    mesh_position_changes position_changes_;
    // Count the changes outside edits of the selection flags of the vertices [0], edges
    // [1] and faces [2], and of the back states.
    std::uint64_t selection_revisions_[3] = {0, 0, 0};
    std::uint64_t back_revision_ = 0;
    // What the last walks over the elements for views that keep records found shown, in
    // which drawing states (mesh/polygon_mesh_drawing.cpp): every view draws from it
    // until a revision above changes. Not copied with the mesh.
    std::shared_ptr<mesh_drawing_runs> drawing_runs_;
    // The key the records of the mesh's own faces [0] and of the display mesh's [1]
    // were last given under, with what they were made from.
    struct retained_faces {
        std::uint64_t key = 0;
        std::uint64_t revision = 0;
        bool smooth = false;
        const void* vertex_data = nullptr;
        std::size_t vertex_count = 0;
        const void* face_data = nullptr;
        std::size_t face_count = 0;
    };
    retained_faces retained_faces_[2];
    // face_record_firsts and what it was made from.
    struct record_firsts {
        std::uint64_t layout = 0;
        const void* face_data = nullptr;
        std::size_t face_count = 0;
        std::vector<int> firsts;
    };
    record_firsts record_firsts_;
    // The key the records of the vertices' positions (for points and lines) were last
    // given under, with what they were made from.
    struct retained_positions {
        std::uint64_t key = 0;
        std::uint64_t revision = 0;
        const void* vertex_data = nullptr;
        std::size_t vertex_count = 0;
    };
    retained_positions retained_positions_;
    // What the back states of the vertices were last computed for (in local
    // coordinates); a change of the elements changes the revision.
    struct back_state {
        bool known = false;
        std::uint64_t revision = 0;
        const void* vertex_data = nullptr;
        std::size_t vertex_count = 0;
        const void* face_data = nullptr;
        std::size_t face_count = 0;
        vector eye;
        vector direction;
        bool orthogonal = false;
    };
    back_state back_state_;
    // The faces as the back test reads them, made again when the revision changes.
    struct back_face {
        vector corner;
        vector normal;
        int count = 0;
        int vertex_indices[4] = {0, 0, 0, 0};
    };
    std::vector<back_face> back_faces_;
    std::uint64_t back_faces_revision_ = 0;
    // update_back_vertices after moves alone: the states of the vertices around the
    // moved ones made again from the faces `changed`; true when any state changed.
    bool update_moved_back_vertices(const std::vector<int>& moved, const std::vector<int>& changed,
                                    const vector& local_eye, const vector& local_dir, bool orthogonal);
    // Per vertex, marks of update_moved_back_vertices; all 0 between calls.
    std::vector<unsigned char> back_marks_;
};

} // namespace pelarn
