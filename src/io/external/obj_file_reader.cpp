#include "io/external/obj_file_reader.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <thread>

#include "io/external/text_cursor.h"
#include "util/error.h"

namespace pelarn {

namespace obj_reader_detail {

// A corner as the file writes it: references not yet checked.
struct obj_raw_corner {
    long long vertex = 0;
    long long texture = 0;
    bool has_texture = false;
};

enum class obj_op_kind : unsigned char { face, short_face, group };

// One line that matters after the numbers are read: a face (its corners in the
// chunk's corner list), a face of fewer than three corners, or a group (its name in
// the chunk's name list). The counts of "v" and "vt" lines before it in its chunk
// bound what its references may name.
struct obj_op {
    obj_op_kind kind = obj_op_kind::face;
    int corner_count = 0;
    std::size_t first = 0;
    long long line = 0;
    std::size_t positions_before = 0;
    std::size_t uvs_before = 0;
};

// What one stretch of whole lines holds.
struct obj_chunk {
    std::vector<vector> positions;
    std::vector<uv> uvs;
    std::vector<obj_raw_corner> corners;
    std::vector<obj_op> ops;
    std::vector<std::string> names;
    long long lines = 0;
};

// The run of bytes up to a blank or a line end, without leaving the line.
std::string_view obj_keyword(text_cursor& in)
{
    const char* start = in.position();
    while (!in.at_end() && in.peek() != ' ' && in.peek() != '\t' && !text_cursor::is_line_end(in.peek()))
        in.advance(1);
    return std::string_view(start, static_cast<std::size_t>(in.position() - start));
}

// Up to `count` numbers on this line; the missing ones are 0.
void obj_numbers_on_line(text_cursor& in, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        in.skip_spaces();
        if (!in.number_here(values[i])) return;
    }
}

// Reads the numbers and corners of a stretch of whole lines: the costly part of a
// read, done for several stretches at once.
void obj_read_chunk(std::string_view text, obj_chunk& out)
{
    text_cursor in(text);
    while (!in.at_end()) {
        ++out.lines;
        in.skip_spaces();
        const std::string_view keyword = obj_keyword(in);
        if (keyword == "v") {
            float p[3] = {0.0f, 0.0f, 0.0f};
            obj_numbers_on_line(in, p, 3);
            out.positions.emplace_back(p[0], p[1], p[2]);
        } else if (keyword == "vt") {
            float t[2] = {0.0f, 0.0f};
            obj_numbers_on_line(in, t, 2);
            out.uvs.emplace_back(t[0], t[1]);
        } else if (keyword == "f") {
            obj_op op;
            op.first = out.corners.size();
            op.line = out.lines;
            op.positions_before = out.positions.size();
            op.uvs_before = out.uvs.size();
            // Corners v, v/t, v/t/n or v//n until one cannot be read.
            for (;;) {
                in.skip_spaces();
                obj_raw_corner c;
                if (!in.integer_here(c.vertex)) break;
                if (in.consume("/")) {
                    c.has_texture = in.integer_here(c.texture);
                    if (in.consume("/")) {
                        long long normal = 0;
                        in.integer_here(normal);  // normals are not read
                    }
                }
                out.corners.push_back(c);
            }
            op.corner_count = static_cast<int>(out.corners.size() - op.first);
            if (op.corner_count < 3) op.kind = obj_op_kind::short_face;
            out.ops.push_back(op);
        } else if (keyword == "g" || keyword == "o") {
            in.skip_spaces();
            obj_op op;
            op.kind = obj_op_kind::group;
            op.first = out.names.size();
            op.line = out.lines;
            out.names.emplace_back(in.rest_of_line());
            out.ops.push_back(op);
        }
        in.skip_line();
    }
}

// Puts the chunks together in file order: checks every reference, gives each group
// its vertices in order of first use and splits long polygons.
class obj_assembler {
public:
    explicit obj_assembler(const std::vector<obj_chunk>& chunks)
    {
        std::size_t count = 0;
        for (const obj_chunk& c : chunks) count += c.positions.size();
        positions_.reserve(count);
        for (const obj_chunk& c : chunks) positions_.insert(positions_.end(), c.positions.begin(), c.positions.end());
        use_stamp_.assign(count, -1);
        local_index_.assign(count, 0);
        std::size_t uv_count = 0;
        for (const obj_chunk& c : chunks) uv_count += c.uvs.size();
        uvs_.reserve(uv_count);
        for (const obj_chunk& c : chunks) uvs_.insert(uvs_.end(), c.uvs.begin(), c.uvs.end());
    }

