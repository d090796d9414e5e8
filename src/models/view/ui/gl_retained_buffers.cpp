#include "models/view/ui/gl_retained_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <iterator>
#include <utility>

#include <GL/gl.h>

#include "models/view/ui/shared_gl_window.h"

// The buffer object entry points of GL 1.5, which libGL exports; declared here because
// GL/gl.h declares them only when an earlier header asked for the prototypes.
extern "C" {
void glGenBuffers(GLsizei n, GLuint* buffers);
void glDeleteBuffers(GLsizei n, const GLuint* buffers);
void glBindBuffer(GLenum target, GLuint buffer);
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
}

namespace pelarn {

namespace {

constexpr GLenum retained_array_buffer = 0x8892;  // GL_ARRAY_BUFFER
constexpr GLenum retained_element_array_buffer = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER
constexpr GLenum retained_static_draw = 0x88E4;   // GL_STATIC_DRAW

} // namespace

gl_retained_buffers& gl_retained_buffers::instance()
{
    static gl_retained_buffers buffers;
    return buffers;
}

void gl_retained_buffers::follow_context()
{
    const unsigned long generation = shared_gl_window::context_generation();
    if (generation == context_generation_) return;
    context_generation_ = generation;
    buffers_.clear();
    drawn_order_.clear();
    bytes_ = 0;
    quad_corners_ = 0;
    quad_corners_held_ = 0;
}

void gl_retained_buffers::append_quad_corners(std::vector<unsigned int>& out, std::size_t quads)
{
    constexpr unsigned int triangle_corners[6] = {0, 1, 2, 0, 2, 3};
    for (std::size_t q = out.size() / 6; q < quads; ++q)
        for (const unsigned int k : triangle_corners) out.push_back(static_cast<unsigned int>(4 * q) + k);
}

void gl_retained_buffers::bind_quad_corners(std::size_t quads)
{
    follow_context();
    if (quad_corners_ == 0) glGenBuffers(1, &quad_corners_);
    glBindBuffer(retained_element_array_buffer, quad_corners_);
    if (quad_corners_held_ >= quads) return;
    // Half as much again, so that a growing mesh does not make it anew at every step.
    quad_corners_held_ = std::max(quads, quad_corners_held_ + quad_corners_held_ / 2);
    std::vector<unsigned int> corners;
    corners.reserve(6 * quad_corners_held_);
    append_quad_corners(corners, quad_corners_held_);
    glBufferData(retained_element_array_buffer, static_cast<GLsizeiptr>(corners.size() * sizeof(GLuint)),
                 corners.data(), retained_static_draw);
}

void gl_retained_buffers::start_pass()
{
    follow_context();
    ++pass_;
    // Each size's list runs from the buffer drawn longest ago: only the old ones at its
    // front are looked at, not every buffer of a scene of many meshes in every pass.
    for (auto order = drawn_order_.begin(); order != drawn_order_.end();) {
        const auto next_order = std::next(order);
        while (!order->second.empty()) {
            const auto it = buffers_.find(order->second.front());
            if (pass_ - it->second.last_pass <= max_idle_passes) break;
            // Releasing the last of its size erases the list too.
            const bool last = order->second.size() == 1;
            release(it);
            if (last) break;
        }
        order = next_order;
    }
}

void gl_retained_buffers::make_blocks(const records& from, kept_positions& kept, std::size_t first_block,
                                      std::size_t end_block)
{
    std::vector<float>& positions = kept.positions;
    const std::size_t count = from.size();
    for (std::size_t block = first_block; block < end_block; ++block) {
        const std::size_t first = block * block_records;
        const std::size_t end = std::min(count, first + block_records);
        // Coordinates one at a time: a copy of three floats becomes a library call
        // per record.
        for (std::size_t i = first; i < end; ++i) {
            float* to = &positions[3 * i];
            to[0] = from[i].position[0];
            to[1] = from[i].position[1];
            to[2] = from[i].position[2];
        }
        // The block's box right after its copy, while its positions are in cache.
        make_block_boxes(kept, block, block + 1);
    }
}

void gl_retained_buffers::update_changed_blocks(entry& e, std::uint64_t from_key)
{
    using vertex_record = model_view_drawing::retained_vertex;
    const std::size_t count = scratch_.size();
    const std::size_t blocks = (count + block_records - 1) / block_records;
    std::vector<std::size_t>& changed = e.kept.changed_blocks;
    changed.clear();
    if (e.held.size() != count) {
        // The buffer's first change: every block is handed on, and the copy is made
        // now, so a mesh that is only looked at never holds one.
        e.kept.changed_from = 0;
        glBindBuffer(retained_array_buffer, e.buffer);
        glBufferSubData(retained_array_buffer, 0, static_cast<GLsizeiptr>(count * sizeof(vertex_record)),
                        scratch_.data());
        bytes_handed_on_ += count * sizeof(vertex_record);
        make_blocks(scratch_, e.kept, 0, blocks);
        // A copy, not the scratch itself: the scratch keeps its pages for the next fill,
        // since after every edit of a dense mesh fresh memory of its size would cost
        // the system a page fault per 4 KiB.
        e.held = scratch_;
        return;
    }
    e.kept.changed_from = from_key;
    // Bytes compared, not values: a record that reads the same but for the sign of a
    // zero or the bits of a NaN is simply handed on again.
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t first = block * block_records;
        const std::size_t n = std::min(count, first + block_records) - first;
        if (std::memcmp(&scratch_[first], &e.held[first], n * sizeof(vertex_record)) == 0) continue;
        if (!changed.empty() && changed.back() == block)
            ++changed.back();
        else {
            changed.push_back(block);
            changed.push_back(block + 1);
        }
    }
    glBindBuffer(retained_array_buffer, e.buffer);
    for (std::size_t r = 0; r + 1 < changed.size(); r += 2) {
        const std::size_t first = changed[r] * block_records;
        const std::size_t end = std::min(count, changed[r + 1] * block_records);
        glBufferSubData(retained_array_buffer, static_cast<GLintptr>(first * sizeof(vertex_record)),
                        static_cast<GLsizeiptr>((end - first) * sizeof(vertex_record)), &scratch_[first]);
        bytes_handed_on_ += (end - first) * sizeof(vertex_record);
        std::copy(scratch_.begin() + static_cast<std::ptrdiff_t>(first),
                  scratch_.begin() + static_cast<std::ptrdiff_t>(end),
                  e.held.begin() + static_cast<std::ptrdiff_t>(first));
        make_blocks(scratch_, e.kept, changed[r], changed[r + 1]);
    }
}

