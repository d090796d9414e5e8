#include "models/view/ui/gl_model_view_drawing.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <limits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <GL/gl.h>

#include "models/view/hidden_element_tests.h"
#include "models/view/model_view.h"
#include "models/view/ui/gl_retained_buffers.h"
#include "models/view/ui/model_view_gl.h"
#include "models/view/ui/shared_gl_window.h"
#include "util/error.h"

// GL 1.4 and 1.5 entry points, which libGL exports; declared here because GL/gl.h
// declares them only when an earlier header asked for the prototypes.
extern "C" {
void glMultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count, GLsizei drawcount);
void glBindBuffer(GLenum target, GLuint buffer);
void glMultiDrawElementsBaseVertex(GLenum mode, const GLsizei* count, GLenum type, const void* const* indices,
                                   GLsizei drawcount, const GLint* basevertex);
}

namespace pelarn {

namespace {

constexpr GLenum gl_drawing_array_buffer = 0x8892;          // GL_ARRAY_BUFFER
constexpr GLenum gl_drawing_element_array_buffer = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER

// Vertices per batch: a whole number of points, lines, triangles and quads, few
// enough that the batch stays in the processor's cache while it is filled.
constexpr std::size_t gl_drawing_batch_size = 3 * 4 * 1024;

// Array drawing is switched for the whole program at once: the switch is there for
// comparisons in tests and benchmarks, which draw every view both ways.
bool& gl_drawing_arrays_on()
{
    static bool on = true;
    return on;
}

// GL's primitive for a kind of the drawing interface.
GLenum gl_drawing_primitive(int kind)
{
    switch (kind) {
    case model_view_drawing::points: return GL_POINTS;
    case model_view_drawing::lines: return GL_LINES;
    case model_view_drawing::line_loop: return GL_LINE_LOOP;
    case model_view_drawing::line_strip: return GL_LINE_STRIP;
    case model_view_drawing::triangles: return GL_TRIANGLES;
    case model_view_drawing::triangle_fan: return GL_TRIANGLE_FAN;
    case model_view_drawing::quads: return GL_QUADS;
    default: return GL_POLYGON;
    }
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

} // namespace

gl_model_view_drawing::gl_model_view_drawing(model_view& view, view_state& kept)
    : model_view_drawing(&view), gl_view_(view), kept_between_passes_(&kept)
{
    batch_.swap(kept.spare_batch_);
    tests_.swap_spares();
    // Nothing is known of the window before it is cleared.
    tests_.coverage().deactivate();
}

gl_model_view_drawing::~gl_model_view_drawing()
{
    draw_waiting();
    batch_.clear();
    if (kept_between_passes_ && batch_.capacity() > kept_between_passes_->spare_batch_.capacity())
        batch_.swap(kept_between_passes_->spare_batch_);
    if (!picking_) tests_.swap_spares();
}

gl_model_view_drawing::gl_model_view_drawing(model_view& view, const screen_point& pick, int pick_range)
    : model_view_drawing(&view), gl_view_(view), picking_(true), pick_(pick),
      pick_range_(model_view::effective_range(pick_range))
{
}

void gl_model_view_drawing::set_fast_drawing(bool on) { gl_drawing_arrays_on() = on; }
bool gl_model_view_drawing::fast_drawing() { return gl_drawing_arrays_on(); }

void gl_model_view_drawing::begin_primitive(int kind)
{
    draw_waiting();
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
    // Drawn as it comes: its pixels are not known.
    tests_.coverage().forget_colors();
    note_draw();
    begin_immediate(kind);
}

void gl_model_view_drawing::begin_immediate(int kind)
{
    // A picking pass names what a primitive touches, not its pixels.
    splitting_quads_ = kind == quads && !picking_;
    quad_corner_count_ = 0;
    ++draw_call_count();
    glBegin(splitting_quads_ ? GL_TRIANGLES : gl_drawing_primitive(kind));
}

void gl_model_view_drawing::split_quad_vertex(const batch_vertex& v)
{
    quad_corners_[quad_corner_count_++] = v;
    if (quad_corner_count_ < 4) return;
    quad_corner_count_ = 0;
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
        const batch_vertex& c = quad_corners_[corner];
        glNormal3fv(c.normal);
        glColor4fv(c.color);
        glTexCoord2fv(c.tex_coord);
        glVertex3fv(c.position);
    }
    restore_current_attributes();
}

void gl_model_view_drawing::end_primitive()
{
    if (pick_collecting_) {
        pick_collecting_ = false;
        if (pick_points_.empty() || outside_pick_volume()) return;
        pending_names_.apply();
        glBegin(gl_drawing_primitive(batch_kind_));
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
    // An unfinished quad is dropped, as GL drops it.
    splitting_quads_ = false;
    quad_corner_count_ = 0;
    glEnd();
}

void gl_model_view_drawing::flush_batch()
{
    const std::size_t per = static_cast<std::size_t>(gl_drawing_vertices_per_primitive(batch_kind_));
    const std::size_t whole = per ? batch_.size() / per * per : 0;
    if (whole > 0) {
        const std::vector<batch_vertex>& drawn = leave_out_unseen(whole);
        const std::size_t count = &drawn == &batch_ ? whole : drawn.size();
        if (count > 0) draw_batch(drawn.data(), count);
    }
    // The vertices of an unfinished primitive start the next batch.
    batch_.erase(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(whole));
}

void gl_model_view_drawing::draw_batch(const batch_vertex* first, std::size_t count)
{
    note_draw();
    ++draw_call_count();
    const GLsizei stride = sizeof(batch_vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, first->position);
    if (lighting_ != 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, first->normal);
    }
    if (lighting_ != 1) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, stride, first->color);
    }
    if (texturing_ != 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, first->tex_coord);
    }
    if (batch_kind_ == quads)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_INT,
                       kept_between_passes_->quad_corners(count / 4));
    else
        glDrawArrays(gl_drawing_primitive(batch_kind_), 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // An array draw leaves the current attributes undefined.
    restore_current_attributes();
}

