/*
 * Keeps a fixed number of projected record sets and hands out the one that fits a key, matrix and
 * viewport size. project looks for an exact match first, then for the set of the key the records
 * changed from, which it updates in place, and otherwise overwrites the set unused for longest.
 * cells sorts a projection's records into window cells on demand; project keeps those cells usable
 * by listing moved records, or drops them. A returned reference therefore holds its content only
 * until a later project call reuses that set.
 */
#include "models/view/record_projections.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelarn {

record_projections& record_projections::instance()
{
    static record_projections projections;
    return projections;
}

const record_projection& record_projections::project(std::uint64_t key, const retained_positions& kept_records,
                                                      const float* clip_matrix, int width, int height)
{
    std::vector<record_projection>& kept = kept_;
    std::uint64_t& uses = uses_;
    const std::vector<float>& positions = kept_records.positions;
    const std::size_t n = positions.size() / 3;
    // The matrix is compared by value, so one that holds a NaN never matches and its records are
    // projected anew.
    const auto same_view = [&](const record_projection& p) {
        return p.width == width && p.height == height && p.flags.size() == n &&
               std::equal(clip_matrix, clip_matrix + 16, p.matrix);
    };
    record_projection* oldest = &kept.front();
    record_projection* earlier = nullptr;
    for (record_projection& p : kept) {
        if (p.key == key && same_view(p)) {
            p.used = ++uses;
            return p;
        }
        // The positions these records were made from, seen the same way: only the
        // blocks that changed since are projected again.
        if (kept_records.changed_from != 0 && p.key == kept_records.changed_from && same_view(p)) earlier = &p;
        // Sets never used have a count of 0 and are taken before any used one.
        if (p.used < oldest->used) oldest = &p;
    }
    const auto project = [&](record_projection& p, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            bool inside, in_front;
            window_position_of(clip_matrix, width, height, &positions[3 * i], p.xy[2 * i], p.xy[2 * i + 1], inside,
                               in_front);
            p.flags[i] = static_cast<unsigned char>((inside ? 1 : 0) | (in_front ? 2 : 0));
        }
    };
    if (earlier) {
        record_projection& p = *earlier;
        // The set changes its key, so the earlier key is no longer found under this view.
        p.key = key;
        p.used = ++uses;
        p.moved_from = kept_records.changed_from;
        p.moved.clear();
        const std::vector<std::size_t>& changed = kept_records.changed_blocks;
        constexpr std::size_t block = retained_positions::block_records;
        // Block range [2, 3) covers records 192 to 287; with 200 records it stops at 199.
        for (std::size_t r = 0; r + 1 < changed.size(); r += 2)
            for (std::size_t i = changed[r] * block; i < std::min(n, changed[r + 1] * block); ++i) {
                // Copied before project overwrites the position, so callers can still find the
                // pixels the point left.
                const record_projection::moved_point before{p.xy[2 * i], p.xy[2 * i + 1], p.flags[i], i};
                project(p, i, i + 1);
                // Bytes compared: a position that is not a number counts as changed.
                if (std::memcmp(&before.x, &p.xy[2 * i], sizeof(float)) != 0 ||
                    std::memcmp(&before.y, &p.xy[2 * i + 1], sizeof(float)) != 0 || before.flags != p.flags[i]) {
                    p.moved.push_back(before);
                    if (p.cells.made) p.cells.moved.push_back(i);
                }
            }
        // For 100000 records the cells survive up to 6250 listed moves; past that the next cells
        // call sorts again.
        if (p.cells.made && p.cells.moved.size() > record_cells::most_moved(n)) p.cells.made = false;
        return p;
    }
    record_projection& p = *oldest;
    p.key = key;
    // The set held unrelated records or another view, so there are no earlier positions to report
    // and its cells no longer apply.
    p.moved_from = 0;
    p.moved.clear();
    p.cells.made = false;
    std::copy_n(clip_matrix, 16, p.matrix);
    p.width = width;
    p.height = height;
    p.used = ++uses;
    p.xy.resize(2 * n);
    p.flags.resize(n);
    project(p, 0, n);
    return p;
}

const record_cells& record_projections::cells(const record_projection& p, float reach)
{
    record_cells& c = p.cells;
    if (c.made && c.reach == reach) return c;
    c.made = true;
    c.reach = reach;
    c.moved.clear();
    // Rounded up, so a width of 20 gives 3 columns; a width of 0 still gives one.
    c.columns = std::max(1, (p.width + record_cells::cell - 1) / record_cells::cell);
    c.rows = std::max(1, (p.height + record_cells::cell - 1) / record_cells::cell);
    const std::size_t n = p.flags.size();
    const std::size_t cell_count = static_cast<std::size_t>(c.columns) * static_cast<std::size_t>(c.rows);
    // The cell of each record held, or -1: counted, then placed in ascending order.
    std::vector<std::int32_t>& cell_of = cell_scratch_;
    cell_of.resize(n);
    c.starts.assign(cell_count + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = p.xy[2 * i], y = p.xy[2 * i + 1];
        // Written as negated comparisons so that a NaN is left out too; the bound also keeps the
        // casts below in range while reach itself fits an int.
        if (!(p.flags[i] & 1) || !(std::fabs(x) < reach) || !(std::fabs(y) < reach)) {
            cell_of[i] = -1;
            continue;
        }
        const int fx = static_cast<int>(std::floor(x)), fy = static_cast<int>(std::floor(y));
        // for_records_near maps its box edges the same way; the two must agree, or records near
        // the border would be missed.
        const int column = std::clamp(fx < 0 ? -1 : fx / record_cells::cell, 0, c.columns - 1);
        const int row = std::clamp(fy < 0 ? -1 : fy / record_cells::cell, 0, c.rows - 1);
        cell_of[i] = row * c.columns + column;
        ++c.starts[static_cast<std::size_t>(cell_of[i]) + 1];
    }
    // Counts were stored one place further on, so cells holding 2, 0 and 3 records give starts 0,
    // 2, 2, 5.
    for (std::size_t k = 0; k < cell_count; ++k) c.starts[k + 1] += c.starts[k];
    c.records.resize(c.starts[cell_count]);
    std::vector<std::uint32_t>& next = next_scratch_;
    // A copy, since placing the records advances each cell's position while starts has to stay.
    next.assign(c.starts.begin(), c.starts.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        if (cell_of[i] >= 0) c.records[next[static_cast<std::size_t>(cell_of[i])]++] = static_cast<std::uint32_t>(i);
    return c;
}

} // namespace pelarn
