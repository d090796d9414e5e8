#include "models/view/ui/gl_model_view_drawing.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <limits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <GL/gl.h>

#include "models/view/left_out_memo.h"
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
void glGenBuffers(GLsizei n, GLuint* buffers);
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
void glMultiDrawElementsBaseVertex(GLenum mode, const GLsizei* count, GLenum type, const void* const* indices,
                                   GLsizei drawcount, const GLint* basevertex);
}

namespace pelarn {

namespace {

constexpr GLenum gl_drawing_array_buffer = 0x8892;          // GL_ARRAY_BUFFER
constexpr GLenum gl_drawing_element_array_buffer = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER
constexpr GLenum gl_drawing_static_draw = 0x88E4;           // GL_STATIC_DRAW

// Quads of a display pass reach GL as two triangles each, split along the first
// corner's diagonal: GL leaves the split of a quad to the implementation, and Mesa
// splits bent quads along either diagonal depending on how they reach it (immediate
// mode even from one frame of the same scene to the next). These are the corners of
// quad q's triangles, 4q + (0, 1, 2, 0, 2, 3).
constexpr GLuint gl_drawing_quad_triangle_corners[6] = {0, 1, 2, 0, 2, 3};

void gl_drawing_append_quad_corners(std::vector<GLuint>& out, std::size_t quads)
{
    for (std::size_t q = out.size() / 6; q < quads; ++q)
        for (const GLuint k : gl_drawing_quad_triangle_corners) out.push_back(static_cast<GLuint>(4 * q) + k);
}

// The corners of at least `quads` quads' triangles in memory, for batches (a batch
// holds a few thousand quads at most), kept from call to call.
const GLuint* gl_drawing_quad_corners(std::size_t quads)
{
    static std::vector<GLuint> corners;
    gl_drawing_append_quad_corners(corners, quads);
    return corners.data();
}

// The same for at least `quads` quads in a GL buffer of the shared context, bound to
// GL_ELEMENT_ARRAY_BUFFER: made once (and again when a mesh has more quads), never
// with each frame.
void gl_drawing_bind_quad_corners(std::size_t quads)
{
    static unsigned long generation = 0;
    static GLuint name = 0;
    static std::size_t held = 0;
    if (generation != shared_gl_window::context_generation()) {
        // The buffer of a context that is gone is forgotten, not deleted by a name the
        // new context hands out again.
        generation = shared_gl_window::context_generation();
        name = 0;
        held = 0;
    }
    if (name == 0) glGenBuffers(1, &name);
    glBindBuffer(gl_drawing_element_array_buffer, name);
    if (held >= quads) return;
    // Half as much again, so that a growing mesh does not make it anew at every step.
    held = std::max(quads, held + held / 2);
    std::vector<GLuint> corners;
    corners.reserve(6 * held);
    gl_drawing_append_quad_corners(corners, held);
    glBufferData(gl_drawing_element_array_buffer, static_cast<GLsizeiptr>(corners.size() * sizeof(GLuint)),
                 corners.data(), gl_drawing_static_draw);
}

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

// The largest specular exponent GL takes.
constexpr float gl_drawing_max_shininess = 128.0f;

// Lines tested together by the box around their end points before each on its own.
constexpr std::size_t gl_drawing_lines_per_block = 32;

// The share of the view volume's half size next to its faces within which a point
// counts as possibly clipped.
constexpr float gl_drawing_clip_margin = 1.0e-3f;

// Window positions this far out are in no box a test of the pixel coverage reads.
constexpr float gl_drawing_far_outside = 1.0e5f;

struct gl_drawing_counts {
    std::uint64_t left_out = 0;
    std::uint64_t tested = 0;
    std::uint64_t drawn_again = 0;
};

gl_drawing_counts& gl_drawing_counters()
{
    static gl_drawing_counts counts;
    return counts;
}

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

// The window position of p through the clip matrix c, with a reciprocal instead of
// two divisions. False behind the eye, where the projection says nothing of the
// pixels.
inline bool clip_to_window(const float* c, const float* p, float width, float height, float& x, float& y)
{
    const float w = c[3] * p[0] + c[7] * p[1] + c[11] * p[2] + c[15];
    if (!(w > 0.0f && w < std::numeric_limits<float>::max())) return false;
    const float to_window = 0.5f / w;
    x = ((c[0] * p[0] + c[4] * p[1] + c[8] * p[2] + c[12]) * to_window + 0.5f) * width;
    y = ((c[1] * p[0] + c[5] * p[1] + c[9] * p[2] + c[13]) * to_window + 0.5f) * height;
    return true;
}

} // namespace

void gl_model_view_drawing::swap_spares()
{
    // The stamps go with the results they mark: everything is exchanged whole.
    static pass_arrays spares;
    std::swap(work_, spares);
}

gl_model_view_drawing::gl_model_view_drawing(model_view& view) : model_view_drawing(&view), gl_view_(view)
{
    batch_.swap(gl_drawing_spare_batch<batch_vertex>());
    swap_spares();
    // Nothing is known of the window before it is cleared.
    work_.coverage.deactivate();
}

gl_model_view_drawing::~gl_model_view_drawing()
{
    batch_.clear();
    if (batch_.capacity() > gl_drawing_spare_batch<batch_vertex>().capacity())
        batch_.swap(gl_drawing_spare_batch<batch_vertex>());
    if (!picking_) swap_spares();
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
    // Drawn as it comes: its pixels are not known.
    work_.coverage.forget_colors();
    note_draw();
    begin_immediate(kind);
}

void gl_model_view_drawing::begin_immediate(int kind)
{
    // A picking pass names what a primitive touches, not its pixels.
    splitting_quads_ = kind == quads && !picking_;
    quad_corner_count_ = 0;
    glBegin(splitting_quads_ ? GL_TRIANGLES : static_cast<GLenum>(kind));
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
                       gl_drawing_quad_corners(count / 4));
    else
        glDrawArrays(static_cast<GLenum>(batch_kind_), 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // An array draw leaves the current attributes undefined.
    restore_current_attributes();
}

const std::vector<gl_model_view_drawing::batch_vertex>& gl_model_view_drawing::leave_out_unseen(std::size_t whole)
{
    if (!work_.coverage.active()) return batch_;
    // Points and lines are looked at only in the states whose pixels the coverage
    // knows: no depth test, blending, lighting or texture for points; width 1 for lines;
    // the stencil test on for both.
    const bool plain = stencil_test_ && lighting_ == 0 && texturing_ == 0;
    const bool points_known = batch_kind_ == points && plain && depth_test_ == 0 && !blending_;
    const bool lines_known = batch_kind_ == lines && stencil_test_ && line_width_ == 1.0f;
    if (!points_known && !lines_known) {
        work_.coverage.forget_colors();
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
            work_.coverage.set_point_state(batch_[start].color, whole_size, layer_);
            work_.run_points.clear();
            for (std::size_t i = start; i < end; ++i) {
                window_position(batch_[i].position, x[0], y[0], inside[0], in_front[0]);
                work_.run_points.push_back({x[0], y[0], inside[0]});
            }
            work_.coverage.add_point_run(work_.run_points, work_.run_keep);
            for (std::size_t i = start; i < end; ++i)
                if (work_.run_keep[i - start]) kept_.push_back(batch_[i]);
            start = end;
        }
        gl_drawing_counters().left_out += whole - kept_.size();
        return kept_;
    }
    for (std::size_t i = 0; i < whole; i += 2) {
        window_position(batch_[i].position, x[0], y[0], inside[0], in_front[0]);
        window_position(batch_[i + 1].position, x[1], y[1], inside[1], in_front[1]);
        // Between two points in front of the eye a line stays on its projection.
        if (in_front[0] && in_front[1] && !work_.coverage.line_reaches(x[0], y[0], x[1], y[1], layer_)) continue;
        kept_.push_back(batch_[i]);
        kept_.push_back(batch_[i + 1]);
    }
    if (!kept_.empty()) work_.coverage.forget_colors();
    gl_drawing_counters().left_out += (whole - kept_.size()) / 2;
    return kept_;
}