const std::vector<gl_model_view_drawing::batch_vertex>& gl_model_view_drawing::leave_out_unseen(std::size_t whole)
{
    if (!tests_.coverage().active()) return batch_;
    // Points and lines are looked at only in the states whose pixels the coverage
    // knows: no depth test, blending, lighting or texture for points; width 1 for lines;
    // the stencil test on for both.
    const bool plain = stencil_test_ && lighting_ == 0 && texturing_ == 0;
    const bool points_known = batch_kind_ == points && plain && depth_test_ == 0 && !blending_;
    const bool lines_known = batch_kind_ == lines && stencil_test_ && line_width_ == 1.0f;
    if (!points_known && !lines_known) {
        tests_.coverage().forget_colors();
        return batch_;
    }
    kept_.clear();
    float x[2], y[2];
    bool inside[2], in_front[2];
    if (points_known) {
        const float size = point_size_;
        const int whole_size = std::floor(size) == size && size < 64.0f ? static_cast<int>(size) : 0;
        // Runs of one colour, each reduced as a whole.
        for (std::size_t start = 0; start < whole;) {
            std::size_t end = start + 1;
            while (end < whole && std::equal(batch_[end].color, batch_[end].color + 4, batch_[start].color)) ++end;
            tests_.coverage().set_point_state(batch_[start].color, whole_size, layer_);
            tests_.run_points().clear();
            for (std::size_t i = start; i < end; ++i) {
                tests_.window_position(batch_[i].position, x[0], y[0], inside[0], in_front[0]);
                tests_.run_points().push_back({x[0], y[0], inside[0]});
            }
            tests_.coverage().add_point_run(tests_.run_points(), tests_.run_keep());
            for (std::size_t i = start; i < end; ++i)
                if (tests_.run_keep()[i - start]) kept_.push_back(batch_[i]);
            start = end;
        }
        hidden_element_tests::counters().left_out += whole - kept_.size();
        return kept_;
    }
    for (std::size_t i = 0; i < whole; i += 2) {
        tests_.window_position(batch_[i].position, x[0], y[0], inside[0], in_front[0]);
        tests_.window_position(batch_[i + 1].position, x[1], y[1], inside[1], in_front[1]);
        // Between two points in front of the eye a line stays on its projection.
        if (in_front[0] && in_front[1] && !tests_.coverage().line_reaches(x[0], y[0], x[1], y[1], layer_)) continue;
        kept_.push_back(batch_[i]);
        kept_.push_back(batch_[i + 1]);
    }
    if (!kept_.empty()) tests_.coverage().forget_colors();
    hidden_element_tests::counters().left_out += (whole - kept_.size()) / 2;
    return kept_;
}