void gl_retained_buffers::make_block_boxes(kept_positions& kept, std::size_t first_block, std::size_t end_block)
{
    const std::vector<float>& positions = kept.positions;
    const std::size_t count = positions.size() / 3;
    for (std::size_t block = first_block; block < end_block; ++block) {
        const std::size_t first = block * block_records;
        const std::size_t end = std::min(count, first + block_records);
        const float* start = &positions[3 * first];
        float x0 = start[0], y0 = start[1], z0 = start[2];
        float x1 = x0, y1 = y0, z1 = z0;
        bool finite = true;
        for (std::size_t i = first; i < end; ++i) {
            const float x = positions[3 * i], y = positions[3 * i + 1], z = positions[3 * i + 2];
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            z0 = std::min(z0, z);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            z1 = std::max(z1, z);
            finite = finite & std::isfinite(x) & std::isfinite(y) & std::isfinite(z);
        }
        float* box = &kept.block_boxes[6 * block];
        // A position that is not a number would escape the box: such a block has
        // no box, and its records are each tested on their own.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        box[0] = finite ? x0 : nan;
        box[1] = finite ? y0 : nan;
        box[2] = finite ? z0 : nan;
        box[3] = finite ? x1 : nan;
        box[4] = finite ? y1 : nan;
        box[5] = finite ? z1 : nan;
    }
}

