/*
 * Turns the drawing calls of a UV view into fixed-function OpenGL, for display or for picking.
 * Callers open a primitive, give its vertices and close it. When displaying, points and lines
 * gather in a batch that is drawn from client arrays, while other kinds go straight to glBegin and
 * glEnd. State changes may come in the middle of a primitive, so they first flush the batch or
 * close the open primitive. When picking, names wait until a primitive is about to take them, and
 * points far from the pick square never reach GL.
 */
#include "models/view/ui/gl_uv_view_drawing.h"

#include <cmath>
#include <stdexcept>

#include <GL/gl.h>
#include <GL/glu.h>

#include "models/view/uv_view.h"
#include "models/view/ui/shared_gl_window.h"
#include "util/error.h"

namespace pelarn {

namespace {

// Half the depth of the projection's box; vertices have z = 0, which the look-at puts at -1, well
// inside it.
constexpr double gl_uv_depth = 1000000.0;

} // namespace

gl_uv_view_drawing::gl_uv_view_drawing(uv_view& view)
    : uv_view_drawing(&view), gl_view_(view), lo_(view.visible_min()), hi_(view.visible_max()),
      width_(view.client_width()), height_(view.client_height())
{
}

gl_uv_view_drawing::gl_uv_view_drawing(uv_view& view, const screen_point& pick, int pick_range)
    : gl_uv_view_drawing(view)
{
    // A range below 1 becomes 1, since gluPickMatrix needs a width and height above zero.
    picking_ = true;
    pick_ = pick;
    pick_range_ = pick_range < 1 ? 1 : pick_range;
}

gl_uv_view_drawing::gl_uv_view_drawing(uv_view& view, const uv& lo, const uv& hi, int width, int height)
    : uv_view_drawing(&view), gl_view_(view), lo_(lo), hi_(hi), width_(width), height_(height)
{
}

// GL refuses state changes between glBegin and glEnd, so `change` runs with none open. Vertices
// batched so far are drawn first, under the old state. An immediate primitive starts afresh
// afterwards: vertices given before the change do not join those after it.
template <class F>
void gl_uv_view_drawing::outside_primitive(F change)
{
    if (batching_) {
        flush_batch();
        change();
        return;
    }
    const bool open = gl_open_;
    if (open) glEnd();
    change();
    if (open) glBegin(static_cast<GLenum>(primitive()));
}

void gl_uv_view_drawing::begin_primitive(int kind)
{
    if (!picking_ && (kind == points || kind == lines)) {
        batching_ = true;
        batch_.clear();
        return;
    }
    // Picking defers the begin to the first point that reaches the pick square.
    if (picking_ && kind == points) return;
    // Names must be in place before glBegin, as GL takes no name changes inside a primitive.
    pending_names_.apply();
    glBegin(static_cast<GLenum>(kind));
    gl_open_ = true;
}

void gl_uv_view_drawing::end_primitive()
{
    if (batching_) {
        flush_batch();
        batching_ = false;
        batch_.clear();
        // Colours set while batching went only into the fields, so GL gets the last one here even
        // when the flush drew nothing.
        glColor4f(color_.r, color_.g, color_.b, alpha_);
        return;
    }
    // Nothing is open when picking points of which none reached the square.
    if (gl_open_) glEnd();
    gl_open_ = false;
}

void gl_uv_view_drawing::set_layer(int layer)
{
    layer_ = layer;
    // A fragment passes where the layer is at most the stored stencil value: layer 3 draws over 3
    // or 5, not over 2.
    outside_primitive([layer] { glStencilFunc(GL_LEQUAL, layer, ~0u); });
    // Forced because the names include the layer, which may change while object and element stay
    // the same.
    set_names(current_object_, current_element_, true);
}

void gl_uv_view_drawing::set_color(const color_t<float>& c)
{
    color_ = c;
    // A batch carries each vertex's colour; the current colour is set after its draw.
    if (!batching_) glColor4f(c.r, c.g, c.b, alpha_);
}

void gl_uv_view_drawing::set_alpha(float a)
{
    alpha_ = a;
    if (!batching_) glColor4f(color_.r, color_.g, color_.b, a);
}

void gl_uv_view_drawing::set_point_size(float size)
{
    // Kept beside GL's own value for point_reaches_pick, which adds half of it to its reach.
    point_size_ = size;
    outside_primitive([size] { glPointSize(size); });
}

void gl_uv_view_drawing::set_line_width(float width)
{
    outside_primitive([width] { glLineWidth(width); });
}

float gl_uv_view_drawing::point_size() const
{
    GLfloat v = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &v);
    return v;
}

float gl_uv_view_drawing::line_width() const
{
    GLfloat v = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &v);
    return v;
}

void gl_uv_view_drawing::enable(unsigned int capability, bool enabled)
{
    outside_primitive(
        [capability, enabled] { shared_gl_window::set_enabled(static_cast<GLenum>(capability), enabled); });
}

void gl_uv_view_drawing::enable_stencil_test(bool enabled) { enable(GL_STENCIL_TEST, enabled); }

void gl_uv_view_drawing::enable_texture(bool enabled) { enable(GL_TEXTURE_2D, enabled); }

bool gl_uv_view_drawing::is_enabled(unsigned int capability) const
{
    GLboolean v = GL_FALSE;
    glGetBooleanv(static_cast<GLenum>(capability), &v);
    return v == GL_TRUE;
}