void gl_model_view_drawing::restore_current_attributes() const
{
    glNormal3fv(current_normal_);
    glColor4fv(current_color_);
    glTexCoord2fv(current_tex_coord_);
}

void gl_model_view_drawing::read_clip_matrix()
{
    const GLfloat* projection = held_projection_;
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Column-major, as GL keeps them: clip = projection * modelview.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * modelview[c * 4 + k];
            tests_.clip_matrix()[c * 4 + r] = sum;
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
    const float* m = tests_.clip_matrix();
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
        pending_names_.apply();
        glBegin(gl_drawing_primitive(batch_kind_));
        for (std::size_t i = 0; i < pick_points_.size(); i += 3) glVertex3fv(&pick_points_[i]);
        pick_points_.clear();
        return;
    }
    if (!batching_) return;
    flush_batch();
    batching_ = false;
    // The rest of the primitive goes to GL as it comes.
    tests_.coverage().forget_colors();
    note_draw();
    begin_immediate(batch_kind_);
    // The unfinished primitive's vertices, each with its own attributes.
    for (const batch_vertex& v : batch_) {
        if (splitting_quads_) {
            split_quad_vertex(v);
            continue;
        }
        if (lighting_ != 0) glNormal3fv(v.normal);
        if (lighting_ != 1) glColor4fv(v.color);
        if (texturing_ != 0) glTexCoord2fv(v.tex_coord);
        glVertex3fv(v.position);
    }
    batch_.clear();
    restore_current_attributes();
}

namespace {
std::uint64_t& gl_drawing_projections_loaded()
{
    static std::uint64_t count = 0;
    return count;
}
} // namespace

std::uint64_t gl_model_view_drawing::projections_loaded() { return gl_drawing_projections_loaded(); }

std::uint64_t& gl_model_view_drawing::draw_call_count()
{
    static std::uint64_t count = 0;
    return count;
}

std::uint64_t gl_model_view_drawing::draw_calls() { return draw_call_count(); }

void gl_model_view_drawing::apply_projection()
{
    draw_waiting();
    ++gl_drawing_projections_loaded();
    projection_held_ = false;
    if (screen_mode_)
        apply_screen_projection(gl_view_, picking_, pick_, pick_range_);
    else {
        pelarn::apply_projection(gl_view_, picking_, pick_, pick_range_);
        held_view_ = gl_view_.view_matrix().get_transposed();
        held_matrix_ = matrix_;
        projection_held_ = true;
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(held_view_.data());
        glMultMatrixf(matrix_.get_transposed().data());
    }
    glGetFloatv(GL_PROJECTION_MATRIX, held_projection_);
    // Picking tests against the pick volume, display passes against the pixels.
    if (picking_ || gl_drawing_arrays_on()) read_clip_matrix();
}

void gl_model_view_drawing::load_model_matrix()
{
    draw_waiting();
    // As apply_model_matrix loads it, so GL multiplies the very same numbers.
    held_matrix_ = matrix_;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(held_view_.data());
    glMultMatrixf(matrix_.get_transposed().data());
    if (picking_ || gl_drawing_arrays_on()) read_clip_matrix();
}

