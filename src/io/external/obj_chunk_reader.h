// The pieces of the OBJ reader that its ways of reading share: the chunk a stretch of
// whole lines is read into (its numbers, corners and the lines that matter after),
// the splitting of polygons and the checks of references, and the entry points of the
// two ways of putting chunks together: the assembler (in stretches, on several
// threads) and the one-processor reader (group by group as the faces are read).
// Included only by the OBJ reader's sources.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/external/obj_file_reader.h"
#include "io/external/text_cursor.h"
#include "util/error.h"
#include "util/huge_page_allocator.h"

namespace pelarn {

namespace obj_reader_detail {

// A corner as the file writes it: references not yet checked. Once checked,
// `vertex` and `texture` hold the list indices they name. Eight bytes: a large file
// has millions, and every pass of the assembly reads them. A reference beyond 32
// bits names no line of any file that fits in memory, but its error tells its
// number: it is kept in its chunk's list of wide references.
struct obj_raw_corner {
    std::int32_t vertex = 0;
    std::int32_t texture = 0;
};
// `vertex` or `texture` of a corner whose reference is in the wide list.
constexpr std::int32_t obj_wide_reference = std::numeric_limits<std::int32_t>::min();
// `texture` of a corner that gives none.
constexpr std::int32_t obj_no_texture = obj_wide_reference + 1;

// Where in the wide list a corner's reference goes: two slots per corner.
inline std::uint64_t obj_wide_slot(std::size_t corner, bool texture)
{
    return 2 * static_cast<std::uint64_t>(corner) + (texture ? 1 : 0);
}

enum class obj_op_kind : unsigned char { face, short_face, huge_reference, group };

// One line that matters after the numbers are read: a face (its corners in the
// chunk's corner list), a face of fewer than three corners, or a group (its name in
// the chunk's name list). The counts of "v" and "vt" lines before it in its chunk
// bound what its references may name. Counts of lines within a chunk fit 32 bits (a
// chunk holds less than 2^31 bytes but for its last line): a large file has a
// million of these, and every pass of the assembly reads them.
struct obj_op {
    std::uint32_t first = 0;
    std::uint32_t line = 0;
    std::uint32_t positions_before = 0;
    std::uint32_t uvs_before = 0;
    int corner_count = 0;
    obj_op_kind kind = obj_op_kind::face;
};

// Below this many bytes a chunk's line counts fit an obj_op.
constexpr std::size_t obj_most_bytes_per_chunk = std::size_t{1} << 31;

// The face lines of a chunk between two group lines (or the chunk's start or end),
// with the most faces their polygons split into and their corners.
struct obj_segment {
    std::size_t op_begin = 0;
    std::size_t op_end = 0;
    std::size_t face_bound = 0;
    std::size_t corners = 0;
};

// What one stretch of whole lines holds.
struct obj_chunk {
    std::vector<vector> positions;
    std::vector<uv> uvs;
    std::vector<obj_raw_corner> corners;
    // The references too wide for a corner, by wide slot, in order.
    std::vector<std::pair<std::uint64_t, long long>> wide;
    std::vector<obj_op> ops;
    std::vector<std::string> names;
    std::vector<obj_segment> segments;
    long long lines = 0;
    // The "v" and "vt" lines that held a number read as 0, by their lines in the chunk.
    numbers_read_as_zero read_as_zero;

