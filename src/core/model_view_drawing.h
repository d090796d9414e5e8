// The drawing context of one pass of a model view, as everything drawn into the view
// sees it: models, editors and materials draw only through this face, so none of
// them needs a window or GL header. The view's OpenGL implementation derives from it;
// tests record the calls instead.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/color.h"
#include "core/config_colors.h"
#include "core/matrix.h"
#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

class model_view;
class object;

class model_view_drawing {
public:
    // Primitive kinds.
    static constexpr int points = 0;
    static constexpr int lines = 1;
    static constexpr int line_loop = 2;
    static constexpr int line_strip = 3;
    static constexpr int triangles = 4;
    static constexpr int triangle_fan = 6;
    static constexpr int quads = 7;
    static constexpr int polygon = 9;

    // Layers: the stencil reference of what is drawn and the first picking name. A
    // lower layer is never overdrawn by a higher one and wins picking.
    static constexpr int handle_layer = 0;
    static constexpr int editor_layer = 1;
    static constexpr int point_layer = 2;
    static constexpr int line_layer = 3;
    static constexpr int face_layer = 4;
    static constexpr int plane_layer = 5;
    static constexpr int default_layer = 255;

    static constexpr int no_primitive = -1;

    // Blend factors: the weight of the colour drawn (source) and of the colour already
    // in the pixel (destination).
    static constexpr int blend_zero = 0;
    static constexpr int blend_one = 1;
    static constexpr int blend_source_color = 2;
    static constexpr int blend_destination_color = 3;

    // The view drawn into; null for a context that draws into no view (tests of
    // drawers that do not read the view).
    explicit model_view_drawing(model_view* view = nullptr) : view_(view) {}
    model_view_drawing(const model_view_drawing&) = delete;
    model_view_drawing& operator=(const model_view_drawing&) = delete;
    virtual ~model_view_drawing() = default;

    model_view* view() const { return view_; }

    // True in a picking pass, false in a display pass.
    virtual bool is_picking() const = 0;

    // The model matrix of what follows.
    virtual void set_matrix(const matrix& m) = 0;

    virtual void enable_depth_test(bool enabled) = 0;
    virtual void enable_lighting(bool enabled) = 0;
    virtual void enable_face_culling(bool enabled) = 0;
    // Closes and reopens an open primitive around the change.
    virtual void enable_texture(bool enabled) = 0;
    // A shared texture id; closes and reopens an open primitive around the change.
    virtual void bind_texture(unsigned int texture_id) = 0;

    virtual void set_layer(int layer) = 0;
    virtual int layer() const = 0;

    // The picking names of what follows: (layer, the object's id in this pass,
    // element). A display pass ignores it.
    virtual void set_drawn_element(object* drawn, int element) = 0;

    // An RGB colour; the current alpha is kept.
    virtual void set_color(const color_t<float>& c) = 0;
    virtual void set_line_width(float width) = 0;
    virtual void set_point_size(float size) = 0;
    // The blend factors of what follows (one, zero: no blending).
    virtual void set_blend(int source_factor, int destination_factor) = 0;
    // Ambient and diffuse in the colour, shininess 0, no specular and no emission,
    // alpha 1 and blending (one, zero): an untextured surface of one colour.
    virtual void set_flat_material(const color_t<float>& c) = 0;

    // Material colour parameters.
    static constexpr int material_ambient = 0;
    static constexpr int material_diffuse = 1;
    static constexpr int material_specular = 2;
    static constexpr int material_emission = 3;
    static constexpr int material_ambient_and_diffuse = 4;

    // One material colour parameter of the lit faces that follow (front and back), with
    // the current alpha. Every face that is drawn lit sets all of its material, so no
    // setting of the face drawn before it stays in effect.
    virtual void set_material(int parameter, const color_t<float>& c) = 0;
    void set_material_color(const color_t<float>& c) { set_material(material_ambient_and_diffuse, c); }
    void set_ambient(const color_t<float>& c) { set_material(material_ambient, c); }
    void set_diffuse(const color_t<float>& c) { set_material(material_diffuse, c); }
    void set_specular(const color_t<float>& c) { set_material(material_specular, c); }
    void set_emission(const color_t<float>& c) { set_material(material_emission, c); }
    // The specular exponent of the lit faces that follow (front and back).
    virtual void set_shininess(float value) = 0;

