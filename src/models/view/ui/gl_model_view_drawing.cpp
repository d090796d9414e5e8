#include "models/view/ui/gl_model_view_drawing.h"

#include <climits>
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

void gl_drawing_material(GLenum parameter, const color_t<float>& c, float alpha)
{
    const GLfloat v[4] = {c.r, c.g, c.b, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, parameter, v);
}

} // namespace

gl_model_view_drawing::gl_model_view_drawing(model_view& view) : model_view_drawing(&view), gl_view_(view) {}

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

void gl_model_view_drawing::begin_primitive(int kind) { glBegin(static_cast<GLenum>(kind)); }
void gl_model_view_drawing::end_primitive() { glEnd(); }

void gl_model_view_drawing::apply_projection()
{
    if (screen_mode_) {
        apply_screen_projection(gl_view_, picking_, pick_, pick_range_);
        return;
    }
    pelarn::apply_projection(gl_view_, picking_, pick_, pick_range_);
    apply_model_matrix(gl_view_, matrix_);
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

void gl_model_view_drawing::enable_depth_test(bool enabled) { gl_drawing_enable(GL_DEPTH_TEST, enabled); }
void gl_model_view_drawing::enable_lighting(bool enabled) { gl_drawing_enable(GL_LIGHTING, enabled); }
void gl_model_view_drawing::enable_face_culling(bool enabled) { gl_drawing_enable(GL_CULL_FACE, enabled); }
void gl_model_view_drawing::enable_stencil_test(bool enabled) { gl_drawing_enable(GL_STENCIL_TEST, enabled); }

void gl_model_view_drawing::enable_texture(bool enabled)
{
    outside_primitive([enabled] { gl_drawing_enable(GL_TEXTURE_2D, enabled); });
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
    if (drawn) {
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
    outside_primitive([] { glInitNames(); });
    current_object_ = nullptr;
    current_element_ = 0;
}

int gl_model_view_drawing::object_id_of(object* o)
{
    if (!o) return 0;
    const auto it = ids_.find(o);
    if (it != ids_.end()) return it->second;
    if (last_id_ == INT_MAX) PELARN_THROW(std::overflow_error, "no more id for drawn objects");
    ++last_id_;
    ids_.emplace(o, last_id_);
    objects_.emplace(last_id_, o);
    return last_id_;
}

object* gl_model_view_drawing::object_of_id(int id) const
{
    if (id == 0) return nullptr;
    const auto it = objects_.find(id);
    if (it == objects_.end()) PELARN_THROW(std::invalid_argument, "unknown object id");
    return it->second;
}

void gl_model_view_drawing::set_color(const color_t<float>& c)
{
    color_ = c;
    glColor4f(c.r, c.g, c.b, alpha_);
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

void gl_model_view_drawing::vertex(const vector& p) { glVertex3f(p.x, p.y, p.z); }
void gl_model_view_drawing::normal(const vector& n) { glNormal3f(n.x, n.y, n.z); }
void gl_model_view_drawing::tex_coord(const uv& t) { glTexCoord2f(t.u, t.v); }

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
    outside_primitive([] {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        gl_drawing_enable(GL_CULL_FACE, model_view::hide_back());
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
    });
    set_layer(default_layer);
    const color_t<float> white{1.0f, 1.0f, 1.0f}, black{0.0f, 0.0f, 0.0f};
    gl_drawing_material(GL_AMBIENT_AND_DIFFUSE, white, 1.0f);
    gl_drawing_material(GL_SPECULAR, black, 1.0f);
    gl_drawing_material(GL_EMISSION, black, 1.0f);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
}

} // namespace pelarn
