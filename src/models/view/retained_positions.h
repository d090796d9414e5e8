// What stays beside a set of retained records (model_view_drawing::draw_retained) for
// the tests of the pixels they may change: the records' positions and the box around
// every block of `block_records` records. Made once per set of records, they serve
// every view, which tests a block's box against its pixels before (or instead of)
// each record's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarn {

struct retained_positions {
    // Records per block: a whole number of triangles and of quads.
    static constexpr std::size_t block_records = 96;

    // x, y, z of each record.
    std::vector<float> positions;
    // Per block of block_records records (the last one may be shorter), the box around
    // their positions (min x, y, z, max x, y, z).
    std::vector<float> block_boxes;
    // When the records took over the buffer of the key `changed_from` (0 for none):
    // the blocks that differ from that key's records, as ranges of blocks [first,
    // end) in pairs. The records of every other block are that key's.
    std::uint64_t changed_from = 0;
    std::vector<std::size_t> changed_blocks;
};

} // namespace pelarn