inline void gl_model_view_drawing::window_position(const float* p, float& x, float& y, bool& inside, bool& in_front) const
{
    const float* m = clip_matrix_;
    const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    const float cz = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    const float w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    // A relative margin keeps points the renderer's rounding may clip out of "inside".
    const float limit = w * (1.0f - gl_drawing_clip_margin);
    in_front = w > 0.0f && std::isfinite(w);
    inside = in_front && std::fabs(cx) < limit && std::fabs(cy) < limit && std::fabs(cz) < limit;
    x = (cx / w * 0.5f + 0.5f) * static_cast<float>(viewport_[2]);
    y = (cy / w * 0.5f + 0.5f) * static_cast<float>(viewport_[3]);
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
    // The rest of the primitive goes to GL as it comes.
    work_.coverage.forget_colors();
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

void gl_model_view_drawing::apply_projection()
{
    if (screen_mode_)
        apply_screen_projection(gl_view_, picking_, pick_, pick_range_);
    else {
        pelarn::apply_projection(gl_view_, picking_, pick_, pick_range_);
        apply_model_matrix(gl_view_, matrix_);
    }
    // Picking tests against the pick volume, display passes against the pixels.
    if (picking_ || gl_drawing_arrays_on()) read_clip_matrix();
}

void gl_model_view_drawing::frame_cleared()
{
    if (picking_ || !gl_drawing_arrays_on()) {
        work_.coverage.deactivate();
        return;
    }
    glGetIntegerv(GL_VIEWPORT, viewport_);
    work_.coverage.reset(viewport_[2], viewport_[3]);
    gl_retained_buffers::instance().start_pass();
}

struct gl_model_view_drawing::projection {
    std::uint64_t key = 0;
    float matrix[16] = {};
    int width = 0;
    int height = 0;
    std::vector<float> xy;
    std::vector<unsigned char> flags;
    // The pass that last used it, for letting the oldest go.
    std::uint64_t used = 0;
    // When it was brought up to date from the positions of the key `moved_from` (0 for
    // none): the earlier window positions and flags of the records whose changed.
    std::uint64_t moved_from = 0;
    struct moved_point {
        float x;
        float y;
        unsigned char flags;
        std::size_t index;
    };
    std::vector<moved_point> moved;
};

namespace {

// The window positions kept between passes: one set per view of a four-view layout, so
// that a view drawn again with its camera and the records unchanged (every view after a
// selection change, or a frame of all views in turn) projects nothing again. A key names
// one set of records for good, so a set found by key, matrix and viewport size holds.
constexpr std::size_t gl_drawing_kept_projections = 4;

} // namespace

const gl_model_view_drawing::projection& gl_model_view_drawing::project_records(
    std::uint64_t key, const gl_retained_buffers::kept_positions& kept_records)
{
    static std::vector<projection> kept(gl_drawing_kept_projections);
    static std::uint64_t uses = 0;
    const std::vector<float>& positions = kept_records.positions;
    const std::size_t n = positions.size() / 3;
    const auto same_view = [&](const projection& p) {
        return p.width == viewport_[2] && p.height == viewport_[3] && p.flags.size() == n &&
               std::equal(clip_matrix_, clip_matrix_ + 16, p.matrix);
    };
    projection* oldest = &kept.front();
    projection* earlier = nullptr;
    for (projection& p : kept) {
        if (p.key == key && same_view(p)) {
            p.used = ++uses;
            return p;
        }
        // The positions these records were made from, seen the same way: only the
        // blocks that changed since are projected again.
        if (kept_records.changed_from != 0 && p.key == kept_records.changed_from && same_view(p)) earlier = &p;
        if (p.used < oldest->used) oldest = &p;
    }
    const auto project = [&](projection& p, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            bool inside, in_front;
            window_position(&positions[3 * i], p.xy[2 * i], p.xy[2 * i + 1], inside, in_front);
            p.flags[i] = static_cast<unsigned char>((inside ? 1 : 0) | (in_front ? 2 : 0));
        }
    };
    if (earlier) {
        projection& p = *earlier;
        p.key = key;
        p.used = ++uses;
        p.moved_from = kept_records.changed_from;
        p.moved.clear();
        const std::vector<std::size_t>& changed = kept_records.changed_blocks;
        constexpr std::size_t block = gl_retained_buffers::block_records;
        for (std::size_t r = 0; r + 1 < changed.size(); r += 2)
            for (std::size_t i = changed[r] * block; i < std::min(n, changed[r + 1] * block); ++i) {
                const projection::moved_point before{p.xy[2 * i], p.xy[2 * i + 1], p.flags[i], i};
                project(p, i, i + 1);
                // Bytes compared: a position that is not a number counts as changed.
                if (std::memcmp(&before.x, &p.xy[2 * i], sizeof(float)) != 0 ||
                    std::memcmp(&before.y, &p.xy[2 * i + 1], sizeof(float)) != 0 || before.flags != p.flags[i])
                    p.moved.push_back(before);
            }
        return p;
    }
    projection& p = *oldest;
    p.key = key;
    p.moved_from = 0;
    p.moved.clear();
    std::copy_n(clip_matrix_, 16, p.matrix);
    p.width = viewport_[2];
    p.height = viewport_[3];
    p.used = ++uses;
    p.xy.resize(2 * n);
    p.flags.resize(n);
    project(p, 0, n);
    return p;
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
    const gl_retained_buffers::kept_positions& kept = gl_retained_buffers::instance().bind(key, fill);
    const std::size_t records = kept.positions.size() / 3;
    // Every index is checked before its record is read or drawn: in the loops below
    // that read them anyway (a dense mesh gives millions), or in a loop of its own.
    const auto check = [records](unsigned int i) {
        if (i >= records) PELARN_THROW(std::out_of_range, "record index out of range");
    };
    // As leave_out_unseen does for collected points and lines.
    const bool plain = stencil_test_ && lighting_ == 0 && texturing_ == 0;
    const bool points_known = work_.coverage.active() && kind == points && plain && depth_test_ == 0 && !blending_;
    const bool lines_known = work_.coverage.active() && kind == lines && stencil_test_ && line_width_ == 1.0f;
    const std::vector<unsigned int>* drawn = &indices;
    if (points_known || lines_known) {
        const projection& projected = project_records(key, kept);
        const std::vector<float>& projected_xy = projected.xy;
        const std::vector<unsigned char>& projected_flags = projected.flags;
        work_.kept_indices.clear();
        left_out_memo& memo = left_out_memo::instance();
        const std::vector<int> no_ranges;
        // Points read no stencil bound: only what this run itself wrote counts.
        const bool memo_used = indices.size() >= left_out_memo::min_elements;
        const left_out_memo::call call = memo_call(kind, key, points_known ? point_size_ : line_width_,
                                                   points_known ? 0 : work_.coverage.bounds_signature());
        if (points_known) {
            const float size = point_size_;
            const int whole_size = std::floor(size) == size && size < 64.0f ? static_cast<int>(size) : 0;
            work_.coverage.set_point_state(current_color_, whole_size, layer_);
            const bool fresh = memo_used && work_.coverage.run_fresh();
            const left_out_memo::result* known = fresh ? memo.find(call, indices, no_ranges, no_ranges) : nullptr;
            // After a move, what was found for the positions these were patched from.
            left_out_memo::result* earlier =
                fresh && !known && projected.moved_from != 0
                    ? memo.take_over(call, projected.moved_from, indices, no_ranges, no_ranges, nullptr,
                                     work_.earlier_bounds)
                    : nullptr;
            if (known && known->effect.valid) {
                work_.coverage.repeat_run(known->effect);
                work_.kept_indices.assign(known->kept_indices.begin(), known->kept_indices.end());
            } else if (earlier && earlier->effect.valid) {
                keep_moved_points(indices, *earlier, projected, whole_size / 2);
                work_.coverage.add_kept_run(work_.run_points, &earlier->effect);
                earlier->kept_indices.assign(work_.kept_indices.begin(), work_.kept_indices.end());
                memo.keep(*earlier);
            } else {
                left_out_memo::result* noted =
                    earlier ? earlier : fresh ? &memo.store(call, indices, no_ranges, no_ranges) : nullptr;
                work_.run_points.resize(indices.size());
                for (std::size_t k = 0; k < indices.size(); ++k) {
                    const unsigned int i = indices[k];
                    check(i);
                    work_.run_points[k] = {projected_xy[2 * i], projected_xy[2 * i + 1], (projected_flags[i] & 1) != 0};
                }
                gl_drawing_counters().tested += indices.size();
                work_.coverage.add_point_run(work_.run_points, work_.run_keep, noted ? &noted->effect : nullptr);
                for (std::size_t k = 0; k < indices.size(); ++k)
                    if (work_.run_keep[k]) work_.kept_indices.push_back(indices[k]);
                if (noted) noted->kept_indices.assign(work_.kept_indices.begin(), work_.kept_indices.end());
                if (earlier) memo.keep(*earlier);
            }
        } else if (const left_out_memo::result* known =
                       memo_used ? memo.find(call, indices, no_ranges, no_ranges, &work_.coverage) : nullptr) {
            work_.kept_indices.assign(known->kept_indices.begin(), known->kept_indices.end());
            if (!work_.kept_indices.empty()) work_.coverage.forget_colors();
        } else {
            // After a move, what was found for the positions these were patched from.
            left_out_memo::result* earlier =
                memo_used && projected.moved_from != 0
                    ? memo.take_over(call, projected.moved_from, indices, no_ranges, no_ranges, &work_.coverage,
                                     work_.earlier_bounds)
                    : nullptr;
            const std::size_t whole = indices.size() / 2 * 2;
            constexpr std::size_t per_block = 2 * gl_drawing_lines_per_block;
            const std::size_t blocks = (whole + per_block - 1) / per_block;
            // A block whose box held a moved point's earlier position (so every line with
            // a moved end) or a pixel whose bound rose is tested again; the others' lines
            // kept their window positions and lie over bounds no higher than before.
            bool follow = earlier && earlier->blocks.size() == blocks;
            if (follow) {
                work_.dirty_pixels.start(viewport_[2], viewport_[3]);
                follow = work_.dirty_pixels.mark_risen(work_.coverage.stencil_bounds(), work_.earlier_bounds);
                // The pixel a moved point was in lies in the pixels read by every block
                // whose box held it (the box reaches past its points by line_reach). One
                // that was behind the eye or far out was in no block's box that counts:
                // everything is tested again.
                for (const projection::moved_point& m : projected.moved) {
                    follow = follow && (m.flags & 2) && std::fabs(m.x) < gl_drawing_far_outside &&
                             std::fabs(m.y) < gl_drawing_far_outside;
                    if (follow)
                        work_.dirty_pixels.mark(static_cast<int>(std::floor(m.x)), static_cast<int>(std::floor(m.y)));
                }
            }
            left_out_memo::result* noted =
                earlier     ? earlier
                : memo_used ? &memo.store(call, indices, no_ranges, no_ranges, &work_.coverage)
                            : nullptr;
            work_.line_block_notes.resize(blocks);
            std::uint32_t earlier_end = 0;
            for (std::size_t b = 0; b < blocks; ++b) {
                const std::size_t start = b * per_block, stop = std::min(whole, start + per_block);
                left_out_memo::block_note note;
                const left_out_memo::block_note* before = follow ? &earlier->blocks[b] : nullptr;
                if (before && before->known &&
                    !work_.dirty_pixels.any_in(before->x0, before->y0, before->x1, before->y1)) {
                    note = *before;
                    work_.kept_indices.insert(work_.kept_indices.end(), earlier->kept_indices.begin() + earlier_end,
                                         earlier->kept_indices.begin() + before->kept_end);
                } else {
                    note = test_lines(indices, start, stop, projected_xy, projected_flags, records);
                }
                if (before) earlier_end = before->kept_end;
                note.kept_end = static_cast<std::uint32_t>(work_.kept_indices.size());
                work_.line_block_notes[b] = note;
            }
            if (noted) {
                noted->kept_indices.assign(work_.kept_indices.begin(), work_.kept_indices.end());
                noted->blocks.swap(work_.line_block_notes);
            }
            if (earlier) memo.keep(*earlier);
            if (!work_.kept_indices.empty()) work_.coverage.forget_colors();
        }
        drawn = &work_.kept_indices;
        gl_drawing_counters().left_out += (indices.size() - work_.kept_indices.size()) / (kind == lines ? 2 : 1);
    } else {
        for (const unsigned int i : indices) check(i);
        work_.coverage.forget_colors();
    }
    if (drawn->empty()) {
        glBindBuffer(gl_drawing_array_buffer, 0);
        return;
    }
    note_draw();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(retained_vertex),
                    reinterpret_cast<const void*>(offsetof(retained_vertex, position)));
    glDrawElements(static_cast<GLenum>(kind), static_cast<GLsizei>(drawn->size()), GL_UNSIGNED_INT, drawn->data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(gl_drawing_array_buffer, 0);
    restore_current_attributes();
}

