// The OpenGL drawing context of one pass of a model view: what models and editors
// draw through `model_view_drawing` goes to GL here. Layers are the stencil
// reference of every fragment (the stencil is cleared to 255 and tested GL_LEQUAL),
// so a lower layer is never overdrawn by a higher one; in a picking pass every
// primitive carries the selection names [layer, object id, element].
//
// Object ids are given out per pass from 1 up (0 is no object) and turned back into
// objects with `object_of_id` before the pass ends.
//
// A display pass collects the vertices of points, lines, triangles and quads into
// arrays and draws each batch with one array call instead of several GL calls per
// vertex: the same primitives in the same order with the same attributes, so the same
// picture. Only the attributes that count are passed: the normal with lighting on,
// the colour with it off (no colour material is used), the texture coordinate with
// texturing on. Strips and loops stay in immediate mode. A material or lighting change
// inside an open primitive draws what was collected and finishes that primitive in
// immediate mode, as GL would have drawn it. Quads reach GL as two triangles each, split
// along the first corner's diagonal, whichever way they are drawn: GL leaves the split
// of a bent quad to the implementation, and Mesa's differs from one way to another.
//
// A display pass keeps the records drawers give through `draw_retained` in GL
// buffers (gl_retained_buffers), so a mesh hands over its vertices once per change
// and each frame only the ranges or indices of what it shows.
//
// After the window is cleared, a display pass also leaves out the points, lines and
// faces that would change no pixel (`drawn_pixel_coverage`): on a dense mesh in
// element editing most of its points fall on pixels other points of the same colour
// fill, and its lines and faces under the points' squares, which the stencil keeps
// them from overdrawing. A mesh draws its points before its faces when the pass asks
// (`points_before_faces`); the depth then differs under the points, so the pass
// watches for a later depth-tested primitive of a layer that could reach those pixels
// and the window draws such a frame again in the usual order. Faces and lines are
// tested a block at a time first: the box of a block of retained records (kept with
// the buffer, the same for every view) or of a run of lines' end points, projected
// once; a block that reaches no pixel is left out whole, and only the faces and lines
// of the other blocks are tested one by one. What the tests of a large call found is
// kept (`left_out_memo`) for a later frame that makes the same call over the same
// pixels, so a frame whose data and camera did not change tests nothing again. After a
// move of some vertices a call's lines and faces keep what was found for the records
// they were patched from, but in the blocks that hold a changed record (faces: the
// buffer's changed blocks; lines: those whose box held a moved point's old window
// position) or read a pixel whose stencil bound rose since (where a moved point's
// square was): those blocks are tested again. Nothing else that decides a leave-out
// changed: a line or face is left out by its own window box and the bounds under it.
// A run of points keeps the points it kept that did not move, and of the moved ones
// and those whose squares may touch where a moved one's square was, draws those whose
// squares the others do not cover: whatever the whole run paints, they paint.
//
// Small runs of retained points and lines drawn unlit and untextured (a mesh of a few
// edges, as a scene of many small objects has by the thousand) are not handed to GL
// one call each: their positions are collected, and every run that follows in the
// same state joins them, until something else is to be drawn, the state a run needs
// differs or the pass ends (`finish`); then all go to GL in one call, in the order
// they came, so the picture is the same. The faces of such meshes, drawn lit and
// untextured in one material, wait the same way, beside them: they go to GL before the
// points and lines that wait, which changes no pixel while those neither test nor
// write the depth, nor blend, and lie in a lower layer (which faces never overdraw);
// only the depth under those points and lines differs, watched as for points drawn
// before faces (see below), and a frame drawn again in the usual order keeps every
// face in its place. While anything waits, the state changes that matter to it (tests,
// layer, widths, blending, lighting, texturing, colour, material) are only noted and
// reach GL once it is drawn, so the changes every drawer makes and takes back between
// two such runs cost nothing; a change of the model matrix or the projection draws
// what waits first.
//
// A picking pass names every element apart, so each element is a primitive of its
// own; it collects each one's points and hands GL only those that can reach the pick
// box: a primitive whose points all lie beyond one plane of the pick volume (by a
// margin of half the box for points and lines, which may be drawn wide) is one GL would
// clip away whole and record no hit for; the selection names change in GL only before
// a primitive that is handed on. On a dense mesh that leaves GL a handful of primitives
// and name changes instead of every element's.
#pragma once
#include <map>
#include <vector>

