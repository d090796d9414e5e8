#include "io/external/near_vertex_check.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>

#include "util/neighbour_cell_sweep.h"
#include "util/parallel_parts.h"

namespace pelarn {

namespace near_check_detail {

struct near_cell {
    std::int64_t x, y, z;
    bool operator==(const near_cell& o) const { return x == o.x && y == o.y && z == o.z; }
};

std::uint64_t near_cell_hash(const near_cell& c)
{
    std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
}

// Cells are this many search distances wide.
constexpr double near_cell_widths = 4.0;

// Cells beyond this many widths from the origin are not gridded.
constexpr double near_grid_limit = 1e15;
// Below this many points a comparison sort puts the cells in order for less than the
// radix sort's buckets cost.
constexpr std::size_t near_sorted_by_comparison = 1024;

// Bits enough for the numbers 0 .. count - 1.
int near_bits_for(std::uint64_t count)
{
    int bits = 0;
    while (bits < 64 && (std::uint64_t{1} << bits) < count) ++bits;
    return bits;
}

// The search with cells one reach wide, numbered by their place in the points'
// bounding box and packed with the point's index into one 64-bit key: a radix sort
// of the keys puts the points of a cell side by side and the cells in order, so
// that one sweep meets every cell and, through a cursor for each of the 13
// neighbours ahead of it, the neighbours' points, all in memory order. A pair
// within reach lies in one cell or two neighbouring ones. -1 when the box holds too
// many cells for the key (the hash grid below then decides), else 1 for near, 0 not.
template <class Position>
int near_sorted_search(std::size_t n, const Position& at, double reach)
{
    const double reach2 = reach * reach;
    // A hair wider than the reach: rounding in the cell numbers cannot put a pair
    // within reach two cells apart.
    const double inverse = 1.0 / (reach * (1.0 + 1e-6));
    // The box of the cells from the box of the points: a cell number only grows with
    // its coordinate.
    vector lowest = at(0);
    vector highest = at(0);
    for (std::size_t i = 1; i < n; ++i) {
        const vector& p = at(i);
        lowest = vector(std::min(lowest.x, p.x), std::min(lowest.y, p.y), std::min(lowest.z, p.z));
        highest = vector(std::max(highest.x, p.x), std::max(highest.y, p.y), std::max(highest.z, p.z));
    }
    const double low[3] = {std::floor(lowest.x * inverse), std::floor(lowest.y * inverse), std::floor(lowest.z * inverse)};
    const double high[3] = {std::floor(highest.x * inverse), std::floor(highest.y * inverse),
                            std::floor(highest.z * inverse)};
    for (int a = 0; a < 3; ++a) {
        if (!(std::fabs(low[a]) < near_grid_limit && std::fabs(high[a]) < near_grid_limit)) return -1;
    }
    // Each axis numbers its cells from 1, with a free number on either side, so that
    // a neighbour's key is the cell's key plus a fixed step.
    int bits[3];
    for (int a = 0; a < 3; ++a) bits[a] = near_bits_for(static_cast<std::uint64_t>(high[a] - low[a]) + 3);
    const int index_bits = std::max(1, near_bits_for(n));
    const int key_bits = bits[0] + bits[1] + bits[2];
    if (key_bits + index_bits > 64) return -1;
    const int shift[3] = {bits[1] + bits[2], bits[2], 0};
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vector& p = at(i);
        const double c[3] = {std::floor(p.x * inverse), std::floor(p.y * inverse), std::floor(p.z * inverse)};
        std::uint64_t key = 0;
        for (int a = 0; a < 3; ++a) key |= static_cast<std::uint64_t>(c[a] - low[a] + 1.0) << shift[a];
        keys[i] = (key << index_bits) | i;
    }
    // Least significant digit first over the cell bits only: the order within a cell
    // does not matter. A few hundred points (a small mesh) are sorted by comparison
    // instead, for less than the radix sort's buckets cost.
    constexpr int digit_bits = 11;
    constexpr std::size_t buckets = std::size_t{1} << digit_bits;
    const bool by_comparison = n < near_sorted_by_comparison;
    if (by_comparison) std::sort(keys.begin(), keys.end());
    std::vector<std::uint64_t> buffer(by_comparison ? 0 : n);
    std::vector<std::size_t> start(by_comparison ? 0 : buckets);
    for (int done = 0; !by_comparison && done < key_bits; done += digit_bits) {
        const int at_bit = index_bits + done;
        std::fill(start.begin(), start.end(), 0);
        for (const std::uint64_t k : keys) ++start[(k >> at_bit) & (buckets - 1)];
        std::size_t sum = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = sum;
            sum += count;
        }
        for (const std::uint64_t k : keys) buffer[start[(k >> at_bit) & (buckets - 1)]++] = k;
        keys.swap(buffer);
    }

    const std::uint64_t index_mask = (std::uint64_t{1} << index_bits) - 1;
    const auto cell_of = [&](std::size_t i) { return keys[i] >> index_bits; };
    const auto near_pair = [&](std::uint64_t a, std::uint64_t b) {
        const vector& p = at(static_cast<std::size_t>(a & index_mask));
        const vector& o = at(static_cast<std::size_t>(b & index_mask));
        const double ex = static_cast<double>(o.x) - p.x;
        const double ey = static_cast<double>(o.y) - p.y;
        const double ez = static_cast<double>(o.z) - p.z;
        return ex * ex + ey * ey + ez * ez <= reach2;
    };
    return sweep_neighbouring_cells(n, shift, cell_of,
                                    [&](std::size_t i, std::size_t j) { return near_pair(keys[i], keys[j]); })
               ? 1
               : 0;
}