void gl_model_view_drawing::keep_moved_points(const std::vector<unsigned int>& indices,
                                              const left_out_memo::result& earlier, const projection& projected,
                                              int half)
{
    const std::vector<float>& xy = projected.xy;
    const std::vector<unsigned char>& flags = projected.flags;
    const std::size_t records = flags.size();
    // Where the moved points' squares may have been, and which records moved.
    work_.dirty_pixels.start(viewport_[2], viewport_[3]);
    work_.record_moved.resize(records, 0);
    for (const projection::moved_point& m : projected.moved) {
        // A point the view volume did not keep with room to spare had no square.
        if ((m.flags & 1) && std::fabs(m.x) < gl_drawing_far_outside && std::fabs(m.y) < gl_drawing_far_outside)
            work_.dirty_pixels.mark(static_cast<int>(std::floor(m.x)), static_cast<int>(std::floor(m.y)));
        if (m.index < records) work_.record_moved[m.index] = 1;
    }
    // Two squares of `half` around pixels of points near pixel edges may touch when the
    // points' pixels are this far apart.
    const int reach = 2 * half + 2;
    work_.kept_indices.clear();
    work_.run_points.clear();
    work_.run_candidates.clear();
    const std::vector<unsigned int>& before = earlier.kept_indices;
    std::size_t next = 0;
    for (const unsigned int i : indices) {
        if (i >= records) PELARN_THROW(std::out_of_range, "record index out of range");
        const float x = xy[2 * i], y = xy[2 * i + 1];
        const bool inside = (flags[i] & 1) != 0;
        // Kept before (the kept indices follow the run's order) and not moved: kept.
        // Moved, or maybe under where a moved point's square was: kept unless the
        // squares of the points kept cover its own, so that whatever a moved point's
        // square painted, the points kept now paint too.
        const bool kept_before = next < before.size() && before[next] == i;
        if (kept_before) ++next;
        const bool candidate =
            work_.record_moved[i] || (!kept_before && inside && std::fabs(x) < gl_drawing_far_outside &&
                                 std::fabs(y) < gl_drawing_far_outside &&
                                 work_.dirty_pixels.any_in(static_cast<int>(std::floor(x)) - reach,
                                                      static_cast<int>(std::floor(y)) - reach,
                                                      static_cast<int>(std::floor(x)) + reach,
                                                      static_cast<int>(std::floor(y)) + reach));
        if (!kept_before && !candidate) continue;
        work_.kept_indices.push_back(i);
        work_.run_points.push_back({x, y, inside});
        work_.run_candidates.push_back(candidate ? 1 : 0);
    }
    for (const projection::moved_point& m : projected.moved)
        if (m.index < records) work_.record_moved[m.index] = 0;
    gl_drawing_counters().tested +=
        static_cast<std::uint64_t>(std::count(work_.run_candidates.begin(), work_.run_candidates.end(), 1));
    work_.coverage.reduce_candidates(work_.run_points, work_.run_candidates, work_.run_keep);
    std::size_t to = 0;
    for (std::size_t k = 0; k < work_.kept_indices.size(); ++k) {
        if (!work_.run_keep[k]) continue;
        work_.kept_indices[to] = work_.kept_indices[k];
        work_.run_points[to] = work_.run_points[k];
        ++to;
    }
    work_.kept_indices.resize(to);
    work_.run_points.resize(to);
}

