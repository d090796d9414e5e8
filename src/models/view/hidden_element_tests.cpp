#include "models/view/hidden_element_tests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

namespace {

// Lines tested together by the box around their end points before each on its own.
constexpr std::size_t hidden_lines_per_block = 32;

// Window positions this far out are in no box a test of the pixel coverage reads.
constexpr float hidden_far_outside = 1.0e5f;

} // namespace

hidden_element_tests::counts& hidden_element_tests::counters()
{
    static counts c;
    return c;
}

void hidden_element_tests::swap_spares()
{
    // The stamps go with the results they mark: everything is exchanged whole.
    static pass_arrays spares;
    std::swap(work_, spares);
}

void hidden_element_tests::window_position(const float* p, float& x, float& y, bool& inside, bool& in_front) const
{
    window_position_of(clip_matrix_, viewport_[2], viewport_[3], p, x, y, inside, in_front);
}

const std::vector<unsigned int>& hidden_element_tests::seen_indices(std::uint64_t key, const retained_positions& kept,
                                                                   int kind, const std::vector<unsigned int>& indices,
                                                                   const float* color, float size)
{
    const bool points_known = kind == model_view_drawing::points;
    const std::size_t records = kept.positions.size() / 3;
    const auto check = [records](unsigned int i) {
        if (i >= records) PELARN_THROW(std::out_of_range, "record index out of range");
    };
    const record_projection& projected =
        record_projections::instance().project(key, kept, clip_matrix_, viewport_[2], viewport_[3]);
    const std::vector<float>& projected_xy = projected.xy;
    const std::vector<unsigned char>& projected_flags = projected.flags;
    work_.kept_indices.clear();
    left_out_memo& memo = left_out_memo::instance();
    const std::vector<int> no_ranges;
    // Points read no stencil bound: only what this run itself wrote counts.
    const bool memo_used = indices.size() >= left_out_memo::min_elements;
    const left_out_memo::call call = memo_call(kind, key, size,
                                               points_known ? 0 : work_.coverage.bounds_signature());
    if (points_known) {
        const int whole_size = std::floor(size) == size && size < 64.0f ? static_cast<int>(size) : 0;
        work_.coverage.set_point_state(color, whole_size, layer_);
        const bool fresh = memo_used && work_.coverage.run_fresh();
        const left_out_memo::result* known = fresh ? memo.find(call, indices, no_ranges, no_ranges) : nullptr;
        // After a move, what was found for the positions these were patched from.
        left_out_memo::result* earlier =
            fresh && !known && projected.moved_from != 0
                ? memo.take_over(call, projected.moved_from, indices, no_ranges, no_ranges, nullptr,
                                 work_.earlier_bounds)
                : nullptr;
        // After a selection change, what was found for a run of these points and a few
        // more (a dense mesh's run of one colour loses the points selected into another).
        const left_out_memo::result* wider =
            fresh && !known && !earlier
                ? memo.find_wider(call, indices, left_out_memo::min_elements, work_.removed_points)
                : nullptr;
        if (known && known->effect.valid) {
            work_.coverage.repeat_run(known->effect);
            work_.kept_indices.assign(known->kept_indices.begin(), known->kept_indices.end());
        } else if (earlier && earlier->effect.valid) {
            keep_moved_points(indices, earlier->kept_indices, projected, whole_size / 2, nullptr);
            work_.coverage.add_kept_run(work_.run_points, &earlier->effect);
            earlier->kept_indices.assign(work_.kept_indices.begin(), work_.kept_indices.end());
            memo.keep(*earlier);
        } else if (wider) {
            // Those it kept that are still in the run; the ones taken out are treated as
            // points moved away, so whatever lay under them is tested again.
            std::vector<unsigned int>& removed = work_.removed_points;
            std::vector<unsigned int>& before = work_.before_points;
            std::vector<unsigned int> sorted_removed(removed);
            std::sort(sorted_removed.begin(), sorted_removed.end());
            before.clear();
            for (const unsigned int i : wider->kept_indices)
                if (!std::binary_search(sorted_removed.begin(), sorted_removed.end(), i)) before.push_back(i);
            keep_moved_points(indices, before, projected, whole_size / 2, &removed);
            // Stored after the reading: the entry stored may be the wider one.
            left_out_memo::result& noted = memo.store(call, indices, no_ranges, no_ranges);
            work_.coverage.add_kept_run(work_.run_points, &noted.effect);
            noted.kept_indices.assign(work_.kept_indices.begin(), work_.kept_indices.end());
        } else {
            left_out_memo::result* noted =
                earlier ? earlier : fresh ? &memo.store(call, indices, no_ranges, no_ranges) : nullptr;
            work_.run_points.resize(indices.size());
            for (std::size_t k = 0; k < indices.size(); ++k) {
                const unsigned int i = indices[k];
                check(i);
                work_.run_points[k] = {projected_xy[2 * i], projected_xy[2 * i + 1], (projected_flags[i] & 1) != 0};
            }
            counters().tested += indices.size();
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
        constexpr std::size_t per_block = 2 * hidden_lines_per_block;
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
            for (const record_projection::moved_point& m : projected.moved) {
                follow = follow && (m.flags & 2) && std::fabs(m.x) < hidden_far_outside &&
                         std::fabs(m.y) < hidden_far_outside;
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
    counters().left_out += (indices.size() - work_.kept_indices.size()) / (points_known ? 1 : 2);
    return work_.kept_indices;
}

int hidden_element_tests::seen_faces(std::uint64_t key, const retained_positions& kept, int kind, int per,
                                     const std::vector<int>& firsts, const std::vector<int>& counts)
{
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
        counters().left_out += known->left_out;
        return known->highest;
    }
    // After a move, what was found for the records these were patched from.
    left_out_memo::result* earlier =
        memo_used && kept.changed_from != 0
            ? memo.take_over(call, kept.changed_from, no_indices, firsts, counts, &work_.coverage,
                             work_.earlier_bounds)
            : nullptr;
    const std::uint64_t left_out_before = counters().left_out;
    const int highest = leave_out_covered_faces(kept, per, firsts, counts, earlier, memo_used);
    left_out_memo::result* noted =
        earlier     ? earlier
        : memo_used ? &memo.store(call, no_indices, firsts, counts, &work_.coverage)
                    : nullptr;
    if (noted) {
        noted->kept_firsts.assign(work_.kept_firsts.begin(), work_.kept_firsts.end());
        noted->kept_counts.assign(work_.kept_counts.begin(), work_.kept_counts.end());
        noted->left_out = counters().left_out - left_out_before;
        noted->highest = highest;
        noted->blocks.swap(work_.face_block_notes);
    }
    if (earlier) memo.keep(*earlier);
    return highest;
}

void hidden_element_tests::keep_all_faces(const std::vector<int>& firsts, const std::vector<int>& counts)
{
    const auto kept_ranges = static_cast<std::ptrdiff_t>(std::min(firsts.size(), counts.size()));
    work_.kept_firsts.assign(firsts.begin(), firsts.begin() + kept_ranges);
    work_.kept_counts.assign(counts.begin(), counts.begin() + kept_ranges);
}

void hidden_element_tests::keep_moved_points(const std::vector<unsigned int>& indices,
                                              const std::vector<unsigned int>& before,
                                              const record_projection& projected, int half,
                                              const std::vector<unsigned int>* removed)
{
    const std::vector<float>& xy = projected.xy;
    const std::vector<unsigned char>& flags = projected.flags;
    const std::size_t records = flags.size();
    const int width = viewport_[2], height = viewport_[3];
    // Where the moved points' squares may have been, and which records moved.
    work_.dirty_pixels.start(width, height);
    work_.record_moved.resize(records, 0);
    std::vector<int>& marks = work_.moved_marks;
    marks.clear();
    bool marks_inside = true;
    const auto mark = [&](float mx, float my, unsigned char mflags) {
        // A point the view volume did not keep with room to spare had no square.
        if (!(mflags & 1) || !(std::fabs(mx) < hidden_far_outside) || !(std::fabs(my) < hidden_far_outside)) return;
        const int x = static_cast<int>(std::floor(mx)), y = static_cast<int>(std::floor(my));
        work_.dirty_pixels.mark(x, y);
        marks.insert(marks.end(), {x, y});
        marks_inside = marks_inside && x >= 0 && y >= 0 && x < width && y < height;
    };
    // The points taken out of the run are where they were; none of the others moved.
    const std::vector<record_projection::moved_point> none;
    const std::vector<record_projection::moved_point>& moved = removed ? none : projected.moved;
    if (removed)
        for (const unsigned int i : *removed)
            if (i < records) mark(xy[2 * i], xy[2 * i + 1], flags[i]);
    for (const record_projection::moved_point& m : moved) {
        mark(m.x, m.y, m.flags);
        if (m.index < records) work_.record_moved[m.index] = 1;
    }
    // Two squares of `half` around pixels of points near pixel edges may touch when the
    // points' pixels are this far apart.
    const int reach = 2 * half + 2;
    work_.kept_indices.clear();
    work_.run_points.clear();
    work_.run_candidates.clear();
    // Whether a record not kept before may lie under where a moved point's square was.
    const auto near_moved = [&](std::size_t i) {
        const float x = xy[2 * i], y = xy[2 * i + 1];
        return (flags[i] & 1) != 0 && std::fabs(x) < hidden_far_outside && std::fabs(y) < hidden_far_outside &&
               work_.dirty_pixels.any_in(static_cast<int>(std::floor(x)) - reach,
                                         static_cast<int>(std::floor(y)) - reach,
                                         static_cast<int>(std::floor(x)) + reach,
                                         static_cast<int>(std::floor(y)) + reach);
    };
    const auto add = [&](unsigned int i, bool candidate) {
        work_.kept_indices.push_back(i);
        work_.run_points.push_back({xy[2 * i], xy[2 * i + 1], (flags[i] & 1) != 0});
        work_.run_candidates.push_back(candidate ? 1 : 0);
    };
    // A run in ascending order (as a mesh walks its vertices) whose moved points were
    // all inside the window: the records not kept before that may count are the moved
    // ones and those the window cells around the moved points' pixels hold, so the
    // walk goes over those and the points kept before, not over the whole run.
    const bool ascending =
        !indices.empty() && indices.back() < records &&
        std::adjacent_find(indices.begin(), indices.end(), std::greater_equal<unsigned int>()) == indices.end();
    if (ascending && marks_inside) {
        const auto in_run = [&indices](std::size_t i) {
            return std::binary_search(indices.begin(), indices.end(), static_cast<unsigned int>(i));
        };
        std::vector<unsigned int>& found = work_.near_records;
        found.clear();
        for (const record_projection::moved_point& m : moved)
            if (m.index < records && in_run(m.index)) found.push_back(static_cast<unsigned int>(m.index));
        if (!marks.empty()) {
            const record_cells& cells = record_projections::instance().cells(projected, hidden_far_outside);
            for (std::size_t k = 0; k < marks.size(); k += 2)
                record_projections::for_records_near(projected, cells, marks[k] - reach, marks[k + 1] - reach,
                                                     marks[k] + reach, marks[k + 1] + reach, [&](std::size_t i) {
                                                         if (near_moved(i) && in_run(i))
                                                             found.push_back(static_cast<unsigned int>(i));
                                                     });
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        // In the run's order: the points kept before (candidates when they moved) and
        // the others found, each a candidate.
        std::size_t a = 0, b = 0;
        while (a < before.size() || b < found.size()) {
            if (b == found.size() || (a < before.size() && before[a] <= found[b])) {
                const unsigned int i = before[a++];
                if (b < found.size() && found[b] == i) ++b;
                add(i, work_.record_moved[i] != 0);
            } else {
                add(found[b++], true);
            }
        }
    } else {
        std::size_t next = 0;
        for (const unsigned int i : indices) {
            if (i >= records) PELARN_THROW(std::out_of_range, "record index out of range");
            // Kept before (the kept indices follow the run's order) and not moved: kept.
            // Moved, or maybe under where a moved point's square was: kept unless the
            // squares of the points kept cover its own, so that whatever a moved point's
            // square painted, the points kept now paint too.
            const bool kept_before = next < before.size() && before[next] == i;
            if (kept_before) ++next;
            const bool candidate = work_.record_moved[i] || (!kept_before && near_moved(i));
            if (!kept_before && !candidate) continue;
            add(i, candidate);
        }
    }
    for (const record_projection::moved_point& m : moved)
        if (m.index < records) work_.record_moved[m.index] = 0;
    counters().tested +=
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

left_out_memo::block_note hidden_element_tests::test_lines(const std::vector<unsigned int>& indices,
                                                           std::size_t start, std::size_t stop,
                                                           const std::vector<float>& xy,
                                                           const std::vector<unsigned char>& flags,
                                                           std::size_t records)
{
    const auto check = [records](unsigned int i) {
        if (i >= records) PELARN_THROW(std::out_of_range, "record index out of range");
    };
    counters().tested += (stop - start) / 2;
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

int hidden_element_tests::block_left_out(const retained_positions& kept, std::size_t block)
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

void hidden_element_tests::keep_faces(int first, int count)
{
    if (!work_.kept_firsts.empty() && work_.kept_firsts.back() + work_.kept_counts.back() == first)
        work_.kept_counts.back() += count;
    else {
        work_.kept_firsts.push_back(first);
        work_.kept_counts.push_back(count);
    }
}

int hidden_element_tests::test_faces(const retained_positions& kept, int per, int first, int end)
{
    int left_out_highest = -1;
    const std::vector<float>& positions = kept.positions;
    const std::size_t records = positions.size() / 3;
    const std::size_t blocks = kept.block_boxes.size() / 6;
    const float m = drawn_pixel_coverage::area_margin;
    const float width = static_cast<float>(viewport_[2]), height = static_cast<float>(viewport_[3]);
    constexpr std::size_t block_size = retained_positions::block_records;
    for (int face = first; face + per <= end; face += per) {
        ++counters().tested;
        // A face whose records all lie in a block that no face of could reach a pixel is
        // left out with the block.
        const std::size_t block = static_cast<std::size_t>(face) / block_size;
        if (face >= 0 && block < blocks && static_cast<std::size_t>(face + per) <= (block + 1) * block_size) {
            const int block_highest = block_left_out(kept, block);
            if (block_highest >= 0) {
                ++counters().left_out;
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
            ++counters().left_out;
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

int hidden_element_tests::leave_out_covered_faces(const retained_positions& kept, int per,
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
    constexpr int block_size = static_cast<int>(retained_positions::block_records);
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
                counters().left_out += static_cast<std::uint64_t>(whole - kept_records / per);
                left_out_highest = std::max(left_out_highest, earlier->blocks[block].highest);
            }
            face = stop;
        }
    }
    return left_out_highest;
}

left_out_memo::call hidden_element_tests::memo_call(int kind, std::uint64_t key, float size,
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

} // namespace pelarn
