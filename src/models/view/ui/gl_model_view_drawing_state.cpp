/*
 * Keeps a copy in members of the state it gives GL, so that small runs of points, lines and lit
 * faces can be collected and drawn together later. A setter records its value and calls GL at
 * once, unless geometry waits; then the record alone changes. join_waiting and join_waiting_faces
 * collect corners together with the state they need, and held_state_ remembers what GL held when
 * the first of them arrived. draw_waiting walks GL from that state through each group's own to the
 * current one, using give_state to send only the differences. finish has to come last, or
 * collected geometry stays undrawn.
 */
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
    // blend_zero has no case of its own and lands here, together with any number not listed.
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
    // material_ambient_and_diffuse is meant to arrive here; a number outside the list would also
    // set both.
    default: return GL_AMBIENT_AND_DIFFUSE;
    }
}

constexpr GLenum gl_state_array_buffer = 0x8892;  // GL_ARRAY_BUFFER

// The colour has no alpha of its own, so it comes separately. Front and back get the same values,
// which lets material() read the front alone.
void gl_drawing_material(GLenum parameter, const color_t<float>& c, float alpha)
{
    const GLfloat v[4] = {c.r, c.g, c.b, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, parameter, v);
}

} // namespace

template <class F>
void gl_model_view_drawing::outside_primitive(F change)
{
    // The kind is read before end() closes the primitive, because begin() needs it to open another
    // of the same kind. With nothing open, only the change runs.
    const int open = primitive();
    if (open != no_primitive) end();
    change();
    if (open != no_primitive) begin(open);
}

void gl_model_view_drawing::set_matrix(const matrix& m)
{
    // Stored before the branch, since the short path below compares the new matrix with the one GL
    // holds.
    matrix_ = m;
    if (screen_mode_ || !projection_held_) {
        outside_primitive([this] { apply_projection(); });
        return;
    }
    // The drawers of a pass each set theirs: the projection and the view stay, and
    // GL may already hold the model matrix.
    outside_primitive([this] {
        // An equal matrix saves the load, though an open primitive has been closed and reopened
        // all the same.
        if (!(matrix_ == held_matrix_)) load_model_matrix();
    });
}

void gl_model_view_drawing::set_screen_mode(bool on)
{
    // Setting the same mode again neither breaks an open primitive nor applies the projection
    // anew.
    if (on == screen_mode_) return;
    screen_mode_ = on;
    outside_primitive([this] { apply_projection(); });
}

// While points and lines wait (which is never inside a primitive), each change below
// is only noted: draw_waiting gives GL what differs once they are drawn.

void gl_model_view_drawing::enable_depth_test(bool enabled)
{
    leave_batching();
    // An int rather than a bool, because a third, negative value counts: give_state does not pass
    // it to GL, and join_waiting refuses to collect under it.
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
    // Reached from both branches. While geometry waits the call is left out, and the last step of
    // draw_waiting compares the recorded lighting_ instead.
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
        // Recorded between the end and the new beginning of an open primitive, so the part already
        // given closes under the old value and the rest opens under the new one.
        texturing_ = enabled ? 1 : 0;
        if (!waiting()) shared_gl_window::set_enabled(GL_TEXTURE_2D, enabled);
    });
}

void gl_model_view_drawing::bind_texture(unsigned int texture_id)
{
    // Given to GL even while geometry waits: both join functions refuse textured draws, so nothing
    // collected depends on which texture is bound.
    outside_primitive([texture_id] { shared_gl_window::set_texture_nearest_filter(texture_id); });
}

void gl_model_view_drawing::set_layer(int layer)
{
    layer_ = layer;
    tests_.set_layer(layer);
    outside_primitive([this, layer] {
        // GL passes a pixel when the reference is at most the stored stencil value, with all bits
        // compared. Layer 3 is thus drawn where the stencil holds 3 or more, and rejected where it
        // holds 2.
        if (!waiting()) glStencilFunc(GL_LEQUAL, layer, ~0u);
    });
    // The object is unchanged but the layer is the lowest name on the stack, so the call is
    // forced; otherwise only the element would be replaced and hits would still report the old
    // layer.
    set_drawn_object(current_object_, current_element_, true);
}