#include "core/model_view_drawing.h"
#include "core/screen_point.h"
#include "models/view/drawn_object_ids.h"
#include "models/view/hidden_element_tests.h"
#include "models/view/ui/gl_retained_buffers.h"
#include "models/view/ui/pending_selection_names.h"

namespace pelarn {

class gl_model_view_drawing : public model_view_drawing {
public:
    // What a view keeps from one display pass to the next (see below).
    class view_state;

    // A display pass, with what the view keeps between passes.
    gl_model_view_drawing(model_view& view, view_state& kept);
    // A picking pass around `pick`, narrowed to a box of `pick_range` pixels.
    gl_model_view_drawing(model_view& view, const screen_point& pick, int pick_range);
    // Hands the batch buffer on to the next pass.
    ~gl_model_view_drawing() override;

    bool is_picking() const override { return picking_; }
    screen_point pick_point() const { return pick_; }

    void set_matrix(const matrix& m) override;
    matrix model_matrix() const { return matrix_; }
    void set_screen_mode(bool on);
    bool screen_mode() const { return screen_mode_; }
    void apply_projection();

    void enable_depth_test(bool enabled) override;
    void enable_lighting(bool enabled) override;
    void enable_face_culling(bool enabled) override;
    void enable_stencil_test(bool enabled);
    void enable_texture(bool enabled) override;
    void bind_texture(unsigned int texture_id) override;

    void set_layer(int layer) override;
    int layer() const override { return layer_; }
    void set_drawn_element(object* drawn, int element) override { set_drawn_object(drawn, element, false); }
    void set_drawn_object(object* drawn, int element, bool force);
    void reload_names();
    // The window was just cleared (colour, depth, stencil to 255): from here on points
    // and lines that cannot change a pixel are left out.
    void frame_cleared();

    int object_id_of(object* o);
    // std::invalid_argument "unknown object id" for an id never given out.
    object* object_of_id(int id) const;

    void set_color(const color_t<float>& c) override;
    color_t<float> color() const { return color_; }
    float alpha() const { return alpha_; }
    void set_alpha(float a) { alpha_ = a; }
    void set_line_width(float width) override;
    void set_point_size(float size) override;
    void set_blend(int source_factor, int destination_factor) override;
    void set_material(int parameter, const color_t<float>& c) override;
    void set_shininess(float value) override;
    // What GL holds for the front faces: a material colour parameter (not
    // `material_ambient_and_diffuse`) with its alpha, and the shininess.
    color_t<float> material(int parameter, float* alpha = nullptr) const;
    float shininess() const;
    void set_flat_material(const color_t<float>& c) override;

    void vertex(const vector& p) override;
    void normal(const vector& n) override;
    void tex_coord(const uv& t) override;

    // Display passes with fast drawing keep records in GL buffers (gl_retained_buffers)
    // and leave out the faces that would change no pixel.
    bool retains_vertices() const override;
    void draw_retained_indexed(std::uint64_t key, const std::function<void(std::vector<retained_vertex>&)>& fill,
                               int kind, const std::vector<unsigned int>& indices) override;
    bool points_before_faces() override;
    // In display passes that keep records: the buffer of `from_key` takes the ranges.
    void patch_retained(std::uint64_t key, std::uint64_t from_key, const std::vector<std::size_t>& ranges,
                        const std::vector<retained_vertex>& records) override;
    // For a second drawing of a frame: the usual order, no face left out.
    void keep_every_face();
    // Counts since the start, for tests and benchmarks: the points, lines and faces
    // left out, and the frames drawn a second time.
    static std::uint64_t primitives_left_out();
    // The points, lines and faces tested since the start (those a kept result decided
    // are not; of points, those reduced as a whole run or looked at after a move).
    static std::uint64_t primitives_tested();
    static std::uint64_t frames_drawn_again();
    // The projections loaded into GL since the start: one per pass and per change of
    // screen mode, never one per drawer.
    static std::uint64_t projections_loaded();
    // The draw calls display passes made since the start (each glBegin and array draw).
    static std::uint64_t draw_calls();
    // True when a depth-tested primitive was drawn where the depth may differ from the
    // usual order's (see points_before_faces): the frame is to be drawn again.
    bool depth_was_needed() const { return depth_was_needed_; }
    void draw_retained(std::uint64_t key, const std::function<void(std::vector<retained_vertex>&)>& fill, int kind,
                       const std::vector<int>& firsts, const std::vector<int>& counts) override;