    std::vector<obj_file_reader::group> run(const std::vector<obj_chunk>& chunks)
    {
        count_group_sizes(chunks);
        reserve_group(0);
        std::size_t position_base = 0;
        std::size_t uv_base = 0;
        long long line_base = 0;
        for (const obj_chunk& c : chunks) {
            for (const obj_op& op : c.ops) {
                line_ = line_base + op.line;
                switch (op.kind) {
                case obj_op_kind::group:
                    finish_group();
                    reserve_group(static_cast<std::size_t>(group_number_));
                    current_.name = c.names[op.first];
                    current_.named = !current_.name.empty();
                    break;
                case obj_op_kind::short_face: PELARN_THROW(std::runtime_error, "invalid angle count");
                case obj_op_kind::face:
                    add_polygon(c, op, position_base + op.positions_before, uv_base + op.uvs_before);
                    break;
                }
            }
            position_base += c.positions.size();
            uv_base += c.uvs.size();
            line_base += c.lines;
        }
        finish_group();
        return std::move(groups_);
    }

private:
    // The faces and vertices each group will hold at most (its polygons split, its
    // corners but no more than the "v" lines), counted from the lines read, so that
    // the lists of a large group are never copied as they grow.
    void count_group_sizes(const std::vector<obj_chunk>& chunks)
    {
        group_sizes_.assign(1, group_size());
        for (const obj_chunk& c : chunks) {
            for (const obj_op& op : c.ops) {
                if (op.kind == obj_op_kind::group) group_sizes_.emplace_back();
                if (op.kind != obj_op_kind::face) continue;
                group_sizes_.back().faces += static_cast<std::size_t>(op.corner_count - 1) / 2;
                group_sizes_.back().corners += static_cast<std::size_t>(op.corner_count);
            }
        }
    }

    void reserve_group(std::size_t group)
    {
        current_.faces.reserve(group_sizes_[group].faces);
        current_.vertices.reserve(std::min(group_sizes_[group].corners, positions_.size()));
    }

    // The list index a reference names among the first `known` lines: OBJ counts from
    // 1, negative references count back from the last line read.
    std::size_t resolve(long long reference, std::size_t known, const char* what) const
    {
        const auto size = static_cast<long long>(known);
        const long long index = reference > 0 ? reference - 1 : size + reference;
        if (reference == 0 || index < 0 || index >= size)
            PELARN_THROW(std::runtime_error, std::string(what) + " reference " + std::to_string(reference) +
                                                 " out of range in line " + std::to_string(line_));
        return static_cast<std::size_t>(index);
    }

    // The vertex of the current group for a "v" line, added on first use.
    int group_vertex(std::size_t file_index)
    {
        if (use_stamp_[file_index] != group_number_) {
            use_stamp_[file_index] = group_number_;
            local_index_[file_index] = static_cast<int>(current_.vertices.size());
            current_.vertices.emplace_back(positions_[file_index]);
        }
        return local_index_[file_index];
    }