// The search over any list of points; `at(i)` gives point i.
template <class Position>
bool has_near_points_at(std::size_t n, const Position& at, float distance)
{
    if (n < 2) return false;
    if (!(distance > 0.0f)) return false;
    // A hair beyond the distance counts as near: the weld decides the rest.
    const double reach = static_cast<double>(distance) * (1.0 + 1e-5);
    const int sorted = near_sorted_search(n, at, reach);
    if (sorted >= 0) return sorted == 1;
    const double reach2 = reach * reach;
    const double width = near_check_detail::near_cell_widths * reach;
    const double inverse = 1.0 / width;

    std::vector<near_cell> cells(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vector& p = at(i);
        const double c[3] = {std::floor(p.x * inverse), std::floor(p.y * inverse), std::floor(p.z * inverse)};
        for (double v : c) {
            if (!(std::fabs(v) < near_check_detail::near_grid_limit)) return true;
        }
        cells[i] = {static_cast<std::int64_t>(c[0]), static_cast<std::int64_t>(c[1]), static_cast<std::int64_t>(c[2])};
    }

    // Open addressing: each slot holds one cell and its first vertex, the vertices of
    // a cell chained through `next`.
    struct slot {
        near_cell cell;
        std::uint32_t first;
    };
    constexpr std::uint32_t empty = 0xFFFFFFFFu;
    std::size_t slot_count = 1;
    while (slot_count < 2 * n) slot_count <<= 1;
    const std::size_t mask = slot_count - 1;
    std::vector<slot> table(slot_count, slot{{0, 0, 0}, empty});
    std::vector<std::uint32_t> next(n, empty);
    const auto find_slot = [&](const near_cell& c) {
        std::size_t s = near_check_detail::near_cell_hash(c) & mask;
        while (table[s].first != empty && !(table[s].cell == c)) s = (s + 1) & mask;
        return s;
    };
    for (std::size_t i = 0; i < n; ++i) {
        slot& s = table[find_slot(cells[i])];
        s.cell = cells[i];
        next[i] = s.first;
        s.first = static_cast<std::uint32_t>(i);
    }

    std::atomic<bool> found{false};
    const auto near_in_cell = [&](std::size_t i, const near_cell& c) {
        const vector& p = at(i);
        for (std::uint32_t j = table[find_slot(c)].first; j != empty; j = next[j]) {
            if (j == i) continue;
            const vector& o = at(j);
            const double ex = static_cast<double>(o.x) - p.x;
            const double ey = static_cast<double>(o.y) - p.y;
            const double ez = static_cast<double>(o.z) - p.z;
            if (ex * ex + ey * ey + ez * ez <= reach2) return true;
        }
        return false;
    };
    // Cells are several distances wide: a vertex needs a neighbouring cell only on the
    // sides it lies within reach of, so most vertices search their own cell alone.
    const auto search = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last && !found.load(std::memory_order_relaxed); ++i) {
            const near_cell& c = cells[i];
            const vector& p = at(i);
            int low[3];
            int high[3];
            const double coordinate[3] = {p.x, p.y, p.z};
            const std::int64_t index[3] = {c.x, c.y, c.z};
            for (int a = 0; a < 3; ++a) {
                const double lower = static_cast<double>(index[a]) * width;
                low[a] = coordinate[a] - lower < reach ? -1 : 0;
                high[a] = lower + width - coordinate[a] < reach ? 1 : 0;
            }
            for (int dx = low[0]; dx <= high[0]; ++dx)
                for (int dy = low[1]; dy <= high[1]; ++dy)
                    for (int dz = low[2]; dz <= high[2]; ++dz) {
                        if (near_in_cell(i, near_cell{c.x + dx, c.y + dy, c.z + dz})) {
                            found.store(true, std::memory_order_relaxed);
                            return;
                        }
                    }
        }
    };

    constexpr std::size_t per_thread = 65536;
    const auto hardware = static_cast<std::size_t>(usable_hardware_threads());
    const std::size_t count = std::min(hardware, (n + per_thread - 1) / per_thread);
    if (count <= 1) {
        search(0, n);
        return found.load();
    }
    std::vector<std::thread> threads;
    const std::size_t step = (n + count - 1) / count;
    try {
        for (std::size_t t = 1; t < count; ++t)
            threads.emplace_back(search, t * step, std::min(n, (t + 1) * step));
        search(0, std::min(n, step));
    } catch (const std::exception&) {
        // No thread to be had: say "near", and the caller welds as usual.
        found.store(true);
    }
    for (std::thread& t : threads) t.join();
    return found.load();
}

} // namespace near_check_detail

bool has_near_vertices(const std::vector<vertex>& vertices, float distance)
{
    return near_check_detail::has_near_points_at(
        vertices.size(), [&vertices](std::size_t i) -> const vector& { return vertices[i].pos; }, distance);
}

bool has_near_points(const std::vector<vector>& points, float distance)
{
    return near_check_detail::has_near_points_at(
        points.size(), [&points](std::size_t i) -> const vector& { return points[i]; }, distance);
}

} // namespace pelarn
