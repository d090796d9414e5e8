// The drawing context of one frame, picking pass or image of a UV view, as the meshes
// and the UV tools see it: they draw only through this face, in (u, v) coordinates,
// so none of them needs a window or GL header. The view's OpenGL implementation
// derives from it; tests record the calls instead.
//
// Layers are the stencil reference of what is drawn and the first picking name: a
// lower layer is never overdrawn by a higher one and wins picking (0 handle parts,
// 2 uv points, 3 uv lines, 255 the rest).
#pragma once
#include "core/color.h"
#include "core/uv.h"

namespace pelarn {

class object;
class uv_view;

class uv_view_drawing {
public:
    // Primitive kinds, numbered as OpenGL numbers them.
    static constexpr int points = 0;
    static constexpr int lines = 1;
    static constexpr int line_loop = 2;
    static constexpr int quads = 7;
    static constexpr int polygon = 9;

    static constexpr int handle_layer = 0;
    static constexpr int point_layer = 2;
    static constexpr int line_layer = 3;
    static constexpr int default_layer = 255;

    static constexpr int no_primitive = -1;

    explicit uv_view_drawing(uv_view* view = nullptr) : view_(view) {}
    uv_view_drawing(const uv_view_drawing&) = delete;
    uv_view_drawing& operator=(const uv_view_drawing&) = delete;
    virtual ~uv_view_drawing() = default;

    uv_view* view() const { return view_; }
    virtual bool is_picking() const = 0;

    virtual void set_layer(int layer) = 0;
    virtual int layer() const = 0;
    virtual void set_color(const color_t<float>& c) = 0;
    virtual void set_point_size(float size) = 0;
    virtual void set_line_width(float width) = 0;
    // The picking names of what follows (layer, the object's id in this pass,
    // element); a null object draws without names. A drawing pass ignores it.
    virtual void set_drawn_object(object* drawn, int element) = 0;
    // No names for what follows; a drawing pass ignores it.
    virtual void clear_names() { set_drawn_object(nullptr, 0); }
    // The stencil test that keeps lower layers on top; a recording context ignores it.
    virtual void enable_stencil_test(bool enabled) { (void)enabled; }

    // Opens a primitive; std::logic_error "already begun" while one is open.
    void begin(int kind);
    // Closes it; std::logic_error "not begun" when none is open.
    void end();
    bool in_primitive() const { return primitive_ != no_primitive; }
    int primitive() const { return primitive_; }

    // Inside a primitive: one point at (u, v).
    virtual void vertex(const pelarn::uv& t) = 0;

protected:
    virtual void begin_primitive(int kind) = 0;
    virtual void end_primitive() = 0;

private:
    uv_view* view_;
    int primitive_ = no_primitive;
};

} // namespace pelarn
