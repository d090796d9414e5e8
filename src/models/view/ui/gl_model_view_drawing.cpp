#include "models/view/ui/gl_model_view_drawing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include <GL/gl.h>

#include "models/view/model_view.h"
#include "models/view/ui/model_view_gl.h"
#include "models/view/ui/shared_gl_window.h"
#include "util/error.h"

namespace pelarn {

namespace {

void gl_drawing_enable(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Vertices per batch: a whole number of points, lines, triangles and quads, few
// enough that the batch stays in the processor's cache while it is filled.
constexpr std::size_t gl_drawing_batch_size = 3 * 4 * 1024;

bool& gl_drawing_arrays_on()
{
    static bool on = true;
    return on;
}

// The batch buffer between passes, with its capacity.
template <class V>
std::vector<V>& gl_drawing_spare_batch()
{
    static std::vector<V> spare;
    return spare;
}

int gl_drawing_vertices_per_primitive(int kind)
{
    switch (kind) {
    case model_view_drawing::points: return 1;
    case model_view_drawing::lines: return 2;
    case model_view_drawing::triangles: return 3;
    case model_view_drawing::quads: return 4;
    default: return 0;
    }
}

void gl_drawing_material(GLenum parameter, const color_t<float>& c, float alpha)
{
    const GLfloat v[4] = {c.r, c.g, c.b, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, parameter, v);
}

} // namespace

gl_model_view_drawing::gl_model_view_drawing(model_view& view) : model_view_drawing(&view), gl_view_(view)
{
    batch_.swap(gl_drawing_spare_batch<batch_vertex>());
}

gl_model_view_drawing::~gl_model_view_drawing()
{
    batch_.clear();
    if (batch_.capacity() > gl_drawing_spare_batch<batch_vertex>().capacity())
        batch_.swap(gl_drawing_spare_batch<batch_vertex>());
}

gl_model_view_drawing::gl_model_view_drawing(model_view& view, const screen_point& pick, int pick_range)
    : model_view_drawing(&view), gl_view_(view), picking_(true), pick_(pick),
      pick_range_(model_view::effective_range(pick_range))
{
}

template <class F>
void gl_model_view_drawing::outside_primitive(F change)
{
    const int open = primitive();
    if (open != no_primitive) end();
    change();
    if (open != no_primitive) begin(open);
}

void gl_model_view_drawing::set_fast_drawing(bool on) { gl_drawing_arrays_on() = on; }
bool gl_model_view_drawing::fast_drawing() { return gl_drawing_arrays_on(); }

void gl_model_view_drawing::begin_primitive(int kind)
{
    if (picking_ && gl_drawing_arrays_on()) {
        pick_collecting_ = true;
        batch_kind_ = kind;
        pick_points_.clear();
        return;
    }
    if (gl_drawing_arrays_on() && !picking_ && gl_drawing_vertices_per_primitive(kind) > 0) {
        batching_ = true;
        batch_kind_ = kind;
        batch_.clear();
        return;
    }
    glBegin(static_cast<GLenum>(kind));
}

void gl_model_view_drawing::end_primitive()
{
    if (pick_collecting_) {
        pick_collecting_ = false;
        if (pick_points_.empty() || outside_pick_volume()) return;
        apply_pending_names();
        glBegin(static_cast<GLenum>(batch_kind_));
        for (std::size_t i = 0; i < pick_points_.size(); i += 3) glVertex3fv(&pick_points_[i]);
        glEnd();
        return;
    }
    if (batching_) {
        flush_batch();
        batching_ = false;
        batch_.clear();
        return;
    }
    glEnd();
}

void gl_model_view_drawing::flush_batch()
{
    const std::size_t per = static_cast<std::size_t>(gl_drawing_vertices_per_primitive(batch_kind_));
    const std::size_t whole = per ? batch_.size() / per * per : 0;
    if (whole > 0) {
        const GLsizei stride = sizeof(batch_vertex);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, batch_[0].position);
        if (lighting_ != 0) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, batch_[0].normal);
        }
        if (lighting_ != 1) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, stride, batch_[0].color);
        }
        if (texturing_ != 0) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, batch_[0].tex_coord);
        }
        glDrawArrays(static_cast<GLenum>(batch_kind_), 0, static_cast<GLsizei>(whole));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // An array draw leaves the current attributes undefined.
        restore_current_attributes();
    }
    // The vertices of an unfinished primitive start the next batch.
    batch_.erase(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(whole));
}

