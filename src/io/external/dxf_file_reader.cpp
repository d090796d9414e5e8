#include "io/external/dxf_file_reader.h"

#include <algorithm>
#include <stdexcept>

#include "io/external/exchange_file.h"
#include "io/external/text_cursor.h"
#include "util/error.h"

namespace pelarn {

namespace dxf_reader_detail {

bool dxf_is_line_end(char c) { return c == '\r' || c == '\n'; }

// The value as a coordinate, by the number rule: the number alone, no blank before
// or after it and nothing else in the line. A number that is not finite as a float
// reads as 0, noted in `read_as_zero`; any other value that is not a number alone
// (one cut short by other text among them) fails the read naming its line.
float dxf_coordinate(line_locator& lines, std::string_view text, std::string_view value,
                     numbers_read_as_zero& read_as_zero)
{
    text_cursor in(value);
    float parsed = 0.0f;
    const text_cursor::field field = in.number_field_here(parsed);
    const auto offset = static_cast<std::size_t>(value.data() - text.data());
    if ((field != text_cursor::field::number && field != text_cursor::field::not_finite) || !in.at_end())
        PELARN_THROW(std::runtime_error, "invalid number \"" + exchange_file::line_excerpt(value) + "\" in line " +
                                             std::to_string(lines.line_number_at(offset)));
    if (field == text_cursor::field::not_finite) read_as_zero.note_at(lines, offset, field);
    return parsed;
}

// The coordinates one 3DFACE gathers, in file order per axis.
struct dxf_face_values {
    std::vector<float> x, y, z;

    void clear()
    {
        x.clear();
        y.clear();
        z.clear();
    }

    void add_to(dxf_file_reader::faces& out) const
    {
        const std::size_t n = std::min({x.size(), y.size(), z.size(), std::size_t{4}});
        if (n < 3) return;
        face f;
        f.angle_count = static_cast<int>(n);
        for (std::size_t i = 0; i < n; ++i) {
            f.vertex_indices[i] = static_cast<int>(out.vertices.size());
            out.vertices.emplace_back(vector(x[i], y[i], z[i]));
        }
        out.faces.push_back(f);
    }
};

} // namespace dxf_reader_detail

bool dxf_file_reader::read_dxf_pair(std::string_view text, std::size_t& offset, int& code, std::string_view& value)
{
    std::size_t p = offset;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || dxf_reader_detail::dxf_is_line_end(text[p])))
        ++p;
    // The group code by the integer rule of every exchange reader.
    text_cursor code_text(text.substr(p));
    int parsed = 0;
    if (!code_text.integer_here(parsed)) return false;
    p += code_text.offset();
    if (p >= text.size() || !dxf_reader_detail::dxf_is_line_end(text[p])) return false;
    while (p < text.size() && dxf_reader_detail::dxf_is_line_end(text[p])) ++p;
    const std::size_t start = p;
    while (p < text.size() && !dxf_reader_detail::dxf_is_line_end(text[p])) ++p;
    if (p == start) return false;
    code = parsed;
    value = text.substr(start, p - start);
    offset = p;
    return true;
}

dxf_file_reader::faces dxf_file_reader::read(std::string_view text, numbers_read_as_zero* read_as_zero)
{
    faces out;
    numbers_read_as_zero unwanted;
    numbers_read_as_zero& zeroed = read_as_zero ? *read_as_zero : unwanted;
    line_locator lines(text);
    dxf_reader_detail::dxf_face_values values;
    std::size_t offset = 0;
    int code = 0;
    std::string_view value;
    bool pending = false;
    bool in_section = false;
    for (;;) {
        if (!in_section) {
            if (!read_dxf_pair(text, offset, code, value)) break;
            if (code == 0 && value == "EOF") break;
            if (code == 0 && value == "SECTION") {
                in_section = true;
                pending = false;
            }
            continue;
        }
        if (!pending && !read_dxf_pair(text, offset, code, value)) break;
        pending = false;
        if (code != 0) continue;
        if (value == "3DFACE") {
            values.clear();
            bool more = false;
            while ((more = read_dxf_pair(text, offset, code, value)) && code != 0) {
                if (code >= 10 && code <= 18) values.x.push_back(dxf_reader_detail::dxf_coordinate(lines, text, value, zeroed));
                else if (code >= 20 && code <= 28) values.y.push_back(dxf_reader_detail::dxf_coordinate(lines, text, value, zeroed));
                else if (code >= 30 && code <= 37) values.z.push_back(dxf_reader_detail::dxf_coordinate(lines, text, value, zeroed));
            }
            values.add_to(out);
            if (!more) break;
            pending = true;
            continue;
        }
        // Another entity: passed over up to the next pair of code 0.
        bool more = false;
        while ((more = read_dxf_pair(text, offset, code, value)) && code != 0) {
        }
        if (!more) break;
        if (value == "ENDSEC") in_section = false;
        else pending = true;
    }
    return out;
}

} // namespace pelarn