    // Opens a primitive of one of the kinds above; std::logic_error "alread begun"
    // while one is open.
    void begin(int kind);
    // Closes the open primitive; std::logic_error "not begun" when none is.
    void end();
    bool in_primitive() const { return primitive_ != no_primitive; }
    int primitive() const { return primitive_; }

    // Inside a primitive: one point, and the normal of the points that follow.
    virtual void vertex(const vector& p) = 0;
    virtual void normal(const vector& n) = 0;
    // Inside a primitive: the texture coordinate of the points that follow.
    virtual void tex_coord(const uv& t) = 0;

    // One vertex of the records a drawer keeps for many passes.
    struct retained_vertex {
        float position[3];
        float normal[3];
        float tex_coord[2];
    };
    // Where records given once are drawn from later passes without being given again:
    // true in display passes of a context that keeps them.
    virtual bool retains_vertices() const { return false; }
    // Draws, outside a primitive, the ranges [firsts[i], firsts[i] + counts[i]) of the
    // records known by `key` as primitives of `kind`, with the current colour and
    // state; each vertex carries its normal, and its texture coordinate while texturing
    // is on. `fill` gives the records when the context does not hold those of `key`:
    // a drawer takes a new key whenever its records would change, and never uses one
    // key for two different sets. This default gives every vertex of the ranges through
    // begin, normal, tex_coord, vertex and end.
    virtual void draw_retained(std::uint64_t key, const std::function<void(std::vector<retained_vertex>&)>& fill,
                               int kind, const std::vector<int>& firsts, const std::vector<int>& counts);
    // Draws, outside a primitive, the records of `key` at `indices` (their positions
    // only; each vertex takes the current normal, colour and texture coordinate) as
    // primitives of `kind`. Keys and `fill` as for draw_retained. This default gives
    // every vertex through begin, vertex and end.
    virtual void draw_retained_indexed(std::uint64_t key,
                                       const std::function<void(std::vector<retained_vertex>&)>& fill, int kind,
                                       const std::vector<unsigned int>& indices);
    // A key no other caller of draw_retained has had in this process.
    static std::uint64_t new_retained_key();
    // Says, outside a primitive, that the records of the new `key` are those of
    // `from_key` but in the ranges [ranges[2i], ranges[2i + 1]), whose records `records`
    // holds one range after the other. A context that holds the records of `from_key`
    // takes them over for `key` (and no longer knows `from_key`); any other ignores
    // the call, and a draw under `key` then gives every record through its fill, as
    // always. This default ignores it.
    virtual void patch_retained(std::uint64_t /*key*/, std::uint64_t /*from_key*/,
                                const std::vector<std::size_t>& /*ranges*/,
                                const std::vector<retained_vertex>& /*records*/)
    {
    }
    // True when a mesh in element editing may draw its points before its faces: the
    // stencil keeps the faces off the points' pixels, so every colour comes out the
    // same, and only the depth under the points differs, which such a context watches
    // (it draws the frame again in the usual order when something later reads it).
    virtual bool points_before_faces() { return false; }

    // A drawing colour of the configuration, read from the store at its first use in
    // the pass: the settings do not change while a pass draws, and a scene of many
    // models would look it up by name for every model.
    color_t<float> configured_color(config_color which);

protected:
    virtual void begin_primitive(int kind) = 0;
    virtual void end_primitive() = 0;

private:
    model_view* view_;
    int primitive_ = no_primitive;
    std::array<color_t<float>, config_color_table.size()> configured_colors_{};
    // Bit i: configured_colors_[i] is read.
    unsigned configured_read_ = 0;
};

} // namespace pelarn