void gl_model_view_drawing::frame_cleared()
{
    if (picking_ || !gl_drawing_arrays_on()) {
        tests_.coverage().deactivate();
        return;
    }
    glGetIntegerv(GL_VIEWPORT, tests_.viewport());
    tests_.coverage().reset(tests_.viewport()[2], tests_.viewport()[3]);
    gl_retained_buffers::instance().start_pass();
}

void gl_model_view_drawing::draw_retained_indexed(std::uint64_t key,
                                                  const std::function<void(std::vector<retained_vertex>&)>& fill,
                                                  int kind, const std::vector<unsigned int>& indices)
{
    if (!retains_vertices()) {
        model_view_drawing::draw_retained_indexed(key, fill, kind, indices);
        return;
    }
    if (in_primitive()) PELARN_THROW(std::logic_error, "alread begun");
    if (indices.empty()) return;
    // The positions alone first: a small run joins the waiting ones and needs no buffer.
    const gl_retained_buffers::kept_positions& kept = gl_retained_buffers::instance().positions(key, fill);
    const std::size_t records = kept.positions.size() / 3;
    // Every index is checked before its record is read or drawn: in the loops below
    // that read them anyway (a dense mesh gives millions), or in a loop of its own.
    const auto check = [records](unsigned int i) {
        if (i >= records) PELARN_THROW(std::out_of_range, "record index out of range");
    };
    // As leave_out_unseen does for collected points and lines.
    const bool plain = stencil_test_ && lighting_ == 0 && texturing_ == 0;
    const bool points_known = tests_.coverage().active() && kind == points && plain && depth_test_ == 0 && !blending_;
    const bool lines_known = tests_.coverage().active() && kind == lines && stencil_test_ && line_width_ == 1.0f;
    const std::vector<unsigned int>* drawn = &indices;
    if (points_known || lines_known) {
        drawn = &tests_.seen_indices(key, kept, kind, indices, current_color_,
                                     points_known ? point_size_ : line_width_);
    } else {
        for (const unsigned int i : indices) check(i);
        tests_.coverage().forget_colors();
    }
    if (drawn->empty() || join_waiting(kept.positions, kind, *drawn)) return;
    draw_waiting();
    gl_retained_buffers::instance().bind(key, fill);
    note_draw();
    ++draw_call_count();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(retained_vertex),
                    reinterpret_cast<const void*>(offsetof(retained_vertex, position)));
    glDrawElements(gl_drawing_primitive(kind), static_cast<GLsizei>(drawn->size()), GL_UNSIGNED_INT, drawn->data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(gl_drawing_array_buffer, 0);
    restore_current_attributes();
}

void gl_model_view_drawing::patch_retained(std::uint64_t key, std::uint64_t from_key,
                                           const std::vector<std::size_t>& ranges,
                                           const std::vector<retained_vertex>& records)
{
    if (!retains_vertices()) return;
    if (in_primitive()) PELARN_THROW(std::logic_error, "alread begun");
    gl_retained_buffers::instance().patch(key, from_key, ranges, records);
}

void gl_model_view_drawing::keep_every_face()
{
    every_face_ = true;
    ++hidden_element_tests::counters().drawn_again;
}

std::uint64_t gl_model_view_drawing::primitives_left_out() { return hidden_element_tests::counters().left_out; }
std::uint64_t gl_model_view_drawing::frames_drawn_again() { return hidden_element_tests::counters().drawn_again; }
std::uint64_t gl_model_view_drawing::primitives_tested() { return hidden_element_tests::counters().tested; }

bool gl_model_view_drawing::points_before_faces()
{
    if (!retains_vertices() || every_face_ || !tests_.coverage().active()) return false;
    // The faces then leave the depth as it was under the points.
    depth_differs_up_to_ = std::max(depth_differs_up_to_, point_layer);
    return true;
}

bool gl_model_view_drawing::retains_vertices() const { return !picking_ && gl_drawing_arrays_on(); }

