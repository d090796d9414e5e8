// The OBJ reader on one processor: each group put together in one pass as soon as its
// faces are read; the assembler puts its small groups together the same way.
#include <algorithm>
#include <utility>
#include <vector>

#include "io/external/obj_chunk_reader.h"
#include "util/heap_policy.h"

namespace pelarn {

namespace obj_reader_detail {

void obj_one_pass_faces(obj_chunk& c, std::size_t op_begin, std::size_t op_end, long long line_base,
                        std::size_t position_base, std::size_t uv_base, const std::vector<uv>& uvs,
                        obj_one_pass_space& space, std::vector<face>& faces)
{
    for (std::size_t o = op_begin; o < op_end; ++o) {
        const obj_op& op = c.ops[o];
        const long long line = line_base + op.line;
        if (op.kind == obj_op_kind::short_face) obj_throw({obj_fault::kind::angle_count, 0, line});
        if (op.kind == obj_op_kind::huge_reference) obj_throw({obj_fault::kind::huge_reference, 0, line});
        obj_raw_corner* corners = c.corners.data() + op.first;
        const std::size_t positions_known = position_base + op.positions_before;
        const std::size_t uvs_known = uv_base + op.uvs_before;
        for (int k = 0; k < op.corner_count; ++k) {
            obj_raw_corner& raw = corners[k];
            const std::size_t corner = op.first + static_cast<std::size_t>(k);
            long long index = 0;
            const long long vertex = raw.vertex == obj_wide_reference ? c.wide_reference(corner, false) : raw.vertex;
            if (!obj_resolve(vertex, positions_known, index)) obj_throw({obj_fault::kind::vertex, vertex, line});
            raw.vertex = static_cast<std::int32_t>(index);
            int& local = space.index[static_cast<std::size_t>(index)];
            if (local < 0) {
                local = static_cast<int>(space.numbered.size());
                space.numbered.push_back(static_cast<std::uint32_t>(index));
            }
            if (raw.texture == obj_no_texture) continue;
            const long long texture = raw.texture == obj_wide_reference ? c.wide_reference(corner, true) : raw.texture;
            if (!obj_resolve(texture, uvs_known, index)) obj_throw({obj_fault::kind::texture, texture, line});
            raw.texture = static_cast<std::int32_t>(index);
        }
        obj_fan(op.corner_count, [&](const std::array<int, 4>& picks, int n) {
            std::array<int, 4> kept{};
            const int distinct = obj_distinct_picks(corners, picks, n, kept);
            if (distinct < 3) return;
            // Made here and copied in whole: filling the list's record in place starts
            // with clearing it (a string store), whose writes to memory not yet in the
            // cache wait for each other; the copy's writes do not.
            face f;
            for (int i = 0; i < distinct; ++i) {
                const obj_raw_corner& raw = corners[kept[i]];
                f.vertex_indices[i] = space.index[static_cast<std::size_t>(raw.vertex)];
                f.uv_list[i] = raw.texture != obj_no_texture ? uvs[static_cast<std::size_t>(raw.texture)] : uv();
            }
            f.angle_count = distinct;
            faces.push_back(f);
        });
    }
}

void obj_one_pass_vertices(const std::vector<vector>& positions, obj_one_pass_space& space,
                           std::vector<vertex>& vertices)
{
    // The count known, the mesh keeps no room for the corners that share a line.
    vertices.reserve(space.numbered.size());
    for (const std::uint32_t line : space.numbered) {
        vertices.emplace_back(positions[line]);
        space.index[line] = -1;
    }
    space.numbered.clear();
}

namespace {

// The groups' lists are each too small for a huge page of their own: the heap is
// readied for them a stretch at a time, the next when the groups have taken about
// the last (their faces, and a quarter more for their vertices).
constexpr std::size_t obj_heap_ready_step = std::size_t(64) << 20;

} // namespace

std::vector<obj_file_reader::group> obj_read_group_by_group(std::string_view text,
                                                            numbers_read_as_zero* read_as_zero)
{
    obj_chunk chunk;
    obj_one_pass_space space;
    std::vector<obj_file_reader::group> groups;
    std::size_t readied = 0;
    const auto group_end = [&space, &groups, &readied](obj_chunk& c) {
        const obj_segment& segment = c.segments.back();
        if (segment.op_end > segment.op_begin) {
            const std::size_t need = segment.face_bound * sizeof(face) / 4 * 5;
            if (need > readied) {
                // Nothing to do while the heap still has that much room at its end.
                prepare_heap_growth(std::max(need, obj_heap_ready_step));
                readied = std::max(need, obj_heap_ready_step);
            }
            readied -= need;
            obj_file_reader::group g;
            // The name of the group line that began the segment; none before the first.
            if (!c.names.empty()) {
                g.name = c.names.back();
                g.named = !g.name.empty();
            }
            g.faces.reserve(segment.face_bound);
            advise_fresh_room(g.faces);
            if (space.index.size() < c.positions.size()) space.index.resize(c.positions.size(), -1);
            obj_one_pass_faces(c, segment.op_begin, segment.op_end, 0, 0, 0, c.uvs, space, g.faces);
            obj_one_pass_vertices(c.positions, space, g.vertices);
            // A group without faces leaves nothing; its "v" lines stay for later groups.
            if (!g.faces.empty()) groups.push_back(std::move(g));
        }
        c.corners.clear();
        c.wide.clear();
        c.ops.clear();
        c.names.clear();
        c.segments.clear();
    };
    obj_read_chunk(text, chunk, &group_end);
    if (read_as_zero) read_as_zero->add(chunk.read_as_zero, 0);
    return groups;
}

} // namespace obj_reader_detail

} // namespace pelarn