void gl_retained_buffers::patch(std::uint64_t key, std::uint64_t from_key, const std::vector<std::size_t>& ranges,
                                const records& changed)
{
    using vertex_record = model_view_drawing::retained_vertex;
    follow_context();
    if (buffers_.count(key) != 0) return;
    const auto from = buffers_.find(from_key);
    if (from == buffers_.end()) return;
    const std::size_t count = from->second.buffer_bytes / sizeof(vertex_record);
    std::size_t given = 0;
    for (std::size_t r = 0; r + 1 < ranges.size(); r += 2) {
        if (ranges[r] > ranges[r + 1] || ranges[r + 1] > count) return;
        given += ranges[r + 1] - ranges[r];
    }
    if (ranges.size() % 2 != 0 || given != changed.size()) return;

    entry e = std::move(from->second);
    buffers_.erase(from);
    std::vector<std::size_t> blocks;
    // An entry that keeps only positions has no GL buffer to write.
    if (e.buffer != 0) glBindBuffer(retained_array_buffer, e.buffer);
    std::size_t at = 0;
    for (std::size_t r = 0; r < ranges.size(); r += 2) {
        const std::size_t first = ranges[r], end = ranges[r + 1];
        if (first == end) continue;
        const vertex_record* source = &changed[at];
        if (e.buffer != 0) {
            glBufferSubData(retained_array_buffer, static_cast<GLintptr>(first * sizeof(vertex_record)),
                            static_cast<GLsizeiptr>((end - first) * sizeof(vertex_record)), source);
            bytes_handed_on_ += (end - first) * sizeof(vertex_record);
        }
        if (e.held.size() == count) std::copy(source, source + (end - first), e.held.begin() + static_cast<std::ptrdiff_t>(first));
        for (std::size_t i = first; i < end; ++i) {
            const float* p = changed[at + i - first].position;
            float* to = &e.kept.positions[3 * i];
            to[0] = p[0];
            to[1] = p[1];
            to[2] = p[2];
        }
        for (std::size_t b = first / block_records; b <= (end - 1) / block_records; ++b) blocks.push_back(b);
        at += end - first;
    }
    if (e.buffer != 0) glBindBuffer(retained_array_buffer, 0);
    // The changed blocks as ascending ranges, as a comparison notes them.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::vector<std::size_t>& noted = e.kept.changed_blocks;
    noted.clear();
    for (const std::size_t b : blocks) {
        if (!noted.empty() && noted.back() == b)
            ++noted.back();
        else {
            noted.push_back(b);
            noted.push_back(b + 1);
        }
    }
    for (std::size_t r = 0; r < noted.size(); r += 2) make_block_boxes(e.kept, noted[r], noted[r + 1]);
    e.kept.changed_from = from_key;
    // The buffer keeps its place among those drawn, now under the new key.
    *e.in_drawn_order = key;
    buffers_.emplace(key, std::move(e));
}

const gl_retained_buffers::kept_positions& gl_retained_buffers::bind(std::uint64_t key, const std::function<void(records&)>& fill)
{
    follow_context();
    auto it = buffers_.find(key);
    if (it == buffers_.end()) {
        it = make_entry(key, fill, true);
    } else {
        entry& e = it->second;
        if (e.buffer == 0) {
            // Only its positions were kept so far: the buffer is made now.
            scratch_.clear();
            fill(scratch_);
            make_buffer(e);
            e.bytes += e.buffer_bytes;
            bytes_ += e.buffer_bytes;
        } else {
            glBindBuffer(retained_array_buffer, e.buffer);
        }
        note_drawn(e);
    }
    it->second.last_pass = pass_;
    return it->second.kept;
}

const gl_retained_buffers::kept_positions& gl_retained_buffers::positions(std::uint64_t key,
                                                                          const std::function<void(records&)>& fill,
                                                                          const records** all)
{
    follow_context();
    auto it = buffers_.find(key);
    if (it == buffers_.end()) {
        it = make_entry(key, fill, false);
        // A buffer taken over (or the one trim bound) is written: the caller's client
        // arrays would otherwise be read as offsets into it.
        glBindBuffer(retained_array_buffer, 0);
    } else {
        note_drawn(it->second);
    }
    entry& e = it->second;
    e.last_pass = pass_;
    if (all) *all = !e.held.empty() && 3 * e.held.size() == e.kept.positions.size() ? &e.held : nullptr;
    return e.kept;
}