void gl_model_view_drawing::restore_current_attributes() const
{
    glNormal3fv(current_normal_);
    glColor4fv(current_color_);
    glTexCoord2fv(current_tex_coord_);
}

void gl_model_view_drawing::read_clip_matrix()
{
    GLfloat projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Column-major, as GL keeps them: clip = projection * modelview.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * modelview[c * 4 + k];
            clip_matrix_[c * 4 + r] = sum;
        }
}

bool gl_model_view_drawing::outside_pick_volume() const
{
    // Points and lines may be drawn wider than a pixel: they must lie half the box
    // beyond a plane. Every test leaves a relative margin for rounding.
    const float margin = batch_kind_ == points || batch_kind_ == lines || batch_kind_ == line_loop ||
                                 batch_kind_ == line_strip
                             ? 1.0f
                             : 0.0f;
    const float* m = clip_matrix_;
    // Bit per plane (x > w, x < -w, y > w, y < -w, z > w, z < -w) that every point is beyond.
    int beyond_all = 0x3f;
    for (std::size_t i = 0; i < pick_points_.size() && beyond_all; i += 3) {
        const float x = pick_points_[i], y = pick_points_[i + 1], z = pick_points_[i + 2];
        const float c[4] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                            m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
        const float w = c[3];
        int beyond = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const float slack = margin * std::fabs(w) + 1e-4f * (std::fabs(c[axis]) + std::fabs(w)) + 1e-20f;
            if (c[axis] - w > slack) beyond |= 1 << (2 * axis);
            if (-c[axis] - w > slack) beyond |= 2 << (2 * axis);
        }
        beyond_all &= beyond;
    }
    return beyond_all != 0;
}

void gl_model_view_drawing::leave_batching()
{
    if (pick_collecting_) {
        // GL would have taken the change inside the primitive: so it does now.
        pick_collecting_ = false;
        apply_pending_names();
        glBegin(static_cast<GLenum>(batch_kind_));
        for (std::size_t i = 0; i < pick_points_.size(); i += 3) glVertex3fv(&pick_points_[i]);
        pick_points_.clear();
        return;
    }
    if (!batching_) return;
    flush_batch();
    batching_ = false;
    glBegin(static_cast<GLenum>(batch_kind_));
    // The unfinished primitive's vertices, each with its own attributes.
    for (const batch_vertex& v : batch_) {
        if (lighting_ != 0) glNormal3fv(v.normal);
        if (lighting_ != 1) glColor4fv(v.color);
        if (texturing_ != 0) glTexCoord2fv(v.tex_coord);
        glVertex3fv(v.position);
    }
    batch_.clear();
    restore_current_attributes();
}

void gl_model_view_drawing::apply_projection()
{
    if (screen_mode_)
        apply_screen_projection(gl_view_, picking_, pick_, pick_range_);
    else {
        pelarn::apply_projection(gl_view_, picking_, pick_, pick_range_);
        apply_model_matrix(gl_view_, matrix_);
    }
    if (picking_) read_clip_matrix();
}

void gl_model_view_drawing::set_matrix(const matrix& m)
{
    matrix_ = m;
    outside_primitive([this] { apply_projection(); });
}

void gl_model_view_drawing::set_screen_mode(bool on)
{
    if (on == screen_mode_) return;
    screen_mode_ = on;
    outside_primitive([this] { apply_projection(); });
}

void gl_model_view_drawing::enable_depth_test(bool enabled)
{
    leave_batching();
    gl_drawing_enable(GL_DEPTH_TEST, enabled);
}
void gl_model_view_drawing::enable_lighting(bool enabled)
{
    // Inside a primitive GL ignores the change: so does what was collected.
    if (batching_ || pick_collecting_)
        leave_batching();
    else
        lighting_ = enabled ? 1 : 0;
    gl_drawing_enable(GL_LIGHTING, enabled);
}
void gl_model_view_drawing::enable_face_culling(bool enabled)
{
    leave_batching();
    gl_drawing_enable(GL_CULL_FACE, enabled);
}

void gl_model_view_drawing::enable_stencil_test(bool enabled)
{
    leave_batching();
    gl_drawing_enable(GL_STENCIL_TEST, enabled);
}

void gl_model_view_drawing::enable_texture(bool enabled)
{
    outside_primitive([this, enabled] {
        texturing_ = enabled ? 1 : 0;
        gl_drawing_enable(GL_TEXTURE_2D, enabled);
    });
}

