// The OpenGL drawing context of one frame, picking pass or image of the UV view:
// what the view, the UV tools and the meshes draw through `uv_view_drawing` goes to
// GL here. The layer is the stencil reference of every fragment (the stencil is
// cleared to 255 and tested GL_LEQUAL), so a lower layer stays on top; in a picking
// pass every named primitive carries the selection names (layer, object id, element).
//
// State calls that GL ignores inside glBegin/glEnd (stencil function, point size,
// line width, texture binding, projection) end the open primitive, take effect and
// reopen it, so a layer or size change in the middle of a primitive is never lost.
//
// A display pass collects points and separate lines, each vertex with its colour,
// and draws each batch with one array call: the same primitives in the same order,
// so the same picture, without two GL calls per uv of a dense mesh. A state change
// draws what was collected first.
//
// A picking pass gives GL a point only when it can reach the pick square: the names
// of a point change in GL (an end, a name-stack change and a new begin) only before a
// point that is handed on, so a dense mesh costs a handful of GL calls per pick, not
// several per uv.
//
// Object ids are given out per context from 1 up (0 is no object) and turned back
// into objects with `object_of_id` by the same context.
#pragma once
#include <vector>

#include "core/screen_point.h"
#include "models/view/drawn_object_ids.h"
#include "models/view/uv_view_drawing.h"
#include "models/view/ui/pending_selection_names.h"

namespace pelarn {

class gl_uv_view_drawing : public uv_view_drawing {
public:
    // A pass over the view's visible rectangle.
    explicit gl_uv_view_drawing(uv_view& view);
    // A picking pass around `pick`, the pick square `pick_range` pixels wide.
    gl_uv_view_drawing(uv_view& view, const screen_point& pick, int pick_range);
    // A pass into an image of the given size showing the rectangle lo..hi.
    gl_uv_view_drawing(uv_view& view, const uv& lo, const uv& hi, int width, int height);

    bool is_picking() const override { return picking_; }
    screen_point pick_point() const { return pick_; }

    void set_layer(int layer) override;
    int layer() const override { return layer_; }
    void set_color(const color_t<float>& c) override;
    color_t<float> color() const { return color_; }
    void set_alpha(float a);
    float alpha() const { return alpha_; }
    void set_point_size(float size) override;
    void set_line_width(float width) override;
    float point_size() const;
    float line_width() const;
    void set_drawn_object(object* drawn, int element) override { set_names(drawn, element, false); }
    void clear_names() override;
    // Any GL capability by its enum, outside an open primitive; the two below are
    // its shorthands.
    void enable(unsigned int capability, bool enabled);
    bool is_enabled(unsigned int capability) const;
    void enable_stencil_test(bool enabled) override;
    void enable_texture(bool enabled);
    void bind_texture(unsigned int texture);
    // Switches between the uv projection and window pixels (x right, y down); in
    // pixel mode `vertex` takes (x, y) pixels in place of (u, v).
    void set_pixel_mode(bool on);
    bool pixel_mode() const { return pixel_mode_; }
    // The projection of the current mode, with the pick matrix in a picking pass.
    void apply_projection();
    // The state every drawing step starts from: no names, black, sizes 1, stencil
    // test on, no texture, layer 255, uv projection.
    void reset();

    void vertex(const uv& t) override;

    int object_id_of(object* o);
    // std::invalid_argument "unknown object id" for an id this context never gave out.
    object* object_of_id(int id) const;

protected:
    void begin_primitive(int kind) override;
    void end_primitive() override;

private:
    void set_names(object* drawn, int element, bool force);
    template <class F>
    void outside_primitive(F change);
    // Picking: whether a point drawn at t can touch the pick square.
    bool point_reaches_pick(const uv& t) const;
    // Draws the whole primitives collected so far and keeps an unfinished one.
    void flush_batch();

    uv_view& gl_view_;
    bool picking_ = false;
    screen_point pick_;
    int pick_range_ = 1;
    uv lo_, hi_;
    int width_ = 0, height_ = 0;
    drawn_object_ids ids_;
    object* current_object_ = nullptr;
    int current_element_ = 0;
    int layer_ = default_layer;
    bool pixel_mode_ = false;
    color_t<float> color_{0.0f, 0.0f, 0.0f};
    float alpha_ = 1.0f;
    float point_size_ = 1.0f;
    // The names the next vertex handed to GL must carry.
    pending_selection_names pending_names_;
    // Display passes: the open points or lines primitive is collected here, six
    // floats (u, v, r, g, b, a) a vertex.
    bool batching_ = false;
    std::vector<float> batch_;
    // A primitive is open in GL (it may lag behind the context's own begin while a
    // picking pass skips points).
    bool gl_open_ = false;
};

} // namespace pelarn
