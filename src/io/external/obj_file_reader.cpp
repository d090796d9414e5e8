#include "io/external/obj_file_reader.h"

#include <array>
#include <stdexcept>

#include "io/external/text_cursor.h"
#include "util/error.h"

namespace pelarn {

namespace obj_reader_detail {

// The state of one read: the file-wide lists and the group being filled.
class obj_text_reader {
public:
    explicit obj_text_reader(std::string_view text) : in_(text) {}

    std::vector<obj_file_reader::group> run()
    {
        while (!in_.at_end()) {
            ++line_;
            in_.skip_spaces();
            const std::string_view keyword = keyword_here();
            if (keyword == "v") {
                read_position();
            } else if (keyword == "vt") {
                read_uv();
            } else if (keyword == "f") {
                read_face();
            } else if (keyword == "g" || keyword == "o") {
                start_group();
            }
            in_.skip_line();
        }
        finish_group();
        return std::move(groups_);
    }

private:
    // The run of bytes up to a blank or a line end, without leaving the line.
    std::string_view keyword_here()
    {
        const char* start = in_.position();
        while (!in_.at_end() && in_.peek() != ' ' && in_.peek() != '\t' && !text_cursor::is_line_end(in_.peek()))
            in_.advance(1);
        return std::string_view(start, static_cast<std::size_t>(in_.position() - start));
    }

    // Up to `count` numbers on this line; the missing ones are 0.
    void numbers_on_line(float* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            in_.skip_spaces();
            if (!in_.number_here(values[i])) return;
        }
    }

    void read_position()
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        numbers_on_line(p, 3);
        positions_.emplace_back(p[0], p[1], p[2]);
        use_stamp_.push_back(-1);
        local_index_.push_back(0);
    }

    void read_uv()
    {
        float t[2] = {0.0f, 0.0f};
        numbers_on_line(t, 2);
        uvs_.emplace_back(t[0], t[1]);
    }

    // The list index a reference names: OBJ counts from 1, negative references count
    // back from the last line read.
    int resolve(long long reference, std::size_t list_size, const char* what) const
    {
        const auto size = static_cast<long long>(list_size);
        const long long index = reference > 0 ? reference - 1 : size + reference;
        if (reference == 0 || index < 0 || index >= size)
            PELARN_THROW(std::runtime_error, std::string(what) + " reference " + std::to_string(reference) +
                                                 " out of range in line " + std::to_string(line_));
        return static_cast<int>(index);
    }

    // The vertex of the current group for a "v" line, added on first use.
    int group_vertex(int file_index)
    {
        if (use_stamp_[file_index] != group_number_) {
            use_stamp_[file_index] = group_number_;
            local_index_[file_index] = static_cast<int>(current_.vertices.size());
            current_.vertices.emplace_back(positions_[file_index]);
        }
        return local_index_[file_index];
    }

    // Corners v, v/t, v/t/n or v//n until one cannot be read.
    void read_face()
    {
        corners_.clear();
        for (;;) {
            in_.skip_spaces();
            long long v = 0;
            if (!in_.integer_here(v)) break;
            corner c;
            c.vertex = resolve(v, positions_.size(), "vertex");
            if (in_.consume("/")) {
                long long t = 0;
                if (in_.integer_here(t)) {
                    c.coord = uvs_[resolve(t, uvs_.size(), "texture")];
                }
                if (in_.consume("/")) {
                    long long n = 0;
                    in_.integer_here(n);  // normals are not read
                }
            }
            corners_.push_back(c);
        }
        const int n = static_cast<int>(corners_.size());
        if (n < 3) PELARN_THROW(std::runtime_error, "invalid angle count");
        for (corner& c : corners_) c.vertex = group_vertex(c.vertex);
        // A fan of quads from corner 0, closed by a triangle when one corner is left.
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
        face f;
        int distinct = 0;
        for (int i = 0; i < count; ++i) {
            const corner& c = corners_[picks[i]];
            bool repeated = false;
            for (int k = 0; k < distinct; ++k) repeated = repeated || f.vertex_indices[k] == c.vertex;
            if (repeated) continue;
            f.vertex_indices[distinct] = c.vertex;
            f.uv_list[distinct] = uv_point(c.coord);
            ++distinct;
        }
        if (distinct < 3) return;
        f.angle_count = distinct;
        current_.faces.push_back(f);
    }

    void start_group()
    {
        finish_group();
        in_.skip_spaces();
        const std::string_view name = in_.rest_of_line();
        current_.named = !name.empty();
        current_.name.assign(name.begin(), name.end());
    }

    // A group without faces leaves nothing; its "v" lines stay for later groups.
    void finish_group()
    {
        if (!current_.faces.empty()) groups_.push_back(std::move(current_));
        current_ = obj_file_reader::group();
        ++group_number_;
    }

    struct corner {
        int vertex = 0;
        pelarn::uv coord;
    };

    text_cursor in_;
    long long line_ = 0;
    std::vector<vector> positions_;
    std::vector<pelarn::uv> uvs_;
    // Per "v" line: the group that last used it, and its vertex index there.
    std::vector<int> use_stamp_;
    std::vector<int> local_index_;
    int group_number_ = 0;
    std::vector<corner> corners_;
    obj_file_reader::group current_;
    std::vector<obj_file_reader::group> groups_;
};

} // namespace obj_reader_detail

std::vector<obj_file_reader::group> obj_file_reader::read(std::string_view text)
{
    return obj_reader_detail::obj_text_reader(text).run();
}

} // namespace pelarn