std::unordered_map<std::uint64_t, gl_retained_buffers::entry>::iterator gl_retained_buffers::make_entry(
    std::uint64_t key, const std::function<void(records&)>& fill, bool with_buffer)
{
    scratch_.clear();
    fill(scratch_);
    const std::size_t count = scratch_.size();
    entry e;
    e.buffer_bytes = count * sizeof(model_view_drawing::retained_vertex);
    const auto spare = spare_of_size(e.buffer_bytes);
    if (spare != buffers_.end() && spare->second.buffer != 0) {
        // Written over in place: GL neither allocates nor clears a new store, and
        // is handed only the blocks that changed.
        e.buffer = spare->second.buffer;
        e.kept = std::move(spare->second.kept);
        e.held = std::move(spare->second.held);
        const std::uint64_t from_key = spare->first;
        bytes_ -= spare->second.bytes;
        forget_order(spare->second);
        buffers_.erase(spare);
        update_changed_blocks(e, from_key);
    } else {
        if (spare != buffers_.end()) {
            // Its arrays are of the size needed: taken rather than made.
            e.kept = std::move(spare->second.kept);
            e.kept.changed_from = 0;
            e.kept.changed_blocks.clear();
            bytes_ -= spare->second.bytes;
            forget_order(spare->second);
            buffers_.erase(spare);
        }
        e.kept.positions.resize(count * 3);
        e.kept.block_boxes.resize((count + block_records - 1) / block_records * 6);
        make_blocks(scratch_, e.kept, 0, e.kept.block_boxes.size() / 6);
        if (with_buffer)
            make_buffer(e);
        else if (count <= most_small_records)
            // Kept for draws that hand GL the records themselves (and, should a buffer
            // be made later, as the copy a buffer taken over keeps).
            e.held = scratch_;
    }
    e.bytes = (e.buffer != 0 ? e.buffer_bytes : 0) + e.held.size() * sizeof(model_view_drawing::retained_vertex) +
              (e.kept.positions.size() + e.kept.block_boxes.size()) * sizeof(float);
    const auto it = buffers_.emplace(key, std::move(e)).first;
    note_new(key, it->second);
    bytes_ += it->second.bytes;
    trim(key);
    return it;
}

void gl_retained_buffers::make_buffer(entry& e)
{
    glGenBuffers(1, &e.buffer);
    glBindBuffer(retained_array_buffer, e.buffer);
    glBufferData(retained_array_buffer, static_cast<GLsizeiptr>(e.buffer_bytes), scratch_.data(),
                 retained_static_draw);
    bytes_handed_on_ += e.buffer_bytes;
}

void gl_retained_buffers::note_drawn(entry& e)
{
    if (e.last_pass == pass_) return;
    std::list<std::uint64_t>& order = drawn_order_.at(e.buffer_bytes);
    order.splice(order.end(), order, e.in_drawn_order);
}

std::unordered_map<std::uint64_t, gl_retained_buffers::entry>::iterator gl_retained_buffers::spare_of_size(
    std::size_t buffer_bytes)
{
    const auto order = drawn_order_.find(buffer_bytes);
    if (order == drawn_order_.end()) return buffers_.end();
    ++spares_examined_;
    // Drawn longest ago of its size: when even it was drawn in this pass, all were.
    const auto spare = buffers_.find(order->second.front());
    return spare->second.last_pass < pass_ ? spare : buffers_.end();
}

void gl_retained_buffers::note_new(std::uint64_t key, entry& e)
{
    std::list<std::uint64_t>& order = drawn_order_[e.buffer_bytes];
    e.in_drawn_order = order.insert(order.end(), key);
}

void gl_retained_buffers::forget_order(const entry& e)
{
    const auto order = drawn_order_.find(e.buffer_bytes);
    order->second.erase(e.in_drawn_order);
    if (order->second.empty()) drawn_order_.erase(order);
}

void gl_retained_buffers::release(std::unordered_map<std::uint64_t, entry>::iterator it)
{
    if (it->second.buffer != 0) glDeleteBuffers(1, &it->second.buffer);
    bytes_ -= it->second.bytes;
    forget_order(it->second);
    buffers_.erase(it);
}

void gl_retained_buffers::trim(std::uint64_t keep)
{
    while (bytes_ > max_bytes && buffers_.size() > 1) {
        auto oldest = buffers_.end();
        for (auto it = buffers_.begin(); it != buffers_.end(); ++it)
            if (it->first != keep && (oldest == buffers_.end() || it->second.last_pass < oldest->second.last_pass))
                oldest = it;
        if (oldest == buffers_.end()) return;
        release(oldest);
        // The buffer just made stays bound for its draw.
        glBindBuffer(retained_array_buffer, buffers_.at(keep).buffer);
    }
}

} // namespace pelarn