left_out_memo::block_note gl_model_view_drawing::test_lines(const std::vector<unsigned int>& indices,
                                                           std::size_t start, std::size_t stop,
                                                           const std::vector<float>& xy,
                                                           const std::vector<unsigned char>& flags,
                                                           std::size_t records)
{
    const auto check = [records](unsigned int i) {
        if (i >= records) PELARN_THROW(std::out_of_range, "record index out of range");
    };
    gl_drawing_counters().tested += (stop - start) / 2;
    left_out_memo::block_note note;
    // First the box around all the block's end points: on a dense mesh most blocks lie
    // under pixels the points hold, and one test leaves them out.
    bool in_front = true;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    for (std::size_t k = start; k < stop && in_front; ++k) {
        const unsigned int i = indices[k];
        check(i);
        in_front = (flags[i] & 2) != 0;
        const float x = xy[2 * i], y = xy[2 * i + 1];
        x0 = k == start ? x : std::min(x0, x);
        y0 = k == start ? y : std::min(y0, y);
        x1 = k == start ? x : std::max(x1, x);
        y1 = k == start ? y : std::max(y1, y);
    }
    if (in_front) {
        // Every line's own box lies in the block's: what its tests read, the block's box
        // reads too.
        const float r = drawn_pixel_coverage::line_reach;
        note.known = work_.coverage.pixels_read(x0 - r, y0 - r, x1 + r, y1 + r, note.x0, note.y0, note.x1, note.y1);
        if (!work_.coverage.lines_reach(x0, y0, x1, y1, layer_)) return note;
    }
    for (std::size_t k = start; k < stop; k += 2) {
        const unsigned int a = indices[k], b = indices[k + 1];
        check(a);
        check(b);
        // Between two points in front of the eye a line stays on its projection.
        if ((flags[a] & 2) && (flags[b] & 2) &&
            !work_.coverage.line_reaches(xy[2 * a], xy[2 * a + 1], xy[2 * b], xy[2 * b + 1], layer_))
            continue;
        work_.kept_indices.push_back(a);
        work_.kept_indices.push_back(b);
    }
    return note;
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
    ++gl_drawing_counters().drawn_again;
}