void gl_model_view_drawing::set_drawn_object(object* drawn, int element, bool force)
{
    // Names matter only while picking. Otherwise the object and element are just remembered, so
    // that set_layer can pass them on again.
    if (!picking_) {
        current_object_ = drawn;
        current_element_ = element;
        return;
    }
    // GL accepts no name change between glBegin and glEnd, so an open primitive is closed here and
    // reopened at the end.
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
        // The stack holds layer, object id and element, from the bottom up. A new object rebuilds
        // all three; the same object swaps only the top, so 2, 7, 0 becomes 2, 7, 1 for its next
        // element. The pop relies on an earlier call for this object having pushed its element.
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
    // With the names gone, the object is forgotten too: the next set_drawn_object then sees a
    // different one and pushes all three names instead of popping from an empty stack.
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
    // GL takes a colour inside a primitive, so nothing is closed here. While batching or waiting,
    // current_color_ alone carries the value, and state_now copies it from there.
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
        // Factors one and zero give source * 1 + destination * 0, which is the source itself, so
        // blending can be switched off for that pair.
        blending_ = !(source_factor == blend_one && destination_factor == blend_zero);
        blend_source_ = source_factor;
        blend_destination_ = destination_factor;
        // Leaves only the lambda; outside_primitive still reopens what it closed.
        if (waiting()) return;
        glBlendFunc(gl_blend_factor(source_factor), gl_blend_factor(destination_factor));
        shared_gl_window::set_enabled(GL_BLEND, blending_);
    });
}

void gl_model_view_drawing::set_material(int parameter, const color_t<float>& c)
{
    leave_batching();
    const float v[4] = {c.r, c.g, c.b, alpha_};
    // Ambient and diffuse at once, or one of the four.
    const int first = parameter == material_ambient_and_diffuse ? material_ambient : parameter;
    // Ambient and diffuse must be neighbouring enumerators, as the loop runs from one to the
    // other. Each enumerator is also the row of material_ it fills, in the order that give_state
    // hands the rows to GL.
    const int last = parameter == material_ambient_and_diffuse ? material_diffuse : parameter;
    for (int i = first; i <= last; ++i) std::copy_n(v, 4, material_[i]);
    if (!waiting()) gl_drawing_material(gl_material_parameter(parameter), c, alpha_);
}

// A value of 200 becomes 128 and -5 becomes 0, while an infinity or a NaN becomes 0 rather than
// the nearest limit.
void gl_model_view_drawing::set_shininess(float value)
{
    leave_batching();
    // GL refuses a value outside [0, 128] and would keep the previous face's.
    shininess_ = std::isfinite(value) ? std::clamp(value, 0.0f, gl_drawing_max_shininess) : 0.0f;
    if (!waiting()) glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess_);
}

// Asks GL itself, not the recorded copy. The parameter has to be one of the four single ones: GL
// does not answer a query for ambient and diffuse together, and the zeros set below would be
// returned.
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
    // This pair turns blending off, which is also one of the conditions for join_waiting_faces to
    // collect a mesh.
    set_blend(blend_one, blend_zero);
}

void gl_model_view_drawing::reset()
{
    reload_names();
    // Screen mode goes off before the matrix is set, so that set_matrix can take its short path
    // when the projection is already held.
    set_screen_mode(false);
    set_matrix(matrix());
    set_color(color_t<float>{0.0f, 0.0f, 0.0f});
    alpha_ = 1.0f;
    set_blend(blend_one, blend_zero);
    set_point_size(1.0f);
    set_line_width(1.0f);
    // These switches are set in one closing of the primitive instead of one for each.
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
    // Comes before the material is compared and overwritten, as in the material setters.
    leave_batching();
    // Most drawers of a large scene (meshes without a material, lines) leave the
    // material as the last reset gave it.
    const float reset_material[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    if (material_known_ && shininess_ == 0.0f && std::equal(&reset_material[0][0], &reset_material[0][0] + 16,
                                                            &material_[0][0]))
        return;
    // The record is overwritten even when geometry waits and the calls below are skipped; the end
    // of draw_waiting then finds the difference and sends it.
    std::copy_n(&reset_material[0][0], 16, &material_[0][0]);
    shininess_ = 0.0f;
    // From here all sixteen floats and the shininess are recorded, which join_waiting_faces
    // requires before it collects anything.
    material_known_ = true;
    if (waiting()) return;
    const color_t<float> white{1.0f, 1.0f, 1.0f}, black{0.0f, 0.0f, 0.0f};
    gl_drawing_material(GL_AMBIENT_AND_DIFFUSE, white, 1.0f);
    gl_drawing_material(GL_SPECULAR, black, 1.0f);
    gl_drawing_material(GL_EMISSION, black, 1.0f);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
}

} // namespace pelarn