    // Array drawing in display passes and the pick-volume test in picking passes; off
    // draws everything in plain immediate mode, for comparisons in tests and benchmarks.
    static void set_fast_drawing(bool on);
    static bool fast_drawing();

    // Draws the points and lines that wait (see above): before the frame is shown or
    // anything but this pass draws into it.
    void finish();

    // The defaults before every drawer: identity matrix, black, no blending, sizes 1,
    // depth and stencil tests on, culling by "hide_back", no lighting or texture,
    // layer 255, a white material, out of screen mode.
    void reset();

protected:
    void begin_primitive(int kind) override;
    void end_primitive() override;

private:
    // Closes an open primitive for a state change and reopens it after.
    template <class F>
    void outside_primitive(F change);

    // The attributes of one vertex; those that do not count stay 0.
    struct batch_vertex {
        float position[3];
        float normal[3];
        float color[4];
        float tex_coord[2];
    };
    // glBegin of a primitive that goes to GL as it comes: quads of a display pass as
    // triangles (see split_quad_vertex).
    void begin_immediate(int kind);
    // One corner of a quad drawn as it comes: the corners wait for the fourth and go to
    // GL as two triangles split along the first corner's diagonal, as every quad of a
    // display pass does (GL leaves the split to the implementation, and Mesa's
    // immediate mode takes either diagonal depending on where its own vertex store
    // stands, so a bent quad came out different from one frame of a scene to the next).
    void split_quad_vertex(const batch_vertex& v);
    // Draws the whole primitives collected so far and keeps an unfinished one.
    void flush_batch();
    void draw_batch(const batch_vertex* first, std::size_t count);
    // The first `whole` vertices of the batch without the points and lines that would
    // change no pixel (the batch itself when none is looked at).
    const std::vector<batch_vertex>& leave_out_unseen(std::size_t whole);
    static std::uint64_t& draw_call_count();
    // Before every primitive handed to GL: notes a depth-tested one drawn where the
    // depth may differ from the usual order's.
    void note_draw()
    {
        if (depth_test_ != 0 && layer_ <= depth_differs_up_to_) depth_was_needed_ = true;
    }
    // The state that decides how what waits is drawn.
    struct waiting_state {
        int depth_test;
        bool stencil_test;
        int face_culling;
        int lighting;
        int texturing;
        int layer;
        float line_width;
        float point_size;
        bool blending;
        int blend_source;
        int blend_destination;
        float color[4];
        // Ambient, diffuse, specular, emission; the shininess. Not known until the
        // first reset.
        bool material_known;
        float material[4][4];
        float shininess;
        // The same for points and lines drawn unlit (the material aside), and for
        // lit faces (the colour and widths aside).
        bool same_unlit(const waiting_state& o) const;
        bool same_lit(const waiting_state& o) const;
    };
    waiting_state state_now() const;
    // Points, lines or faces wait: state changes are noted, not yet given to GL.
    bool waiting() const { return !waiting_positions_.empty() || !waiting_faces_.empty(); }
    // Hands the indexed positions to the waiting ones when the run may wait; false
    // when it is to be drawn at once.
    bool join_waiting(const std::vector<float>& positions, int kind, const std::vector<unsigned int>& drawn);
    // Hands the kept ranges of the records to the waiting faces when they may wait;
    // false when they are to be drawn at once.
    bool join_waiting_faces(const std::vector<retained_vertex>& records, int kind);
    // Gives GL what differs between two states.
    void give_state(const waiting_state& from, const waiting_state& to);
    // Draws what waits (faces, then points or lines), then gives GL every state
    // change noted meanwhile.
    void draw_waiting();
    // Before a material or lighting change: an open batch goes on in immediate mode.
    void leave_batching();
    void restore_current_attributes() const;
    // Picking: the product of GL's projection and modelview, read after each change.
    void read_clip_matrix();
    // After a change of the model matrix alone: GL's modelview again, over the
    // projection loaded last.
    void load_model_matrix();
    bool outside_pick_volume() const;