std::uint64_t gl_model_view_drawing::primitives_left_out() { return gl_drawing_counters().left_out; }
std::uint64_t gl_model_view_drawing::frames_drawn_again() { return gl_drawing_counters().drawn_again; }
std::uint64_t gl_model_view_drawing::primitives_tested() { return gl_drawing_counters().tested; }

bool gl_model_view_drawing::points_before_faces()
{
    if (!retains_vertices() || every_face_ || !work_.coverage.active()) return false;
    // The faces then leave the depth as it was under the points.
    depth_differs_up_to_ = std::max(depth_differs_up_to_, point_layer);
    return true;
}

int gl_model_view_drawing::block_left_out(const gl_retained_buffers::kept_positions& kept, std::size_t block)
{
    if (work_.block_tested[block] == work_.block_stamp) return work_.block_result[block];
    work_.block_tested[block] = work_.block_stamp;
    // The window box around the block's box's corners, when all are in front of the eye
    // (then it holds the window position of every point in the block's box).
    const float* b = &kept.block_boxes[6 * block];
    const float* c = clip_matrix_;
    const float width = static_cast<float>(viewport_[2]), height = static_cast<float>(viewport_[3]);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {b[(corner & 1) ? 3 : 0], b[(corner & 2) ? 4 : 1], b[(corner & 4) ? 5 : 2]};
        float x = 0, y = 0;
        if (!clip_to_window(c, p, width, height, x, y)) return work_.block_result[block] = -1;
        x0 = corner == 0 ? x : std::min(x0, x);
        y0 = corner == 0 ? y : std::min(y0, y);
        x1 = corner == 0 ? x : std::max(x1, x);
        y1 = corner == 0 ? y : std::max(y1, y);
    }
    const float m = drawn_pixel_coverage::area_margin;
    // Every face of the block has its box inside this one: what their tests read, the
    // block's test reads too.
    if (noting_blocks_) {
        left_out_memo::block_note& note = work_.face_block_notes[block];
        note.known = work_.coverage.pixels_read(x0 - m, y0 - m, x1 + m, y1 + m, note.x0, note.y0, note.x1, note.y1);
    }
    int highest = 0;
    const bool reaches = work_.coverage.block_reaches(x0 - m, y0 - m, x1 + m, y1 + m, layer_, highest);
    return work_.block_result[block] = reaches ? -1 : highest;
}

