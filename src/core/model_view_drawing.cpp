/*
 * Supplies the parts of drawing that need no particular backend: cached configuration colours, the
 * begin/end pairing, and retained drawing replayed vertex by vertex. The retained calls ignore
 * their key and run `fill` again on each call, then send the records through begin, vertex and
 * end.
 */
#include "core/model_view_drawing.h"

#include <atomic>
#include <stdexcept>

#include "core/pelarn_config.h"
#include "util/error.h"

namespace pelarn {

color_t<float> model_view_drawing::configured_color(config_color which)
{
    const int i = static_cast<int>(which);
    // One bit per colour marks what has been read, so a later call returns the stored value
    // without asking the configuration; colour 3 uses bit value 8.
    if (!(configured_read_ & (1u << i))) {
        const config_color_entry& entry = config_color_of(which);
        configured_colors_[static_cast<std::size_t>(i)] =
            pelarn_config::instance().get_color(entry.key, entry.default_value);
        configured_read_ |= 1u << i;
    }
    return configured_colors_[static_cast<std::size_t>(i)];
}

void model_view_drawing::begin(int kind)
{
    if (in_primitive()) PELARN_THROW(std::logic_error, "alread begun");
    begin_primitive(kind);
    // Set after the hook, so a begin_primitive that throws leaves no primitive recorded as open.
    primitive_ = kind;
}

void model_view_drawing::end()
{
    if (!in_primitive()) PELARN_THROW(std::logic_error, "not begun");
    end_primitive();
    primitive_ = no_primitive;
}

void model_view_drawing::draw_retained(std::uint64_t, const std::function<void(std::vector<retained_vertex>&)>& fill,
                                       int kind, const std::vector<int>& firsts, const std::vector<int>& counts)
{
    std::vector<retained_vertex> records;
    fill(records);
    begin(kind);
    // All ranges go into one primitive: firsts {0, 6} with counts {3, 3} send records 0 to 2 and 6
    // to 8. Surplus entries in the longer list are ignored.
    for (std::size_t r = 0; r < firsts.size() && r < counts.size(); ++r)
        for (int i = firsts[r]; i < firsts[r] + counts[r]; ++i) {
            const retained_vertex& v = records.at(static_cast<std::size_t>(i));
            normal(vector(v.normal[0], v.normal[1], v.normal[2]));
            tex_coord(uv(v.tex_coord[0], v.tex_coord[1]));
            vertex(vector(v.position[0], v.position[1], v.position[2]));
        }
    end();
}

void model_view_drawing::draw_retained_indexed(std::uint64_t,
                                               const std::function<void(std::vector<retained_vertex>&)>& fill,
                                               int kind, const std::vector<unsigned int>& indices)
{
    std::vector<retained_vertex> records;
    fill(records);
    begin(kind);
    for (const unsigned int i : indices) {
        const retained_vertex& v = records.at(i);
        // Only positions are sent here, without normals or texture coordinates.
        vertex(vector(v.position[0], v.position[1], v.position[2]));
    }
    end();
}

std::uint64_t model_view_drawing::new_retained_key()
{
    static std::atomic<std::uint64_t> last{0};
    // The atomic increment gives concurrent callers different keys, starting at 1.
    return ++last;
}

} // namespace pelarn