void gl_uv_view_drawing::bind_texture(unsigned int texture)
{
    outside_primitive([texture] { shared_gl_window::set_texture_nearest_filter(texture); });
}

void gl_uv_view_drawing::set_names(object* drawn, int element, bool force)
{
    if (!picking_) {
        current_object_ = drawn;
        current_element_ = element;
        return;
    }
    const bool changed = drawn != current_object_ || element != current_element_ || force;
    current_object_ = drawn;
    current_element_ = element;
    if (!changed) return;
    if (drawn)
        pending_names_.set(layer_, object_id_of(drawn), element);
    else
        pending_names_.set_none();
    // Lines, loops and polygons take their names now; points when one is handed on.
    if (gl_open_ && primitive() != points) {
        glEnd();
        pending_names_.apply();
        glBegin(static_cast<GLenum>(primitive()));
    }
}

void gl_uv_view_drawing::clear_names()
{
    if (!picking_) return;
    set_names(nullptr, 0, true);
}

// Brings the point to window pixels, with y growing downwards, and compares it with the pick on
// each axis. With u from 0 to 1 over 200 pixels, u = 0.25 gives x = 50; a pick range of 5 and
// point size of 3 reach 2.5 + 1.5 + 1 = 5 pixels.
bool gl_uv_view_drawing::point_reaches_pick(const uv& t) const
{
    double x = t.u, y = t.v;
    if (!pixel_mode_) {
        const double su = (hi_.u - lo_.u) / width_, sv = (hi_.v - lo_.v) / height_;
        x = (t.u - lo_.u) / su;
        y = (hi_.v - t.v) / sv;
    }
    // Half the square plus half the point, with a pixel to spare for rounding.
    const double reach = pick_range_ / 2.0 + point_size_ / 2.0 + 1.0;
    return std::fabs(x - pick_.x) <= reach && std::fabs(y - pick_.y) <= reach;
}

void gl_uv_view_drawing::flush_batch()
{
    const std::size_t per = primitive() == lines ? 2 : 1;
    const std::size_t vertices = batch_.size() / 6;
    // Only complete lines are drawn: of 7 vertices 6 go out, and the seventh stays at the front of
    // the batch to meet its other end.
    const std::size_t whole = vertices / per * per;
    if (whole > 0) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // Each vertex is six floats, u, v and then the colour with alpha, so colours start two
        // floats in. The pointers are given anew at each flush because the vector may have moved
        // as it grew.
        glVertexPointer(2, GL_FLOAT, 6 * sizeof(float), batch_.data());
        glColorPointer(4, GL_FLOAT, 6 * sizeof(float), batch_.data() + 2);
        glDrawArrays(static_cast<GLenum>(primitive()), 0, static_cast<GLsizei>(whole));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        // An array draw leaves the current colour undefined.
        glColor4f(color_.r, color_.g, color_.b, alpha_);
    }
    batch_.erase(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(whole * 6));
}

void gl_uv_view_drawing::vertex(const uv& t)
{
    if (batching_) {
        batch_.insert(batch_.end(), {t.u, t.v, color_.r, color_.g, color_.b, alpha_});
        // Drawn in parts small enough to stay in the processor's cache.
        if (batch_.size() >= 6 * 12288) flush_batch();
        return;
    }
    if (picking_ && primitive() == points) {
        if (!point_reaches_pick(t)) return;
        // Points under the same names share one glBegin; a new one is opened only for the first
        // point or when names wait.
        if (pending_names_.waiting() || !gl_open_) {
            if (gl_open_) glEnd();
            pending_names_.apply();
            glBegin(GL_POINTS);
            gl_open_ = true;
        }
    }
    glVertex2f(t.u, t.v);
}

void gl_uv_view_drawing::set_pixel_mode(bool on)
{
    // Leaving early spares an open primitive from being split for nothing.
    if (on == pixel_mode_) return;
    pixel_mode_ = on;
    outside_primitive([this] { apply_projection(); });
}

void gl_uv_view_drawing::apply_projection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (picking_) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Multiplied in before glOrtho, so that it enlarges the pick square to the whole viewport.
        // GL counts y from the bottom, and the halves aim at the pixel's centre: in a height of
        // 100, pixel (30, 20) becomes (30.5, 79.5).
        gluPickMatrix(pick_.x + 0.5, height_ - pick_.y - 0.5, pick_range_, pick_range_, viewport);
    }
    if (pixel_mode_)
        glOrtho(0, width_, height_, 0, -gl_uv_depth, gl_uv_depth);
    else
        glOrtho(lo_.u, hi_.u, lo_.v, hi_.v, -gl_uv_depth, gl_uv_depth);
    // The look-at from (0, 0, 1) toward the origin leaves u and v as they are.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
}

void gl_uv_view_drawing::reset()
{
    clear_names();
    color_ = color_t<float>(0.0f, 0.0f, 0.0f);
    alpha_ = 1.0f;
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    set_point_size(1.0f);
    set_line_width(1.0f);
    outside_primitive([] {
        glEnable(GL_STENCIL_TEST);
        glDisable(GL_TEXTURE_2D);
    });
    set_layer(default_layer);
    // Loads the projection only if pixel mode was on; otherwise the matrices stay as they are.
    set_pixel_mode(false);
}

int gl_uv_view_drawing::object_id_of(object* o) { return ids_.id_of(o); }

object* gl_uv_view_drawing::object_of_id(int id) const { return ids_.object_of(id); }

} // namespace pelarn