    void add_polygon(const obj_chunk& c, const obj_op& op, std::size_t positions_known, std::size_t uvs_known)
    {
        corners_.clear();
        for (int k = 0; k < op.corner_count; ++k) {
            const obj_raw_corner& raw = c.corners[op.first + static_cast<std::size_t>(k)];
            corner out;
            out.vertex = resolve(raw.vertex, positions_known, "vertex");
            if (raw.has_texture) out.coord = uvs_[resolve(raw.texture, uvs_known, "texture")];
            corners_.push_back(out);
        }
        for (corner& k : corners_) k.index = group_vertex(k.vertex);
        // A fan of quads from corner 0, closed by a triangle when one corner is left.
        const int n = op.corner_count;
        int k = 1;
        while (k + 1 < n) {
            if (k + 2 < n) {
                add_face({0, k, k + 1, k + 2}, 4);
                k += 2;
            } else {
                add_face({0, k, k + 1, 0}, 3);
                k += 1;
            }
        }
    }

    // A corner that repeats an earlier corner's vertex is left out, as the weld
    // would; what keeps fewer than three corners is no face.
    void add_face(std::array<int, 4> picks, int count)
    {
        // Filled where it will stay: a face record is large.
        face& f = current_.faces.emplace_back();
        int distinct = 0;
        for (int i = 0; i < count; ++i) {
            const corner& c = corners_[static_cast<std::size_t>(picks[i])];
            bool repeated = false;
            for (int j = 0; j < distinct; ++j) repeated = repeated || f.vertex_indices[j] == c.index;
            if (repeated) continue;
            f.vertex_indices[distinct] = c.index;
            f.uv_list[distinct] = uv_point(c.coord);
            ++distinct;
        }
        if (distinct < 3) {
            current_.faces.pop_back();
            return;
        }
        f.angle_count = distinct;
    }

    // A group without faces leaves nothing; its "v" lines stay for later groups.
    void finish_group()
    {
        if (!current_.faces.empty()) groups_.push_back(std::move(current_));
        current_ = obj_file_reader::group();
        ++group_number_;
    }

    struct corner {
        std::size_t vertex = 0;
        int index = 0;
        pelarn::uv coord;
    };

    std::vector<vector> positions_;
    std::vector<pelarn::uv> uvs_;
    // Per "v" line: the group that last used it, and its vertex index there.
    std::vector<int> use_stamp_;
    std::vector<int> local_index_;
    int group_number_ = 0;
    struct group_size {
        std::size_t faces = 0;
        std::size_t corners = 0;
    };
    std::vector<group_size> group_sizes_;
    long long line_ = 0;
    std::vector<corner> corners_;
    obj_file_reader::group current_;
    std::vector<obj_file_reader::group> groups_;
};

// Below this many bytes per stretch a thread costs more than it saves.
constexpr std::size_t obj_bytes_per_thread = 1u << 20;

// Stretches of whole lines, one per thread: each ends after a line feed.
std::vector<std::string_view> obj_split(std::string_view text)
{
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min(hardware, std::max<std::size_t>(1, text.size() / obj_bytes_per_thread));
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= wanted && start < text.size(); ++i) {
        std::size_t end = i == wanted ? text.size() : text.size() * i / wanted;
        if (end < start) end = start;
        if (end < text.size()) {
            const std::size_t feed = text.find('\n', end);
            end = feed == std::string_view::npos ? text.size() : feed + 1;
        }
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    return parts;
}

} // namespace obj_reader_detail

std::vector<obj_file_reader::group> obj_file_reader::read(std::string_view text)
{
    using namespace obj_reader_detail;
    const std::vector<std::string_view> parts = obj_split(text);
    std::vector<obj_chunk> chunks(parts.size());
    std::vector<std::exception_ptr> failures(parts.size());
    const auto work = [&](std::size_t i) {
        try {
            obj_read_chunk(parts[i], chunks[i]);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < parts.size(); ++i) threads.emplace_back(work, i);
    } catch (...) {
        for (std::thread& t : threads) t.join();
        throw;
    }
    if (!parts.empty()) work(0);
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    return obj_assembler(chunks).run(chunks);
}

} // namespace pelarn