namespace pelarn {

// Material and shininess are left out: join_waiting collects only with lighting off, where they do
// not affect a pixel, so a difference in them need not split a run.
bool gl_model_view_drawing::waiting_state::same_unlit(const waiting_state& o) const
{
    return depth_test == o.depth_test && stencil_test == o.stencil_test && face_culling == o.face_culling &&
           lighting == o.lighting && texturing == o.texturing && layer == o.layer && line_width == o.line_width &&
           point_size == o.point_size && blending == o.blending && blend_source == o.blend_source &&
           blend_destination == o.blend_destination && std::equal(color, color + 4, o.color);
}

// Line width, point size and current colour are left out, as filled triangles lit by their
// material do not use them. An unknown material matches nothing, not even another unknown one.
bool gl_model_view_drawing::waiting_state::same_lit(const waiting_state& o) const
{
    return depth_test == o.depth_test && stencil_test == o.stencil_test && face_culling == o.face_culling &&
           lighting == o.lighting && texturing == o.texturing && layer == o.layer && blending == o.blending &&
           blend_source == o.blend_source && blend_destination == o.blend_destination &&
           material_known && o.material_known && shininess == o.shininess &&
           std::equal(&material[0][0], &material[0][0] + 16, &o.material[0][0]);
}

gl_model_view_drawing::waiting_state gl_model_view_drawing::state_now() const
{
    // The values follow the declaration order of waiting_state's fields, so a field added there
    // needs its place here as well. The empty braces stand for the two arrays, copied below.
    waiting_state s{depth_test_, stencil_test_, face_culling_, lighting_, texturing_, layer_, line_width_,
                    point_size_, blending_, blend_source_, blend_destination_, {}, material_known_, {}, shininess_};
    std::copy_n(current_color_, 4, s.color);
    std::copy_n(&material_[0][0], 16, &s.material[0][0]);
    return s;
}

// Correct only if `from` is what GL really holds, since a field equal in both is not sent. Two
// states that differ only in layer, 1 and 3, cost a single glStencilFunc.
void gl_model_view_drawing::give_state(const waiting_state& from, const waiting_state& to)
{
    if (to.depth_test != from.depth_test && to.depth_test >= 0)
        shared_gl_window::set_enabled(GL_DEPTH_TEST, to.depth_test != 0);
    if (to.stencil_test != from.stencil_test) shared_gl_window::set_enabled(GL_STENCIL_TEST, to.stencil_test);
    if (to.face_culling != from.face_culling && to.face_culling >= 0)
        shared_gl_window::set_enabled(GL_CULL_FACE, to.face_culling != 0);
    if (to.lighting != from.lighting && to.lighting >= 0) shared_gl_window::set_enabled(GL_LIGHTING, to.lighting != 0);
    if (to.texturing != from.texturing && to.texturing >= 0)
        shared_gl_window::set_enabled(GL_TEXTURE_2D, to.texturing != 0);
    if (to.layer != from.layer) glStencilFunc(GL_LEQUAL, to.layer, ~0u);
    if (to.line_width != from.line_width) glLineWidth(to.line_width);
    if (to.point_size != from.point_size) glPointSize(to.point_size);
    // Sent even when `to` has blending off, so that GL's factors stay equal to the recorded ones
    // and a later switch of blending alone is enough.
    if (to.blend_source != from.blend_source || to.blend_destination != from.blend_destination)
        glBlendFunc(gl_blend_factor(to.blend_source), gl_blend_factor(to.blend_destination));
    if (to.blending != from.blending) shared_gl_window::set_enabled(GL_BLEND, to.blending);
    if (!std::equal(to.color, to.color + 4, from.color)) glColor4fv(to.color);
    // An unknown target material has no values worth sending, so GL keeps the one it has.
    if (!to.material_known) return;
    // In the order of the rows of material. When the old material is unknown, all four rows and
    // the shininess are sent without comparing.
    constexpr GLenum parameters[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
    for (int i = 0; i < 4; ++i)
        if (!from.material_known || !std::equal(to.material[i], to.material[i] + 4, from.material[i]))
            glMaterialfv(GL_FRONT_AND_BACK, parameters[i], to.material[i]);
    if (!from.material_known || to.shininess != from.shininess)
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, to.shininess);
}

void gl_model_view_drawing::draw_waiting()
{
    if (!waiting()) return;
    // GL holds the state of the first that waits; each kind is drawn in its own, from
    // memory: `stride` floats a corner, the normal after the position where there is one.
    waiting_state held = held_state_;
    // Brings GL from the state it holds to that of one group, draws the group and empties it.
    // `held` moves along, so the next group is compared with this one and not with the start.
    const auto draw = [this, &held](const waiting_state& in, std::vector<float>& corners, std::size_t stride,
                                    GLenum mode) {
        give_state(held, in);
        held = in;
        ++draw_call_count();
        const GLsizei bytes = static_cast<GLsizei>(stride * sizeof(float));
        // With a buffer bound, GL would read the pointers below as offsets into it; binding 0
        // makes them addresses in memory.
        glBindBuffer(gl_state_array_buffer, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, bytes, corners.data());
        if (stride == 6) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, bytes, corners.data() + 3);
        }
        // The division turns floats into corners: 36 floats at a stride of 6 are 6 corners, or two
        // triangles.
        glDrawArrays(mode, 0, static_cast<GLsizei>(corners.size() / stride));
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        // Emptied so that nothing is drawn twice; the vector keeps its capacity for the next run.
        corners.clear();
    };
    // Faces always go before points and lines, whichever came first. join_waiting_faces keeps this
    // correct by drawing earlier points and lines at once where the swap could show.
    if (!waiting_faces_.empty()) draw(faces_state_, waiting_faces_, 6, GL_TRIANGLES);
    if (!waiting_positions_.empty())
        draw(waiting_state_, waiting_positions_, 3, waiting_kind_ == points ? GL_POINTS : GL_LINES);
    // Then what changed meanwhile.
    give_state(held, state_now());
    // An array draw with normals leaves GL's current normal undefined, so values set one at a time
    // cannot be counted on after the draws above.
    restore_current_attributes();
}