void gl_model_view_drawing::keep_faces(int first, int count)
{
    if (!work_.kept_firsts.empty() && work_.kept_firsts.back() + work_.kept_counts.back() == first)
        work_.kept_counts.back() += count;
    else {
        work_.kept_firsts.push_back(first);
        work_.kept_counts.push_back(count);
    }
}

int gl_model_view_drawing::test_faces(const gl_retained_buffers::kept_positions& kept, int per, int first, int end)
{
    int left_out_highest = -1;
    const std::vector<float>& positions = kept.positions;
    const std::size_t records = positions.size() / 3;
    const std::size_t blocks = kept.block_boxes.size() / 6;
    const float m = drawn_pixel_coverage::area_margin;
    const float width = static_cast<float>(viewport_[2]), height = static_cast<float>(viewport_[3]);
    constexpr std::size_t block_size = gl_retained_buffers::block_records;
    for (int face = first; face + per <= end; face += per) {
        ++gl_drawing_counters().tested;
        // A face whose records all lie in a block that no face of could reach a pixel is
        // left out with the block.
        const std::size_t block = static_cast<std::size_t>(face) / block_size;
        if (face >= 0 && block < blocks && static_cast<std::size_t>(face + per) <= (block + 1) * block_size) {
            const int block_highest = block_left_out(kept, block);
            if (block_highest >= 0) {
                ++gl_drawing_counters().left_out;
                left_out_highest = std::max(left_out_highest, block_highest);
                if (noting_blocks_)
                    work_.face_block_notes[block].highest =
                        std::max(work_.face_block_notes[block].highest, block_highest);
                continue;
            }
        }
        bool drawn = face < 0 || static_cast<std::size_t>(face + per) > records;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (int k = 0; k < per && !drawn; ++k) {
            // window_position without what only points need (most faces of a dense mesh
            // come here).
            const float* p = &positions[static_cast<std::size_t>(face + k) * 3];
            float x = 0, y = 0;
            drawn = !clip_to_window(clip_matrix_, p, width, height, x, y);
            if (drawn) break;
            x0 = k == 0 ? x : std::min(x0, x);
            y0 = k == 0 ? y : std::min(y0, y);
            x1 = k == 0 ? x : std::max(x1, x);
            y1 = k == 0 ? y : std::max(y1, y);
        }
        int highest = 0;
        if (!drawn) drawn = work_.coverage.area_reaches(x0 - m, y0 - m, x1 + m, y1 + m, layer_, highest);
        if (!drawn) {
            ++gl_drawing_counters().left_out;
            // Its depth is missing under pixels of stencil values up to `highest`.
            left_out_highest = std::max(left_out_highest, highest);
            if (noting_blocks_ && block < blocks)
                work_.face_block_notes[block].highest = std::max(work_.face_block_notes[block].highest, highest);
            continue;
        }
        keep_faces(face, per);
    }
    return left_out_highest;
}