void gl_model_view_drawing::draw_retained(std::uint64_t key,
                                          const std::function<void(std::vector<retained_vertex>&)>& fill, int kind,
                                          const std::vector<int>& firsts, const std::vector<int>& counts)
{
    if (!retains_vertices()) {
        model_view_drawing::draw_retained(key, fill, kind, firsts, counts);
        return;
    }
    if (in_primitive()) PELARN_THROW(std::logic_error, "alread begun");
    if (std::min(firsts.size(), counts.size()) == 0) return;
    // The positions alone first: the faces of a small mesh join the waiting ones and
    // need no buffer.
    const gl_retained_buffers::records* all = nullptr;
    const gl_retained_buffers::kept_positions& kept = gl_retained_buffers::instance().positions(key, fill, &all);
    const int per = gl_drawing_vertices_per_primitive(kind);
    const bool faces_known =
        (kind == triangles || kind == quads) && tests_.coverage().active() && !every_face_ && stencil_test_;
    if (faces_known) {
        const int highest = tests_.seen_faces(key, kept, kind, per, firsts, counts);
        depth_differs_up_to_ = std::max(depth_differs_up_to_, highest);
    } else {
        tests_.keep_all_faces(firsts, counts);
    }
    const std::size_t ranges = tests_.kept_firsts().size();
    if (ranges == 0) return;
    if (all && join_waiting_faces(*all, kind)) {
        tests_.coverage().forget_colors();
        return;
    }
    draw_waiting();
    gl_retained_buffers::instance().bind(key, fill);
    note_draw();
    ++draw_call_count();
    const GLsizei stride = sizeof(retained_vertex);
    const auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, offset(offsetof(retained_vertex, position)));
    if (lighting_ != 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, offset(offsetof(retained_vertex, normal)));
    }
    if (texturing_ != 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, offset(offsetof(retained_vertex, tex_coord)));
    }
    // Without an array the colour is the current one, as every vertex would carry it.
    glColor4fv(current_color_);
    if (kind == quads) {
        // Each range from the start of the quads' corners, moved to its first record.
        std::size_t most = 0;
        quad_corner_counts_.resize(ranges);
        for (std::size_t r = 0; r < ranges; ++r) {
            const std::size_t quads_in_range = static_cast<std::size_t>(std::max(tests_.kept_counts()[r], 0)) / 4;
            most = std::max(most, quads_in_range);
            quad_corner_counts_[r] = static_cast<GLsizei>(quads_in_range * 6);
        }
        quad_corner_starts_.assign(ranges, nullptr);
        gl_retained_buffers::instance().bind_quad_corners(most);
        glMultiDrawElementsBaseVertex(GL_TRIANGLES, quad_corner_counts_.data(), GL_UNSIGNED_INT,
                                      quad_corner_starts_.data(), static_cast<GLsizei>(ranges),
                                      tests_.kept_firsts().data());
        glBindBuffer(gl_drawing_element_array_buffer, 0);
    } else {
        glMultiDrawArrays(gl_drawing_primitive(kind), tests_.kept_firsts().data(), tests_.kept_counts().data(),
                          static_cast<GLsizei>(ranges));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Client arrays of later draws point into memory, not into the buffer.
    glBindBuffer(gl_drawing_array_buffer, 0);
    restore_current_attributes();
    tests_.coverage().forget_colors();
}

void gl_model_view_drawing::vertex(const vector& p)
{
    if (pick_collecting_) {
        pick_points_.insert(pick_points_.end(), {p.x, p.y, p.z});
        return;
    }
    if (!batching_) {
        if (splitting_quads_) {
            batch_vertex v{};
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
            std::copy_n(current_normal_, 3, v.normal);
            std::copy_n(current_color_, 4, v.color);
            std::copy_n(current_tex_coord_, 2, v.tex_coord);
            split_quad_vertex(v);
        } else {
            glVertex3f(p.x, p.y, p.z);
        }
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

} // namespace pelarn