bool gl_model_view_drawing::join_waiting(const std::vector<float>& positions, int kind,
                                         const std::vector<unsigned int>& drawn)
{
    // Larger runs are drawn from their buffer: copying them would cost more than a call.
    constexpr std::size_t most_joined = 3 * 1024;
    // Of the waiting positions (36 MB): then they are drawn.
    constexpr std::size_t most_waiting = 3 * 3 * 1024 * 1024;
    // A refusal comes before anything is stored or drawn, so what already waits is untouched.
    if ((kind != points && kind != lines) || lighting_ != 0 || texturing_ != 0 || depth_test_ < 0 ||
        drawn.size() > most_joined)
        return false;
    const waiting_state now = state_now();
    // Only waiting points and lines are compared. Waiting faces do not matter here, as they are
    // drawn first anyway.
    if (!waiting_positions_.empty() && (kind != waiting_kind_ || !now.same_unlit(waiting_state_))) draw_waiting();
    // Holds for the first run and also right after a flush, because draw_waiting ends by giving GL
    // the current state. If faces already wait, the older held_state_ has to stay.
    if (!waiting()) held_state_ = now;
    if (waiting_positions_.empty()) {
        waiting_kind_ = kind;
        waiting_state_ = now;
    }
    note_draw();
    for (const unsigned int i : drawn) {
        // Three floats a corner, so index 5 takes floats 15 to 17; positions must reach that far.
        const float* p = &positions[3 * static_cast<std::size_t>(i)];
        waiting_positions_.insert(waiting_positions_.end(), p, p + 3);
    }
    // Tested after the run is added, so the limit can be passed by at most one run of 3072
    // corners, or 9216 floats.
    if (waiting_positions_.size() >= most_waiting) draw_waiting();
    return true;
}