    model_view& gl_view_;
    // Null in a picking pass.
    view_state* kept_between_passes_ = nullptr;
    bool picking_ = false;
    screen_point pick_;
    int pick_range_ = 1;
    drawn_object_ids ids_;
    object* current_object_ = nullptr;
    int current_element_ = 0;
    int layer_ = default_layer;
    matrix matrix_;
    bool screen_mode_ = false;
    // What apply_projection last gave GL in this pass: a model matrix then takes only a
    // load of the modelview (none when it is the one GL holds), the projection and the
    // view's matrix staying as they are for the whole pass.
    bool projection_held_ = false;
    matrix held_matrix_;
    // The view's matrix in GL's column order, and GL's projection where the clip
    // matrix is read.
    matrix held_view_;
    float held_projection_[16] = {};
    // GL's material is the one reset gives (white, no specular, emission or shine),
    // as this pass set it last.
    // The material of the lit faces that follow (see waiting_state).
    bool material_known_ = false;
    float material_[4][4] = {};
    float shininess_ = 0.0f;
    color_t<float> color_{0.0f, 0.0f, 0.0f};
    float alpha_ = 1.0f;

    // The current vertex attributes, as GL holds them outside array draws.
    float current_normal_[3] = {0.0f, 0.0f, 1.0f};
    float current_color_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float current_tex_coord_[2] = {0.0f, 0.0f};
    // Whether lighting and texturing are on; -1 while not known (both kept).
    int lighting_ = -1;
    int texturing_ = -1;
    bool batching_ = false;
    // Picking: the open primitive's points wait for the test against the pick volume.
    bool pick_collecting_ = false;
    std::vector<float> pick_points_;
    pending_selection_names pending_names_;
    int batch_kind_ = no_primitive;
    // The open primitive is quads going to GL as triangles, and its corners so far.
    bool splitting_quads_ = false;
    batch_vertex quad_corners_[4] = {};
    int quad_corner_count_ = 0;
    // What GL holds, as far as the pixel coverage needs it; unknown counts as the
    // state in which nothing is left out.
    int depth_test_ = -1;
    bool blending_ = true;
    bool stencil_test_ = false;
    float point_size_ = 0.0f;
    float line_width_ = 0.0f;
    // Culling and the blend factors as last set; -1 while not known.
    int face_culling_ = -1;
    int blend_source_ = -1;
    int blend_destination_ = -1;
    // The positions of the points or lines that wait, their kind and their state.
    std::vector<float> waiting_positions_;
    int waiting_kind_ = no_primitive;
    waiting_state waiting_state_{};
    // The waiting faces' triangles, a position and a normal a corner, and their state.
    std::vector<float> waiting_faces_;
    waiting_state faces_state_{};
    // What GL holds while anything waits: the state when the first of it came.
    waiting_state held_state_{};
    std::vector<batch_vertex> kept_;
    bool every_face_ = false;
    // Stencil values up to which the depth may differ from the usual order's; -1: none.
    int depth_differs_up_to_ = -1;
    bool depth_was_needed_ = false;
    // The kept ranges of quads as counts of their triangles' corners, each drawn from
    // the start of the quads' corners.
    std::vector<int> quad_corner_counts_;
    std::vector<const void*> quad_corner_starts_;
    // Taken over from the previous pass, so that no pass allocates (and the system
    // zeroes) a fresh buffer of the batch's size.
    std::vector<batch_vertex> batch_;
    // The tests of what would change no pixel, with the clip matrix and viewport they
    // read (picking reads the clip matrix too).
    hidden_element_tests tests_;
};

// Memory a view's display passes hand on from one to the next, so that no pass
// allocates (and the system zeroes) it afresh: the batch buffer with its capacity,
// and the corners of quads' triangles for batches drawn from memory.
class gl_model_view_drawing::view_state {
    friend class gl_model_view_drawing;
    // The corners of at least `quads` quads' triangles (a batch holds a few thousand
    // quads at most).
    const unsigned int* quad_corners(std::size_t quads)
    {
        gl_retained_buffers::append_quad_corners(quad_corners_, quads);
        return quad_corners_.data();
    }
    std::vector<batch_vertex> spare_batch_;
    std::vector<unsigned int> quad_corners_;
};

} // namespace pelarn
