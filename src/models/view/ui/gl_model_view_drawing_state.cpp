#include "models/view/ui/gl_model_view_drawing.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

// GL 1.5's buffer binding, which libGL exports; declared here because GL/gl.h declares
// it only when an earlier header asked for the prototypes.
extern "C" void glBindBuffer(GLenum target, GLuint buffer);

#include "models/view/model_view.h"
#include "models/view/ui/model_view_gl.h"
#include "models/view/ui/shared_gl_window.h"

// The GL state a drawing pass sets for what follows: matrices, tests, layer, selection
// names, colours and materials, each change closing and reopening an open primitive
// where GL would not take it inside one.

namespace pelarn {

namespace {

// The largest specular exponent GL takes.
constexpr float gl_drawing_max_shininess = 128.0f;

// GL's numbers for the drawing interface's blend factors and material parameters.
GLenum gl_blend_factor(int factor)
{
    switch (factor) {
    case model_view_drawing::blend_one: return GL_ONE;
    case model_view_drawing::blend_source_color: return GL_SRC_COLOR;
    case model_view_drawing::blend_destination_color: return GL_DST_COLOR;
    default: return GL_ZERO;
    }
}

GLenum gl_material_parameter(int parameter)
{
    switch (parameter) {
    case model_view_drawing::material_ambient: return GL_AMBIENT;
    case model_view_drawing::material_diffuse: return GL_DIFFUSE;
    case model_view_drawing::material_specular: return GL_SPECULAR;
    case model_view_drawing::material_emission: return GL_EMISSION;
    default: return GL_AMBIENT_AND_DIFFUSE;
    }
}

constexpr GLenum gl_state_array_buffer = 0x8892;  // GL_ARRAY_BUFFER

void gl_drawing_material(GLenum parameter, const color_t<float>& c, float alpha)
{
    const GLfloat v[4] = {c.r, c.g, c.b, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, parameter, v);
}

} // namespace

template <class F>
void gl_model_view_drawing::outside_primitive(F change)
{
    const int open = primitive();
    if (open != no_primitive) end();
    change();
    if (open != no_primitive) begin(open);
}

void gl_model_view_drawing::set_matrix(const matrix& m)
{
    matrix_ = m;
    if (screen_mode_ || !projection_held_) {
        outside_primitive([this] { apply_projection(); });
        return;
    }
    // The drawers of a pass each set theirs: the projection and the view stay, and
    // GL may already hold the model matrix.
    outside_primitive([this] {
        if (!(matrix_ == held_matrix_)) load_model_matrix();
    });
}

void gl_model_view_drawing::set_screen_mode(bool on)
{
    if (on == screen_mode_) return;
    screen_mode_ = on;
    outside_primitive([this] { apply_projection(); });
}

// While points and lines wait (which is never inside a primitive), each change below
// is only noted: draw_waiting gives GL what differs once they are drawn.

void gl_model_view_drawing::enable_depth_test(bool enabled)
{
    leave_batching();
    depth_test_ = enabled ? 1 : 0;
    if (!waiting()) shared_gl_window::set_enabled(GL_DEPTH_TEST, enabled);
}
void gl_model_view_drawing::enable_lighting(bool enabled)
{
    // Inside a primitive GL ignores the change: so does what was collected.
    if (batching_ || pick_collecting_)
        leave_batching();
    else
        lighting_ = enabled ? 1 : 0;
    if (!waiting()) shared_gl_window::set_enabled(GL_LIGHTING, enabled);
}
void gl_model_view_drawing::enable_face_culling(bool enabled)
{
    leave_batching();
    face_culling_ = enabled ? 1 : 0;
    if (!waiting()) shared_gl_window::set_enabled(GL_CULL_FACE, enabled);
}

void gl_model_view_drawing::enable_stencil_test(bool enabled)
{
    leave_batching();
    stencil_test_ = enabled;
    if (!waiting()) shared_gl_window::set_enabled(GL_STENCIL_TEST, enabled);
}

void gl_model_view_drawing::enable_texture(bool enabled)
{
    outside_primitive([this, enabled] {
        texturing_ = enabled ? 1 : 0;
        if (!waiting()) shared_gl_window::set_enabled(GL_TEXTURE_2D, enabled);
    });
}

void gl_model_view_drawing::bind_texture(unsigned int texture_id)
{
    outside_primitive([texture_id] { shared_gl_window::set_texture_nearest_filter(texture_id); });
}

void gl_model_view_drawing::set_layer(int layer)
{
    layer_ = layer;
    tests_.set_layer(layer);
    outside_primitive([this, layer] {
        if (!waiting()) glStencilFunc(GL_LEQUAL, layer, ~0u);
    });
    set_drawn_object(current_object_, current_element_, true);
}

void gl_model_view_drawing::set_drawn_object(object* drawn, int element, bool force)
{
    if (!picking_) {
        current_object_ = drawn;
        current_element_ = element;
        return;
    }
    const int open = primitive();
    if (open != no_primitive) end();
    if (fast_drawing()) {
        // Given to GL only before a primitive that reaches the pick box: a name change
        // with no primitive after it records nothing.
        if (drawn)
            pending_names_.set(layer_, object_id_of(drawn), element);
        else
            pending_names_.set_none();
    } else if (drawn) {
        if (drawn != current_object_ || force) {
            glInitNames();
            glPushName(static_cast<GLuint>(layer_));
            glPushName(static_cast<GLuint>(object_id_of(drawn)));
        } else {
            glPopName();
        }
        glPushName(static_cast<GLuint>(element));
    } else {
        glInitNames();
    }
    current_object_ = drawn;
    current_element_ = element;
    if (open != no_primitive) begin(open);
}

void gl_model_view_drawing::reload_names()
{
    if (!picking_) return;
    outside_primitive([this] {
        if (fast_drawing()) {
            pending_names_.set_none();
        } else {
            glInitNames();
        }
    });
    current_object_ = nullptr;
    current_element_ = 0;
}

int gl_model_view_drawing::object_id_of(object* o) { return ids_.id_of(o); }

object* gl_model_view_drawing::object_of_id(int id) const { return ids_.object_of(id); }

void gl_model_view_drawing::set_color(const color_t<float>& c)
{
    color_ = c;
    current_color_[0] = c.r;
    current_color_[1] = c.g;
    current_color_[2] = c.b;
    current_color_[3] = alpha_;
    if (!batching_ && !waiting()) glColor4fv(current_color_);
}

void gl_model_view_drawing::set_line_width(float width)
{
    outside_primitive([this, width] {
        line_width_ = width;
        if (!waiting()) glLineWidth(width);
    });
}

void gl_model_view_drawing::set_point_size(float size)
{
    outside_primitive([this, size] {
        point_size_ = size;
        if (!waiting()) glPointSize(size);
    });
}

void gl_model_view_drawing::set_blend(int source_factor, int destination_factor)
{
    outside_primitive([this, source_factor, destination_factor] {
        blending_ = !(source_factor == blend_one && destination_factor == blend_zero);
        blend_source_ = source_factor;
        blend_destination_ = destination_factor;
        if (waiting()) return;
        glBlendFunc(gl_blend_factor(source_factor), gl_blend_factor(destination_factor));
        shared_gl_window::set_enabled(GL_BLEND, blending_);
    });
}

void gl_model_view_drawing::set_material(int parameter, const color_t<float>& c)
{
    leave_batching();
    material_reset_ = false;
    gl_drawing_material(gl_material_parameter(parameter), c, alpha_);
}

void gl_model_view_drawing::set_shininess(float value)
{
    leave_batching();
    material_reset_ = false;
    // GL refuses a value outside [0, 128] and would keep the previous face's.
    const float kept = std::isfinite(value) ? std::clamp(value, 0.0f, gl_drawing_max_shininess) : 0.0f;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kept);
}