bool gl_model_view_drawing::join_waiting_faces(const std::vector<retained_vertex>& records, int kind)
{
    // As for points and lines: larger meshes are drawn from their buffers.
    constexpr std::size_t most_joined = 3 * 1024;
    // Twice the float limit of points and lines, for the same number of corners, as each carries a
    // normal as well.
    constexpr std::size_t most_waiting = 6 * 3 * 1024 * 1024;
    if ((kind != triangles && kind != quads) || lighting_ != 1 || texturing_ != 0 || depth_test_ != 1 || blending_ ||
        !material_known_ || every_face_)
        return false;
    const std::vector<int>& firsts = tests_.kept_firsts();
    const std::vector<int>& counts = tests_.kept_counts();
    std::size_t corners = 0;
    // Each kept run is checked before any corner is collected, so a refusal leaves no half-added
    // mesh. Negative values are tested before the casts, which would turn -1 into a huge size.
    for (std::size_t r = 0; r < firsts.size(); ++r) {
        if (firsts[r] < 0 || counts[r] < 0 || static_cast<std::size_t>(firsts[r]) + static_cast<std::size_t>(counts[r]) >
                                                   records.size())
            return false;
        corners += static_cast<std::size_t>(counts[r]);
    }
    // Counts corners before quads are split: the limit of 3072 allows 1024 triangles or 768 quads,
    // and those quads become 4608 waiting corners.
    if (corners > most_joined) return false;
    const waiting_state now = state_now();
    if (!waiting_faces_.empty() && !now.same_lit(faces_state_)) draw_waiting();
    if (!waiting_positions_.empty()) {
        // The faces go to GL before these: the same pixels only when they neither
        // test nor write the depth, nor blend, and lie in a lower layer.
        const waiting_state& unlit = waiting_state_;
        // Lines in layer 2 may stay when faces of layer 5 arrive, and 2 is noted in
        // depth_differs_up_to_; lines in layer 5 or above are drawn first. With its depth test off
        // GL does not write depth either, so the one condition covers both.
        if (unlit.depth_test != 0 || unlit.blending || unlit.layer >= layer_)
            draw_waiting();
        else
            depth_differs_up_to_ = std::max(depth_differs_up_to_, unlit.layer);
    }
    if (!waiting()) held_state_ = now;
    if (waiting_faces_.empty()) faces_state_ = now;
    note_draw();
    // Position then normal, six floats in all, which is the layout draw_waiting describes to GL
    // with a stride of 6.
    const auto corner = [this, &records](std::size_t i) {
        const retained_vertex& v = records[i];
        waiting_faces_.insert(waiting_faces_.end(), v.position, v.position + 3);
        waiting_faces_.insert(waiting_faces_.end(), v.normal, v.normal + 3);
    };
    for (std::size_t r = 0; r < firsts.size(); ++r) {
        const std::size_t first = static_cast<std::size_t>(firsts[r]);
        const std::size_t end = first + static_cast<std::size_t>(counts[r]);
        // Both kinds end up as separate triangles, so they can share one draw: a quad of records 4
        // to 7 becomes 4, 5, 6 and 4, 6, 7. Corners left over at the end of a run are dropped, so
        // 8 corners taken as triangles give two.
        if (kind == triangles) {
            for (std::size_t i = first; i + 3 <= end; i += 3)
                for (std::size_t k = 0; k < 3; ++k) corner(i + k);
        } else {
            // Two triangles a quad, split along the first corner's diagonal.
            for (std::size_t i = first; i + 4 <= end; i += 4)
                for (const std::size_t k : {0, 1, 2, 0, 2, 3}) corner(i + k);
        }
    }
    if (waiting_faces_.size() >= most_waiting) draw_waiting();
    return true;
}

void gl_model_view_drawing::finish() { draw_waiting(); }

} // namespace pelarn
