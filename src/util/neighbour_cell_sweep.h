#pragma once

#include <cstddef>
#include <cstdint>

namespace pelarn {

// Visits the pairs of entries that lie in one grid cell or in two neighbouring cells,
// once each. The entries are sorted by their cell's key, which packs the cell's x, y
// and z numbers at `shift[0]`, `shift[1]` and `shift[2]` (z lowest), each axis
// numbered from 1 with a free number on either side, so that a neighbour's key is the
// cell's key plus a fixed step.
//
// The neighbours after a cell in key order lie in five rows of up to three cells side
// by side: the next cell, and the three of each row (dx, dy) in (0, 1), (1, -1),
// (1, 0), (1, 1) around the cell's z. One cursor per row walks the sorted keys once in
// all, so the sweep is linear in the entries plus the pairs it visits.
//
// `cell_of(i)` gives entry i's key; `visit(i, j)` is called for each pair and returns
// true to end the sweep, which then returns true.
template <class CellOf, class Visit>
bool sweep_neighbouring_cells(std::size_t n, const int shift[3], const CellOf& cell_of, const Visit& visit)
{
    constexpr int rows = 5;
    const int row_offset[rows][2] = {{0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    std::uint64_t row_first[rows];
    std::uint64_t row_cells[rows];
    for (int r = 0; r < rows; ++r) {
        const std::int64_t step = static_cast<std::int64_t>(row_offset[r][0]) * (std::int64_t{1} << shift[0]) +
                                  static_cast<std::int64_t>(row_offset[r][1]) * (std::int64_t{1} << shift[1]);
        // The row of the cell itself starts one after it; the others one before.
        row_first[r] = static_cast<std::uint64_t>(r == 0 ? step + 1 : step - 1);
        row_cells[r] = r == 0 ? 1 : 3;
    }
    std::size_t cursor[rows] = {};
    for (std::size_t first = 0; first < n;) {
        const std::uint64_t cell = cell_of(first);
        std::size_t end = first + 1;
        while (end < n && cell_of(end) == cell) ++end;
        for (std::size_t i = first; i < end; ++i)
            for (std::size_t j = i + 1; j < end; ++j)
                if (visit(i, j)) return true;
        for (int r = 0; r < rows; ++r) {
            const std::uint64_t from = cell + row_first[r];
            const std::uint64_t to = from + row_cells[r];
            std::size_t& c = cursor[r];
            while (c < n && cell_of(c) < from) ++c;
            for (std::size_t j = c; j < n && cell_of(j) < to; ++j)
                for (std::size_t i = first; i < end; ++i)
                    if (visit(i, j)) return true;
        }
        first = end;
    }
    return false;
}

} // namespace pelarn