    long long wide_reference(std::size_t corner, bool texture) const
    {
        const std::uint64_t slot = obj_wide_slot(corner, texture);
        const auto at = std::lower_bound(wide.begin(), wide.end(), std::make_pair(slot, std::numeric_limits<long long>::min()));
        return at->second;
    }
};

// The run of bytes up to a blank or a line end, without leaving the line.
inline std::string_view obj_keyword(text_cursor& in)
{
    const char* start = in.position();
    while (!in.at_end() && in.peek() != ' ' && in.peek() != '\t' && !text_cursor::is_line_end(in.peek()))
        in.advance(1);
    return std::string_view(start, static_cast<std::size_t>(in.position() - start));
}

// Asks for huge pages on the room a list has reserved and not yet written: first
// writes to fresh memory, one fault per 4 KiB page, cost a large file more than
// reading its numbers.
template <class Element>
void advise_fresh_room(std::vector<Element>& list)
{
    advise_huge_pages(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(Element));
}

// Up to `count` numbers on this line; the missing ones are 0, and a "#" ends them
// as it ends the line. A number the number rule reads as 0 ("nan", "1e39", "1.5e")
// is 0 too, and so is a field that does not start as a number ("++1", a no-break
// space before a digit): the numbers after it are read on. The first such field's
// kind (none for one that is no number), or number when the line held none.
inline text_cursor::field obj_numbers_on_line(text_cursor& in, float* values, int count)
{
    text_cursor::field zeroed = text_cursor::field::number;
    for (int i = 0; i < count; ++i) {
        in.skip_spaces();
        if (in.at_end() || text_cursor::is_line_end(in.peek()) || in.peek() == '#') break;
        const text_cursor::field f = in.number_field_here(values[i]);
        if (f == text_cursor::field::none) {
            obj_keyword(in);
            values[i] = 0.0f;
        }
        if (f != text_cursor::field::number && zeroed == text_cursor::field::number) zeroed = f;
    }
    return zeroed;
}

// The group_end of a read in stretches: none.
struct obj_no_group_end {
    void operator()(obj_chunk&) const {}
};

// Reads the numbers and corners of a stretch of whole lines: the costly part of a
// read, done for several stretches at once. With `group_end`, the stretch is read
// by one thread that puts each group together as soon as its faces are read:
// group_end(out) is called at the end of each segment (the last of out.segments),
// and may empty the corners, ops, wide references, names and segments for the next.
template <class GroupEnd>
void obj_read_chunk(std::string_view text, obj_chunk& out, const GroupEnd* group_end)
{
    text_cursor in(text);
    out.segments.emplace_back();
    // Room for what a file of faces holds: a corner takes about eight bytes, a face
    // line about three corners. Copying the lists as they grow would cost a large
    // file (or a large group) more than reading them; pages reserved and never
    // filled cost nothing, and a read group by group fills only its largest group's.
    out.corners.reserve(text.size() / 8);
    out.ops.reserve(text.size() / 24);
    advise_fresh_room(out.corners);
    advise_fresh_room(out.ops);
    const auto note_read_as_zero = [&out, text](const char* line_start, text_cursor::field kind) {
        if (kind == text_cursor::field::number) return;
        const auto offset = static_cast<std::size_t>(line_start - text.data());
        out.read_as_zero.note_line(out.lines, text_cursor(text.substr(offset)).rest_of_line(), kind);
    };
    while (!in.at_end()) {
        ++out.lines;
        const char* const line_start = in.position();
        in.skip_spaces();
        const std::string_view keyword = obj_keyword(in);
        if (keyword == "v") {
            float p[3] = {0.0f, 0.0f, 0.0f};
            note_read_as_zero(line_start, obj_numbers_on_line(in, p, 3));
            out.positions.emplace_back(p[0], p[1], p[2]);
        } else if (keyword == "vt") {
            float t[2] = {0.0f, 0.0f};
            note_read_as_zero(line_start, obj_numbers_on_line(in, t, 2));
            out.uvs.emplace_back(t[0], t[1]);
        } else if (keyword == "f") {
            obj_op op;
            op.first = static_cast<std::uint32_t>(out.corners.size());
            op.line = static_cast<std::uint32_t>(out.lines);
            op.positions_before = static_cast<std::uint32_t>(out.positions.size());
            op.uvs_before = static_cast<std::uint32_t>(out.uvs.size());
            // Corners v, v/t, v/t/n or v//n until one cannot be read.
            bool huge = false;
            const auto narrow = [&out](long long reference, bool texture) {
                if (reference > obj_no_texture && reference <= std::numeric_limits<std::int32_t>::max())
                    return static_cast<std::int32_t>(reference);
                out.wide.emplace_back(obj_wide_slot(out.corners.size(), texture), reference);
                return obj_wide_reference;
            };
            for (;;) {
                in.skip_spaces();
                obj_raw_corner c;
                long long reference = 0;
                if (!in.integer_here(reference)) {
                    huge = in.integer_too_large_here();
                    break;
                }
                c.vertex = narrow(reference, false);
                c.texture = obj_no_texture;
                if (in.consume("/")) {
                    const bool has_texture = in.integer_here(reference);
                    huge = !has_texture && in.integer_too_large_here();
                    if (huge) break;
                    if (has_texture) c.texture = narrow(reference, true);
                    // The normal slot is not read: whatever it holds ("7", "+-1",
                    // nothing) is passed over up to the next corner.
                    if (in.consume("/")) obj_keyword(in);
                }
                out.corners.push_back(c);
            }
            op.corner_count = static_cast<int>(out.corners.size() - op.first);
            obj_segment& segment = out.segments.back();
            segment.corners += static_cast<std::size_t>(op.corner_count);
            if (huge)
                op.kind = obj_op_kind::huge_reference;
            else if (op.corner_count < 3)
                op.kind = obj_op_kind::short_face;
            else
                segment.face_bound += static_cast<std::size_t>(op.corner_count - 1) / 2;
            out.ops.push_back(op);
        } else if (keyword == "g" || keyword == "o") {
            in.skip_spaces();
            out.segments.back().op_end = out.ops.size();
            if (group_end) (*group_end)(out);
            obj_op op;
            op.kind = obj_op_kind::group;
            op.first = out.names.size();
            op.line = static_cast<std::uint32_t>(out.lines);
            out.names.emplace_back(in.rest_of_line());
            out.ops.push_back(op);
            out.segments.emplace_back().op_begin = out.ops.size();
        }
        in.skip_line();
    }
    out.segments.back().op_end = out.ops.size();
    if (group_end) (*group_end)(out);
}

// The faces a polygon of `n` corners becomes: a fan of quads from corner 0, closed
// by a triangle when one corner is left; emit(picks, count) for each.
template <class Emit>
void obj_fan(int n, const Emit& emit)
{
    int k = 1;
    while (k + 1 < n) {
        if (k + 2 < n) {
            emit(std::array<int, 4>{{0, k, k + 1, k + 2}}, 4);
            k += 2;
        } else {
            emit(std::array<int, 4>{{0, k, k + 1, 0}}, 3);
            k += 1;
        }
    }
}

// The picks of a face that keep a corner: one that repeats an earlier corner's
// vertex is left out, as the weld would. Compares the checked vertex indices.
inline int obj_distinct_picks(const obj_raw_corner* corners, const std::array<int, 4>& picks, int count,
                       std::array<int, 4>& kept)
{
    int distinct = 0;
    for (int i = 0; i < count; ++i) {
        const std::int32_t v = corners[picks[i]].vertex;
        bool repeated = false;
        for (int j = 0; j < distinct; ++j) repeated = repeated || corners[kept[j]].vertex == v;
        if (!repeated) kept[distinct++] = picks[i];
    }
    return distinct;
}

// The list index a reference names among the first `known` lines: OBJ counts from
// 1, negative references count back from the last line read. False when it names
// none, or a line beyond the 32-bit indices of a mesh.
inline bool obj_resolve(long long reference, std::size_t known, long long& index)
{
    const auto size = static_cast<long long>(known);
    index = reference > 0 ? reference - 1 : size + reference;
    return reference != 0 && index >= 0 && index < size && index <= std::numeric_limits<std::int32_t>::max();
}

// The first fault of a stretch of faces.
struct obj_fault {
    enum class kind : unsigned char { none, angle_count, huge_reference, vertex, texture };
    kind what = kind::none;
    long long reference = 0;
    long long line = 0;
};

[[noreturn]] inline void obj_throw(const obj_fault& fault)
{
    if (fault.what == obj_fault::kind::angle_count)
        PELARN_THROW(std::runtime_error, "invalid angle count in line " + std::to_string(fault.line));
    if (fault.what == obj_fault::kind::huge_reference)
        PELARN_THROW(std::runtime_error, "face reference out of range in line " + std::to_string(fault.line) +
                                             ": the number is larger than any index");
    PELARN_THROW(std::runtime_error, std::string(fault.what == obj_fault::kind::vertex ? "vertex" : "texture") +
                                         " reference " + std::to_string(fault.reference) + " out of range in line " +
                                         std::to_string(fault.line));
}

// Lowers `slot` to `corner` unless it holds a lower corner already.
inline void obj_claim(std::atomic<std::uint64_t>& slot, std::uint64_t corner)
{
    std::uint64_t seen = slot.load(std::memory_order_relaxed);
    while (seen > corner && !slot.compare_exchange_weak(seen, corner, std::memory_order_relaxed)) {
    }
}

// How the faces are cut up and when threads are used.
struct obj_tuning {
    std::size_t ops_per_piece = 1u << 15;
    // Groups of fewer corners are put together on one thread.
    std::size_t corners_worth_threads = 1u << 16;
    // Below this many "v" lines the near lines are looked for per mesh, when and
    // where the mesh is finished.
    std::size_t positions_worth_a_search = 1u << 16;
    // At most this many threads put a group together; 0 for one per processor.
    int most_threads = 0;
    // Whether most_threads is used however many processors there are: a small text
    // then takes the paths of a large one on any machine (the threads take turns on
    // one processor, which is slow but gives the same result).
    bool threads_whatever_the_processors = false;
    // Groups put together on one thread each go side by side, this many corners of
    // them at least to a thread.
    std::size_t corners_per_side_thread = 1u << 14;
    // Whether the file-wide near-line search runs when only one processor is usable.
    bool search_on_one_processor = false;
};

// What putting a group together in one pass keeps per "v" line: its vertex in the
// group, -1 while the group has not used it (every entry is -1 again once a group
// is done); and the lines the group has numbered, in order.
struct obj_one_pass_space {
    std::vector<int> index;
    std::vector<std::uint32_t> numbered;
};

// The faces of ops [op_begin, op_end) of a chunk, appended in file order: each
// face's references checked against the lines before it (the chunk's counts plus
// the bases), its "v" lines numbered at their first use, its polygon split; stops
// at the first fault. `uvs` holds the file's "vt" lines, from the first.
void obj_one_pass_faces(obj_chunk& c, std::size_t op_begin, std::size_t op_end, long long line_base,
                        std::size_t position_base, std::size_t uv_base, const std::vector<uv>& uvs,
                        obj_one_pass_space& space, std::vector<face>& faces);
// The group's vertices (`positions` holds every "v" line of the file from the
// first), in order of first use, once its faces are made; every line
// left unused again for the next group.
void obj_one_pass_vertices(const std::vector<vector>& positions, obj_one_pass_space& space,
                           std::vector<vertex>& vertices);
// The whole text on this thread, each group put together as soon as its faces are
// read, from lists of its own corners and face lines that the next group uses again:
// a read in stretches holds those lists for the whole file, and on one processor
// their fresh pages cost more than the reading. The result and the first fault are
// those of the read in stretches.
std::vector<obj_file_reader::group> obj_read_group_by_group(std::string_view text,
                                                            numbers_read_as_zero* read_as_zero);
// The groups of the chunks read from a file's stretches, in file order, put together
// by the assembler; with a distance above 0, the near "v" lines looked for beside it.
std::vector<obj_file_reader::group> obj_assemble(std::vector<obj_chunk>& chunks, const obj_tuning& tuning,
                                                 float near_distance);

} // namespace obj_reader_detail

} // namespace pelarn