int gl_model_view_drawing::leave_out_covered_faces(const gl_retained_buffers::kept_positions& kept, int per,
                                                   const std::vector<int>& firsts, const std::vector<int>& counts,
                                                   const left_out_memo::result* earlier, bool note_blocks)
{
    int left_out_highest = -1;
    work_.kept_firsts.clear();
    work_.kept_counts.clear();
    const std::size_t ranges = std::min(firsts.size(), counts.size());
    // The blocks' tests hold for this call: nothing drawn in it changes the coverage.
    const std::size_t blocks = kept.block_boxes.size() / 6;
    if (work_.block_tested.size() < blocks) {
        work_.block_tested.resize(blocks, 0);
        work_.block_result.resize(blocks, -1);
    }
    if (++work_.block_stamp == 0) {
        std::fill(work_.block_tested.begin(), work_.block_tested.end(), 0u);
        work_.block_stamp = 1;
    }
    // Only a result that is kept needs them.
    noting_blocks_ = note_blocks || earlier;
    if (noting_blocks_) work_.face_block_notes.assign(blocks, left_out_memo::block_note{});
    // What was found for the records these were patched from holds for the faces of
    // every block that kept its records and lies over bounds no higher than before
    // (each face is left out by its own box and the bounds under it), when the ranges
    // go up one after the other as the earlier result's do.
    bool follow = earlier && earlier->blocks.size() == blocks;
    for (std::size_t r = 0; r < ranges && follow; ++r)
        follow = firsts[r] >= 0 && counts[r] >= 0 && (r == 0 || firsts[r] >= firsts[r - 1] + counts[r - 1]);
    if (follow) {
        work_.dirty_pixels.start(viewport_[2], viewport_[3]);
        follow = work_.dirty_pixels.mark_risen(work_.coverage.stencil_bounds(), work_.earlier_bounds);
    }
    if (!follow) {
        for (std::size_t r = 0; r < ranges; ++r)
            left_out_highest = std::max(left_out_highest, test_faces(kept, per, firsts[r], firsts[r] + counts[r]));
        return left_out_highest;
    }
    work_.block_dirty.assign(blocks, 0);
    const std::vector<std::size_t>& changed = kept.changed_blocks;
    for (std::size_t r = 0; r + 1 < changed.size(); r += 2)
        for (std::size_t b = changed[r]; b < std::min(changed[r + 1], blocks); ++b) work_.block_dirty[b] = 1;
    for (std::size_t b = 0; b < blocks; ++b) {
        const left_out_memo::block_note& before = earlier->blocks[b];
        if (!work_.block_dirty[b] &&
            (!before.known || work_.dirty_pixels.any_in(before.x0, before.y0, before.x1, before.y1)))
            work_.block_dirty[b] = 1;
        if (!work_.block_dirty[b]) work_.face_block_notes[b] = before;
    }
    const std::vector<int>& earlier_firsts = earlier->kept_firsts;
    const std::vector<int>& earlier_counts = earlier->kept_counts;
    std::size_t next = 0;
    constexpr int block_size = static_cast<int>(gl_retained_buffers::block_records);
    for (std::size_t r = 0; r < ranges; ++r) {
        const int end = firsts[r] + counts[r];
        for (int face = firsts[r]; face + per <= end;) {
            const std::size_t block = static_cast<std::size_t>(face / block_size);
            if (block >= blocks) {
                left_out_highest = std::max(left_out_highest, test_faces(kept, per, face, end));
                break;
            }
            // The faces from here whose records all lie in this block.
            const int whole = (std::min((face / block_size + 1) * block_size, end) - face) / per;
            if (whole == 0) {
                // Across two blocks: its box lies in neither block's.
                left_out_highest = std::max(left_out_highest, test_faces(kept, per, face, face + per));
                face += per;
                continue;
            }
            const int stop = face + whole * per;
            if (work_.block_dirty[block]) {
                left_out_highest = std::max(left_out_highest, test_faces(kept, per, face, stop));
            } else {
                // The earlier result's kept ranges within [face, stop).
                while (next < earlier_firsts.size() && earlier_firsts[next] + earlier_counts[next] <= face) ++next;
                int kept_records = 0;
                for (std::size_t k = next; k < earlier_firsts.size() && earlier_firsts[k] < stop; ++k) {
                    const int from = std::max(face, earlier_firsts[k]);
                    const int to = std::min(stop, earlier_firsts[k] + earlier_counts[k]);
                    if (from >= to) continue;
                    keep_faces(from, to - from);
                    kept_records += to - from;
                }
                gl_drawing_counters().left_out += static_cast<std::uint64_t>(whole - kept_records / per);
                left_out_highest = std::max(left_out_highest, earlier->blocks[block].highest);
            }
            face = stop;
        }
    }
    return left_out_highest;
}