color_t<float> gl_model_view_drawing::material(int parameter, float* alpha) const
{
    GLfloat v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetMaterialfv(GL_FRONT, gl_material_parameter(parameter), v);
    if (alpha) *alpha = v[3];
    return color_t<float>(v[0], v[1], v[2]);
}

float gl_model_view_drawing::shininess() const
{
    GLfloat v = 0.0f;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &v);
    return v;
}

void gl_model_view_drawing::set_flat_material(const color_t<float>& c)
{
    set_material_color(c);
    set_shininess(0.0f);
    set_specular(color_t<float>{});
    set_emission(color_t<float>{});
    alpha_ = 1.0f;
    set_blend(blend_one, blend_zero);
}

void gl_model_view_drawing::reset()
{
    reload_names();
    set_screen_mode(false);
    set_matrix(matrix());
    set_color(color_t<float>{0.0f, 0.0f, 0.0f});
    alpha_ = 1.0f;
    set_blend(blend_one, blend_zero);
    set_point_size(1.0f);
    set_line_width(1.0f);
    outside_primitive([this] {
        depth_test_ = 1;
        stencil_test_ = true;
        face_culling_ = model_view::hide_back() ? 1 : 0;
        lighting_ = 0;
        texturing_ = 0;
        if (waiting()) return;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        shared_gl_window::set_enabled(GL_CULL_FACE, face_culling_ != 0);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
    });
    set_layer(default_layer);
    leave_batching();
    // Most drawers of a large scene (meshes without a material, lines) leave the
    // material as the last reset gave it.
    if (material_reset_) return;
    const color_t<float> white{1.0f, 1.0f, 1.0f}, black{0.0f, 0.0f, 0.0f};
    gl_drawing_material(GL_AMBIENT_AND_DIFFUSE, white, 1.0f);
    gl_drawing_material(GL_SPECULAR, black, 1.0f);
    gl_drawing_material(GL_EMISSION, black, 1.0f);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    material_reset_ = true;
}

} // namespace pelarn