void gl_model_view_drawing::bind_texture(unsigned int texture_id)
{
    outside_primitive([texture_id] { shared_gl_window::set_texture_nearest_filter(texture_id); });
}

void gl_model_view_drawing::set_layer(int layer)
{
    layer_ = layer;
    outside_primitive([layer] { glStencilFunc(GL_LEQUAL, layer, ~0u); });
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
    if (gl_drawing_arrays_on()) {
        // Given to GL only before a primitive that reaches the pick box: a name change
        // with no primitive after it records nothing.
        pending_name_count_ = 0;
        if (drawn) {
            pending_names_[0] = static_cast<unsigned int>(layer_);
            pending_names_[1] = static_cast<unsigned int>(object_id_of(drawn));
            pending_names_[2] = static_cast<unsigned int>(element);
            pending_name_count_ = 3;
        }
        names_pending_ = true;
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

void gl_model_view_drawing::apply_pending_names()
{
    if (!names_pending_) return;
    names_pending_ = false;
    glInitNames();
    for (int i = 0; i < pending_name_count_; ++i) glPushName(pending_names_[i]);
}

void gl_model_view_drawing::reload_names()
{
    if (!picking_) return;
    outside_primitive([this] {
        if (gl_drawing_arrays_on()) {
            pending_name_count_ = 0;
            names_pending_ = true;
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
    if (!batching_) glColor4fv(current_color_);
}

void gl_model_view_drawing::set_line_width(float width)
{
    outside_primitive([width] { glLineWidth(width); });
}

void gl_model_view_drawing::set_point_size(float size)
{
    outside_primitive([size] { glPointSize(size); });
}

void gl_model_view_drawing::set_blend(int source_factor, int destination_factor)
{
    outside_primitive([source_factor, destination_factor] {
        glBlendFunc(static_cast<GLenum>(source_factor), static_cast<GLenum>(destination_factor));
        gl_drawing_enable(GL_BLEND, !(source_factor == GL_ONE && destination_factor == GL_ZERO));
    });
}

void gl_model_view_drawing::set_material_color(const color_t<float>& c)
{
    leave_batching();
    gl_drawing_material(GL_AMBIENT_AND_DIFFUSE, c, alpha_);
}

void gl_model_view_drawing::set_flat_material(const color_t<float>& c)
{
    set_material_color(c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    gl_drawing_material(GL_SPECULAR, color_t<float>{}, alpha_);
    gl_drawing_material(GL_EMISSION, color_t<float>{}, alpha_);
    alpha_ = 1.0f;
    set_blend(blend_one, blend_zero);
}

void gl_model_view_drawing::vertex(const vector& p)
{
    if (pick_collecting_) {
        pick_points_.insert(pick_points_.end(), {p.x, p.y, p.z});
        return;
    }
    if (!batching_) {
        glVertex3f(p.x, p.y, p.z);
        return;
    }
    batch_vertex v{};
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    if (lighting_ != 0) std::copy_n(current_normal_, 3, v.normal);
    if (lighting_ != 1) std::copy_n(current_color_, 4, v.color);
    if (texturing_ != 0) std::copy_n(current_tex_coord_, 2, v.tex_coord);
    batch_.push_back(v);
    if (batch_.size() >= gl_drawing_batch_size) flush_batch();
}

void gl_model_view_drawing::normal(const vector& n)
{
    current_normal_[0] = n.x;
    current_normal_[1] = n.y;
    current_normal_[2] = n.z;
    if (!batching_) glNormal3fv(current_normal_);
}

void gl_model_view_drawing::tex_coord(const uv& t)
{
    current_tex_coord_[0] = t.u;
    current_tex_coord_[1] = t.v;
    if (!batching_) glTexCoord2fv(current_tex_coord_);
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
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        gl_drawing_enable(GL_CULL_FACE, model_view::hide_back());
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        lighting_ = 0;
        texturing_ = 0;
    });
    set_layer(default_layer);
    leave_batching();
    const color_t<float> white{1.0f, 1.0f, 1.0f}, black{0.0f, 0.0f, 0.0f};
    gl_drawing_material(GL_AMBIENT_AND_DIFFUSE, white, 1.0f);
    gl_drawing_material(GL_SPECULAR, black, 1.0f);
    gl_drawing_material(GL_EMISSION, black, 1.0f);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
}

} // namespace pelarn