left_out_memo::call gl_model_view_drawing::memo_call(int kind, std::uint64_t key, float size,
                                                     std::uint64_t bounds) const
{
    left_out_memo::call c;
    c.kind = kind;
    c.key = key;
    std::copy_n(clip_matrix_, 16, c.matrix);
    c.width = viewport_[2];
    c.height = viewport_[3];
    c.layer = layer_;
    c.size = size;
    c.bounds = bounds;
    return c;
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
    const gl_retained_buffers::kept_positions& kept = gl_retained_buffers::instance().bind(key, fill);
    const int per = gl_drawing_vertices_per_primitive(kind);
    const bool faces_known =
        (kind == triangles || kind == quads) && work_.coverage.active() && !every_face_ && stencil_test_;
    if (faces_known) {
        left_out_memo& memo = left_out_memo::instance();
        const std::vector<unsigned int> no_indices;
        std::size_t records = 0;
        for (const int count : counts) records += static_cast<std::size_t>(std::max(count, 0));
        const bool memo_used = records / static_cast<std::size_t>(per) >= left_out_memo::min_elements;
        const left_out_memo::call call = memo_call(kind, key, 0.0f, work_.coverage.bounds_signature());
        const left_out_memo::result* known =
            memo_used ? memo.find(call, no_indices, firsts, counts, &work_.coverage) : nullptr;
        if (known) {
            work_.kept_firsts.assign(known->kept_firsts.begin(), known->kept_firsts.end());
            work_.kept_counts.assign(known->kept_counts.begin(), known->kept_counts.end());
            gl_drawing_counters().left_out += known->left_out;
            depth_differs_up_to_ = std::max(depth_differs_up_to_, known->highest);
        } else {
            // After a move, what was found for the records these were patched from.
            left_out_memo::result* earlier =
                memo_used && kept.changed_from != 0
                    ? memo.take_over(call, kept.changed_from, no_indices, firsts, counts, &work_.coverage,
                                     work_.earlier_bounds)
                    : nullptr;
            const std::uint64_t left_out_before = gl_drawing_counters().left_out;
            const int highest = leave_out_covered_faces(kept, per, firsts, counts, earlier, memo_used);
            depth_differs_up_to_ = std::max(depth_differs_up_to_, highest);
            left_out_memo::result* noted =
                earlier     ? earlier
                : memo_used ? &memo.store(call, no_indices, firsts, counts, &work_.coverage)
                            : nullptr;
            if (noted) {
                noted->kept_firsts.assign(work_.kept_firsts.begin(), work_.kept_firsts.end());
                noted->kept_counts.assign(work_.kept_counts.begin(), work_.kept_counts.end());
                noted->left_out = gl_drawing_counters().left_out - left_out_before;
                noted->highest = highest;
                noted->blocks.swap(work_.face_block_notes);
            }
            if (earlier) memo.keep(*earlier);
        }
    } else {
        const auto kept_ranges = static_cast<std::ptrdiff_t>(std::min(firsts.size(), counts.size()));
        work_.kept_firsts.assign(firsts.begin(), firsts.begin() + kept_ranges);
        work_.kept_counts.assign(counts.begin(), counts.begin() + kept_ranges);
    }
    const std::size_t ranges = work_.kept_firsts.size();
    if (ranges == 0) {
        glBindBuffer(gl_drawing_array_buffer, 0);
        return;
    }
    note_draw();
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
            const std::size_t quads_in_range = static_cast<std::size_t>(std::max(work_.kept_counts[r], 0)) / 4;
            most = std::max(most, quads_in_range);
            quad_corner_counts_[r] = static_cast<GLsizei>(quads_in_range * 6);
        }
        quad_corner_starts_.assign(ranges, nullptr);
        gl_drawing_bind_quad_corners(most);
        glMultiDrawElementsBaseVertex(GL_TRIANGLES, quad_corner_counts_.data(), GL_UNSIGNED_INT,
                                      quad_corner_starts_.data(), static_cast<GLsizei>(ranges),
                                      work_.kept_firsts.data());
        glBindBuffer(gl_drawing_element_array_buffer, 0);
    } else {
        glMultiDrawArrays(static_cast<GLenum>(kind), work_.kept_firsts.data(), work_.kept_counts.data(),
                          static_cast<GLsizei>(ranges));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Client arrays of later draws point into memory, not into the buffer.
    glBindBuffer(gl_drawing_array_buffer, 0);
    restore_current_attributes();
    work_.coverage.forget_colors();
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
    depth_test_ = enabled ? 1 : 0;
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
    stencil_test_ = enabled;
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
    outside_primitive([this, width] {
        line_width_ = width;
        glLineWidth(width);
    });
}

void gl_model_view_drawing::set_point_size(float size)
{
    outside_primitive([this, size] {
        point_size_ = size;
        glPointSize(size);
    });
}

void gl_model_view_drawing::set_blend(int source_factor, int destination_factor)
{
    outside_primitive([this, source_factor, destination_factor] {
        blending_ = !(source_factor == GL_ONE && destination_factor == GL_ZERO);
        glBlendFunc(static_cast<GLenum>(source_factor), static_cast<GLenum>(destination_factor));
        gl_drawing_enable(GL_BLEND, !(source_factor == GL_ONE && destination_factor == GL_ZERO));
    });
}

void gl_model_view_drawing::set_material(int parameter, const color_t<float>& c)
{
    leave_batching();
    gl_drawing_material(static_cast<GLenum>(parameter), c, alpha_);
}

void gl_model_view_drawing::set_shininess(float value)
{
    leave_batching();
    // GL refuses a value outside [0, 128] and would keep the previous face's.
    const float kept = std::isfinite(value) ? std::clamp(value, 0.0f, gl_drawing_max_shininess) : 0.0f;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kept);
}

color_t<float> gl_model_view_drawing::material(int parameter, float* alpha) const
{
    GLfloat v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetMaterialfv(GL_FRONT, static_cast<GLenum>(parameter), v);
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
        depth_test_ = 1;
        stencil_test_ = true;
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