namespace pelarn {

bool gl_model_view_drawing::waiting_state::operator==(const waiting_state& o) const
{
    return depth_test == o.depth_test && stencil_test == o.stencil_test && face_culling == o.face_culling &&
           lighting == o.lighting && texturing == o.texturing && layer == o.layer && line_width == o.line_width &&
           point_size == o.point_size && blending == o.blending && blend_source == o.blend_source &&
           blend_destination == o.blend_destination && std::equal(color, color + 4, o.color);
}

gl_model_view_drawing::waiting_state gl_model_view_drawing::state_now() const
{
    waiting_state s{depth_test_, stencil_test_, face_culling_, lighting_, texturing_, layer_, line_width_,
                    point_size_, blending_, blend_source_, blend_destination_, {}};
    std::copy_n(current_color_, 4, s.color);
    return s;
}

void gl_model_view_drawing::draw_waiting()
{
    if (!waiting()) return;
    // GL still holds the state the positions were collected in.
    glBindBuffer(gl_state_array_buffer, 0);
    ++draw_call_count();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, waiting_positions_.data());
    glDrawArrays(waiting_kind_ == points ? GL_POINTS : GL_LINES, 0,
                 static_cast<GLsizei>(waiting_positions_.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    waiting_positions_.clear();
    // Then what changed meanwhile.
    const waiting_state& was = waiting_state_;
    const waiting_state now = state_now();
    if (now.depth_test != was.depth_test && now.depth_test >= 0)
        shared_gl_window::set_enabled(GL_DEPTH_TEST, now.depth_test != 0);
    if (now.stencil_test != was.stencil_test) shared_gl_window::set_enabled(GL_STENCIL_TEST, now.stencil_test);
    if (now.face_culling != was.face_culling && now.face_culling >= 0)
        shared_gl_window::set_enabled(GL_CULL_FACE, now.face_culling != 0);
    if (now.lighting != was.lighting && now.lighting >= 0) shared_gl_window::set_enabled(GL_LIGHTING, now.lighting != 0);
    if (now.texturing != was.texturing && now.texturing >= 0)
        shared_gl_window::set_enabled(GL_TEXTURE_2D, now.texturing != 0);
    if (now.layer != was.layer) glStencilFunc(GL_LEQUAL, now.layer, ~0u);
    if (now.line_width != was.line_width) glLineWidth(now.line_width);
    if (now.point_size != was.point_size) glPointSize(now.point_size);
    if (now.blend_source != was.blend_source || now.blend_destination != was.blend_destination)
        glBlendFunc(gl_blend_factor(now.blend_source), gl_blend_factor(now.blend_destination));
    if (now.blending != was.blending) shared_gl_window::set_enabled(GL_BLEND, now.blending);
    restore_current_attributes();
}

bool gl_model_view_drawing::join_waiting(const std::vector<float>& positions, int kind,
                                         const std::vector<unsigned int>& drawn)
{
    // Larger runs are drawn from their buffer: copying them would cost more than a call.
    constexpr std::size_t most_joined = 3 * 1024;
    // Of the waiting positions (36 MB): then they are drawn.
    constexpr std::size_t most_waiting = 3 * 3 * 1024 * 1024;
    if ((kind != points && kind != lines) || lighting_ != 0 || texturing_ != 0 || depth_test_ < 0 ||
        drawn.size() > most_joined)
        return false;
    const waiting_state now = state_now();
    if (waiting() && (kind != waiting_kind_ || !(now == waiting_state_))) draw_waiting();
    if (!waiting()) {
        waiting_kind_ = kind;
        waiting_state_ = now;
    }
    note_draw();
    for (const unsigned int i : drawn) {
        const float* p = &positions[3 * static_cast<std::size_t>(i)];
        waiting_positions_.insert(waiting_positions_.end(), p, p + 3);
    }
    if (waiting_positions_.size() >= most_waiting) draw_waiting();
    return true;
}

void gl_model_view_drawing::finish() { draw_waiting(); }

} // namespace pelarn
