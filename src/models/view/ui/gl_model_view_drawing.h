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
// immediate mode, as GL would have drawn it.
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

namespace pelarn {

class gl_model_view_drawing : public model_view_drawing {
public:
    // A display pass.
    explicit gl_model_view_drawing(model_view& view);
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
    void set_material_color(const color_t<float>& c);
    void set_flat_material(const color_t<float>& c) override;

    void vertex(const vector& p) override;
    void normal(const vector& n) override;
    void tex_coord(const uv& t) override;

    // Array drawing in display passes and the pick-volume test in picking passes; off
    // draws everything in plain immediate mode, for comparisons in tests and benchmarks.
    static void set_fast_drawing(bool on);
    static bool fast_drawing();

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
    // Draws the whole primitives collected so far and keeps an unfinished one.
    void flush_batch();
    // Before a material or lighting change: an open batch goes on in immediate mode.
    void leave_batching();
    void restore_current_attributes() const;
    // Picking: the product of GL's projection and modelview, read after each change.
    void read_clip_matrix();
    bool outside_pick_volume() const;
    void apply_pending_names();

    model_view& gl_view_;
    bool picking_ = false;
    screen_point pick_;
    int pick_range_ = 1;
    drawn_object_ids ids_;
    object* current_object_ = nullptr;
    int current_element_ = 0;
    int layer_ = default_layer;
    matrix matrix_;
    bool screen_mode_ = false;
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
    // The selection names the next primitive given to GL carries.
    bool names_pending_ = false;
    unsigned int pending_names_[3] = {0, 0, 0};
    int pending_name_count_ = 0;
    float clip_matrix_[16] = {};
    int batch_kind_ = no_primitive;
    // Taken over from the previous pass, so that no pass allocates (and the system
    // zeroes) a fresh buffer of the batch's size.
    std::vector<batch_vertex> batch_;
};

} // namespace pelarn
