#include "io/external/near_vertex_check.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>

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

} // namespace near_check_detail

bool has_near_vertices(const std::vector<vertex>& vertices, float distance)
{
    using near_check_detail::near_cell;
    const std::size_t n = vertices.size();
    if (n < 2) return false;
    if (!(distance > 0.0f)) return false;
    // A hair beyond the distance counts as near: the weld decides the rest.
    const double reach = static_cast<double>(distance) * (1.0 + 1e-5);
    const double reach2 = reach * reach;
    const double width = near_check_detail::near_cell_widths * reach;
    const double inverse = 1.0 / width;

    std::vector<near_cell> cells(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vector& p = vertices[i].pos;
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
        const vector& p = vertices[i].pos;
        for (std::uint32_t j = table[find_slot(c)].first; j != empty; j = next[j]) {
            if (j == i) continue;
            const vector& o = vertices[j].pos;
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
            const vector& p = vertices[i].pos;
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
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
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

} // namespace pelarn
