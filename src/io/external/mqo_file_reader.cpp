#include "io/external/mqo_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>

#include "io/external/text_cursor.h"
#include "materials/normal_material.h"
#include "materials/texture_image.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "util/error.h"
#include "util/error_context.h"

namespace pelarn {

namespace mqo_reader_detail {

std::unique_ptr<texture_image> mqo_load_image(const std::string& path)
{
    auto image = std::make_unique<texture_image>();
    image->load(path);
    return image;
}

// The subdivision level of a segment count: 1 → 0, 2 and 3 → 1, 4 to 7 → 2, 8 on → 3.
int mqo_subdiv_level(long long segments)
{
    if (segments < 2) return 0;
    if (segments < 4) return 1;
    if (segments < 8) return 2;
    return 3;
}

// A texture name as written, made absolute against the MQO file's folder; empty when
// it names no file.
std::string mqo_absolute_texture_path(const std::string& name, const std::string& file_path)
{
    namespace fs = std::filesystem;
    if (name.empty()) return std::string();
    fs::path p(name);
    if (!p.is_absolute()) {
        if (name[0] == '~') {
            const char* home = std::getenv("HOME");
            if (!home) return std::string();
            p = fs::path(home) / fs::path(name.substr(name.size() > 1 && name[1] == '/' ? 2 : 1));
        } else {
            p = fs::path(file_path).parent_path() / p;
        }
    }
    p = p.lexically_normal();
    if (!p.has_filename()) return std::string();
    return p.string();
}

// Optional "(" ... ")" groups of a face entry: after blanks, the opening text; false,
// with nothing but the blanks read, when the entry does not go on with it.
bool mqo_group_opens(text_cursor& in, std::string_view opening)
{
    in.skip_blanks();
    return in.consume(opening);
}

// The optional groups of a face entry, in the order they come.
constexpr std::string_view mqo_face_groups[] = {"M(", "UV(", "COL("};

// Up to `count` integers; how many were read.
template <class T>
int mqo_read_values(text_cursor& in, T* values, int count)
{
    int n = 0;
    for (; n < count; ++n) {
        if (!in.integer(values[n])) break;
    }
    return n;
}

// The bytes a number field of the file ends at beside blanks and line ends: the
// closing of a group ("UV(0 1)") and of a chunk.
constexpr std::string_view mqo_field_ends = ")}";

// Little-endian IEEE single precision, whatever the machine's byte order.
float mqo_float_le(const unsigned char* b)
{
    const std::uint32_t bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                               std::uint32_t(b[3]) << 24;
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace mqo_reader_detail

mqo_file_reader::mqo_file_reader(std::string file_path)
    : file_path_(std::move(file_path)), load_image_(&mqo_reader_detail::mqo_load_image)
{
}

mqo_file_reader::~mqo_file_reader() = default;

mqo_file_reader::contents mqo_file_reader::read(std::string_view text)
{
    read_ = contents();
    loaded_sources_.clear();
    parents_.clear();
    text_ = text;
    lines_ = line_locator(text);
    text_cursor in(text);
    read_header(in);
    long long depth = 0;
    polygon_mesh* previous = nullptr;
    for (;;) {
        const std::string_view token = in.word();
        if (token.empty() || token == "Eof") break;
        if (token == "IncludeXml") {
            in.skip_blanks();
            std::string ignored;
            in.quoted(ignored);
        } else if (token == "Scene" || token == "BackImage") {
            // Up to the first closing brace: nested blocks are not counted.
            if (in.consume_after_blanks("{")) {
                while (!in.at_end() && in.peek() != '}') in.advance(1);
                in.advance(1);
            }
        } else if (token == "Material") {
            long long count = 0;
            if (!read_count(in, count)) PELARN_THROW(std::runtime_error, "failed to read material count" + in_line(in));
            in.consume_after_blanks("{");
            for (long long i = 0; i < count; ++i) {
                text_cursor ahead = in;
                ahead.skip_blanks();
                std::string name;
                ahead.quoted(name);
                try {
                    read_material(in);
                } catch (const std::exception& e) {
                    PELARN_THROW(std::runtime_error,
                                 failure_in(e, name.empty() ? std::string() : "material \"" + text_excerpt(name) + "\"",
                                            file_path_));
                }
            }
            in.consume_after_blanks("}");
        } else if (token == "Object") {
            // A failure inside an object names it: the name is read once more here,
            // from a copy of the cursor, since the object may fail before it is made.
            text_cursor ahead = in;
            ahead.skip_blanks();
            std::string name;
            ahead.quoted(name);
            try {
                previous = read_object(in, previous, depth);
            } catch (const std::exception& e) {
                PELARN_THROW(std::runtime_error,
                             failure_in(e, name.empty() ? std::string() : "object \"" + text_excerpt(name) + "\"",
                                        file_path_));
            }
        }
    }
    loaded_sources_.clear();
    parents_.clear();
    text_ = std::string_view();
    lines_ = line_locator();
    return std::move(read_);
}

bool mqo_file_reader::read_number(text_cursor& in, float& value)
{
    in.skip_blanks();
    const auto offset = static_cast<std::size_t>(in.position() - text_.data());
    const text_cursor::field field = in.number_field_here(value, mqo_reader_detail::mqo_field_ends);
    if (field == text_cursor::field::none) return false;
    if (field != text_cursor::field::number) read_.read_as_zero.note_at(lines_, offset, field);
    return true;
}

int mqo_file_reader::read_numbers(text_cursor& in, float* values, int count, bool on_line)
{
    int n = 0;
    for (; n < count; ++n) {
        if (on_line) {
            in.skip_spaces();
            if (text_cursor::is_line_end(in.peek())) break;
        }
        if (!read_number(in, values[n])) break;
    }
    return n;
}

namespace mqo_reader_detail {

// Whether the slot's numbers end where the cursor stands: at the end of the text, a
// byte of `ends`, or, inside a face's group, the end of the line or the next group.
bool mqo_slot_ends_here(const text_cursor& in, bool group, std::string_view ends)
{
    if (in.at_end() || ends.find(in.peek()) != std::string_view::npos) return true;
    if (!group) return false;
    if (text_cursor::is_line_end(in.peek())) return true;
    for (const std::string_view opening : mqo_face_groups) {
        text_cursor ahead = in;
        if (ahead.consume(opening)) return true;
    }
    return false;
}

std::string mqo_numbers_held(int n)
{
    if (n == 0) return "no number";
    return std::to_string(n) + (n == 1 ? " number" : " numbers");
}

} // namespace mqo_reader_detail

bool mqo_file_reader::read_slot_numbers(text_cursor& in, float* values, int count, int needed, short_slot short_one,
                                        slot_name slot, std::string_view ends)
{
    constexpr int most = 8;
    float read[most];
    count = std::min(count, most);
    const char* const start = in.position();
    const int n = read_numbers(in, read, count, slot.group);
    if (n < count && !mqo_reader_detail::mqo_slot_ends_here(in, slot.group, ends)) {
        warn_no_number(in, slot, in.field_text(ends), false);
        return false;
    }
    if (n < needed) {
        warn_too_few(start, slot, n, needed, short_one);
        if (short_one == short_slot::keeps) return false;
    }
    std::copy(read, read + n, values);
    return true;
}

bool mqo_file_reader::read_slot_integer(text_cursor& in, long long& value, slot_name slot, std::string_view ends)
{
    // A group's slot stays on its line: its ")" may be missing.
    if (slot.group) {
        in.skip_spaces();
        if (mqo_reader_detail::mqo_slot_ends_here(in, true, ends)) return false;
    } else {
        in.skip_blanks();
    }
    const text_cursor at = in;
    const text_cursor::field kind = in.integer_field_here(value, ends);
    if (kind == text_cursor::field::number) return true;
    // The field is found only for the warning: a good slot costs no second walk.
    const std::string_view field = at.field_text(ends);
    if (kind != text_cursor::field::none || !field.empty()) warn_no_number(at, slot, field, true);
    return false;
}

bool mqo_file_reader::read_count(text_cursor& in, long long& value)
{
    in.skip_blanks();
    const text_cursor at = in;
    if (in.integer_field_here(value, "{}") == text_cursor::field::number) return true;
    in = at;
    return false;
}

template <class Text>
void mqo_file_reader::warn_at(const char* at, Text text)
{
    ++slot_warnings_;
    const auto offset = static_cast<std::size_t>(at - text_.data());
    const line_locator::place line = lines_.at(offset);
    if (!read_.slots.shows(line.line)) {
        read_.slots.count(line.line);
        return;
    }
    read_.slots.add(line.line, "line " + std::to_string(line.line) + " \"" +
                                   exchange_file::line_excerpt_at(lines_.line_text(line), offset - line.start) +
                                   "\": " + text());
}

void mqo_file_reader::close_group(text_cursor& in, slot_name slot, int takes, bool said)
{
    constexpr std::string_view ends = "}";
    int nesting = 0;
    for (;;) {
        in.skip_spaces();
        // A field after the numbers the group takes is passed over, and said unless
        // the slot has been warned of already (its own field that is no number).
        if (!said && nesting == 0 && in.peek() != ')' && !mqo_reader_detail::mqo_slot_ends_here(in, true, ends) &&
            !text_cursor::is_line_end(in.peek()) && !in.at_end()) {
            said = true;
            warn_at(in.position(), [&] {
                return "\"" + std::string(slot.name) + "\" of " + slot.owner + " holds \"" +
                       exchange_file::line_excerpt(in.field_text(mqo_reader_detail::mqo_field_ends)) +
                       "\" beyond the " + mqo_reader_detail::mqo_numbers_held(takes) + " it takes: passed over";
            });
        }
        if ((nesting == 0 && mqo_reader_detail::mqo_slot_ends_here(in, true, ends)) ||
            text_cursor::is_line_end(in.peek()) || in.peek() == '}' || in.at_end()) {
            warn_at(in.position(), [&] {
                std::string where = "at the end of the line";
                if (!in.at_end() && !text_cursor::is_line_end(in.peek()))
                    where = "before \"" + exchange_file::line_excerpt(in.field_text("(")) + "(\"";
                if (in.peek() == '}') where = "before \"}\"";
                return "\"" + std::string(slot.name) + "\" of " + slot.owner + " has no \")\": closed " + where;
            });
            return;
        }
        const char c = in.peek();
        in.advance(1);
        if (c == '(') {
            ++nesting;
        } else if (c == ')') {
            if (nesting == 0) return;
            --nesting;
        }
    }
}

void mqo_file_reader::warn_no_number(const text_cursor& in, slot_name slot, std::string_view field, bool whole)
{
    warn_at(in.position(), [&] {
        return "\"" + std::string(slot.name) + "\" of " + slot.owner + " holds \"" + exchange_file::line_excerpt(field) +
               "\", which is no " + (whole ? "whole number" : "number") + ": left as it was";
    });
}

void mqo_file_reader::warn_too_few(const char* at, slot_name slot, int held, int needed, short_slot short_one)
{
    warn_at(at, [&] {
        return "\"" + std::string(slot.name) + "\" of " + slot.owner + " holds " +
               mqo_reader_detail::mqo_numbers_held(held) + " where " + std::to_string(needed) + " are needed: " +
               (short_one == short_slot::keeps ? "left as it was" : "the rest taken as 0");
    });
}

std::string mqo_file_reader::in_line(const text_cursor& in)
{
    return in_line(static_cast<std::size_t>(in.position() - text_.data()));
}

std::string mqo_file_reader::in_line(std::size_t offset)
{
    return " in line " + std::to_string(lines_.line_number_at(offset));
}

void mqo_file_reader::read_header(text_cursor& in)
{
    static const char* const words[] = {"Metasequoia", "Document", "Format", "Text", "Ver"};
    for (const char* w : words) {
        in.skip_blanks();
        const text_cursor at = in;
        if (in.word() != w) PELARN_THROW(std::runtime_error, "invalid mqo header" + in_line(at));
    }
    // The version by the number rule: "1.0x" is no 1.0.
    in.skip_blanks();
    float version = 0.0f;
    if (in.number_field_here(version) != text_cursor::field::number || version != 1.0f)
        PELARN_THROW(std::runtime_error, "invalid mqo header" + in_line(in));
}

void mqo_file_reader::read_material(text_cursor& in)
{
    material_entry entry;
    entry.material = std::make_unique<normal_material>();
    normal_material& m = *entry.material;
    m.set_suspend_thumbnail(true);

    std::string name;
    in.skip_blanks();
    if (!in.quoted(name) || name.empty()) PELARN_THROW(std::runtime_error, "failed to read material name" + in_line(in));
    m.set_name(name);

    // What a warning calls the material.
    const std::string owner = "material \"" + text_excerpt(name) + "\"";
    // The attributes fill the rest of the line, ended by CR LF or by LF alone.
    const std::string_view attributes = in.rest_of_line();
    in.skip_line_end();
    std::size_t p = 0;
    for (;;) {
        while (p < attributes.size() && (attributes[p] == ' ' || attributes[p] == '\t')) ++p;
        const std::size_t open = attributes.find('(', p);
        if (open == std::string_view::npos || open == p) break;
        const std::string_view key = attributes.substr(p, open - p);
        const std::size_t close = attributes.find(')', open + 1);
        if (close == std::string_view::npos || close == open + 1) break;
        const std::string_view value = attributes.substr(open + 1, close - open - 1);
        p = close + 1;

        if (key == "tex" || key == "aplane" || key == "bump") {
            // The file name lies between the first two quotes, and may hold a ")".
            const std::size_t q1 = attributes.find('"', open + 1);
            const std::size_t q2 = q1 == std::string_view::npos ? q1 : attributes.find('"', q1 + 1);
            if (q2 == std::string_view::npos) break;
            const std::size_t after = attributes.find(')', q2 + 1);
            p = after == std::string_view::npos ? attributes.size() : after + 1;
            const std::string file_name(attributes.substr(q1 + 1, q2 - q1 - 1));
            const pelarn::texture_type type = key == "tex"      ? pelarn::texture_type::Diffuse
                                              : key == "aplane" ? pelarn::texture_type::Transmission
                                                                : pelarn::texture_type::Bump;
            add_texture_layer(entry, type, file_name);
            continue;
        }
        text_cursor values(value);
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The alpha of "col" is not read: three numbers are all it needs.
        const auto slot = [&](int count, int needed) {
            return read_slot_numbers(values, v, count, needed, short_slot::keeps, {key, owner}, {});
        };
        if (key == "col") {
            if (slot(4, 3)) m.set_diffuse_color(color_t<float>(v[0], v[1], v[2]));
        } else if (key == "dif") {
            if (slot(1, 1)) m.set_diffuse(v[0]);
        } else if (key == "emi") {
            if (slot(1, 1)) m.set_radiance(v[0]);
        } else if (key == "spc") {
            if (slot(1, 1)) m.set_specular(v[0]);
        } else if (key == "power") {
            if (slot(1, 1)) m.set_specular_sharpness(v[0]);
        }
    }
    read_.materials.push_back(std::move(entry));
}

void mqo_file_reader::add_texture_layer(material_entry& entry, pelarn::texture_type type, const std::string& file_name)
{
    const std::string full = mqo_reader_detail::mqo_absolute_texture_path(file_name, file_path_);
    if (full.empty()) return;
    auto known = loaded_sources_.find(full);
    if (known == loaded_sources_.end()) {
        std::unique_ptr<texture_image> image;
        // A name the document cannot hold (U+FFFE in the file's name) drops the
        // layer as a picture that cannot be read does.
        try {
            image = load_image_ ? load_image_(full) : nullptr;
            if (image) image->set_name(std::filesystem::path(full).filename().string());
        } catch (const std::exception&) {
            image.reset();
        }
        if (!image) return;
        read_.images.push_back(std::move(image));
        known = loaded_sources_.emplace(full, read_.images.size() - 1).first;
    }
    entry.layers.push_back({type, known->second});
}

model* mqo_file_reader::parent_of(const polygon_mesh* mesh) const
{
    const auto it = parents_.find(mesh);
    return it == parents_.end() ? nullptr : it->second;
}

polygon_mesh* mqo_file_reader::read_object(text_cursor& in, polygon_mesh* previous, long long& depth)
{
    auto mesh = std::make_unique<polygon_mesh>();
    std::string name;
    in.skip_blanks();
    // An empty or missing name keeps the default name of a new mesh.
    if (in.quoted(name) && !name.empty()) mesh->set_name(name);
    in.consume_after_blanks("{");

    std::vector<vertex> vertices;
    object_faces read;
    vertex_list_cut cut;
    bool has_depth = false;
    long long object_depth = 0;
    // Where the depth item stands, for a refusal of its value.
    std::size_t depth_offset = 0;
    // What a warning calls the object: its name, or the name it is given for none.
    const std::string label = "object \"" + text_excerpt(name.empty() ? mesh->name() : name) + "\"";
    // An item's value ends at a blank, a line end or the brace that closes the object.
    constexpr std::string_view item_ends = "}";
    for (;;) {
        const std::string_view item = in.word();
        if (item.empty() || item == "}") break;
        const auto integer = [&](long long& value) { return read_slot_integer(in, value, {item, label}, item_ends); };
        const auto numbers = [&](float* values, int count) {
            return read_slot_numbers(in, values, count, count, short_slot::keeps, {item, label}, item_ends);
        };
        const std::size_t item_offset = static_cast<std::size_t>(item.data() - text_.data());
        long long i = 0;
        float f[3];
        if (item == "depth") {
            if (integer(object_depth)) {
                has_depth = true;
                depth_offset = item_offset;
            }
        } else if (item == "folding") {
            if (integer(i)) mesh->set_expand(i == 0);
        } else if (item == "scale" || item == "rotation" || item == "translation" || item == "color") {
            numbers(f, 3);
        } else if (item == "segment") {
            if (integer(i)) mesh->set_subdiv_level(mqo_reader_detail::mqo_subdiv_level(i));
        } else if (item == "visible") {
            if (integer(i)) mesh->set_visible(i != 0);
        } else if (item == "facet") {
            if (numbers(f, 1)) mesh->set_crease_angle(f[0]);
        } else if (item == "mirror") {
            if (integer(i) && i != 0) mesh->set_mirror_dir(mesh_mirror_dir::x);
        } else if (item == "mirror_axis") {
            if (integer(i)) {
                if (i < 0 || i > 4) PELARN_THROW(std::invalid_argument, "invalid mesh_mirror_dir" + in_line(item_offset));
                mesh->set_mirror_dir(i == 4 ? mesh_mirror_dir::z : static_cast<mesh_mirror_dir>(i));
            }
        } else if (item == "mirror_dis") {
            numbers(f, 1);
        } else if (item == "patch" || item == "locking" || item == "shading" || item == "color_type" ||
                   item == "lathe" || item == "lathe_axis" || item == "lathe_seg") {
            integer(i);
        } else if (item == "vertex") {
            read_vertex_chunk(in, vertices, cut, label);
        } else if (item == "BVertex") {
            read_bvertex_chunk(in, vertices, label);
            cut = vertex_list_cut();
        } else if (item == "face") {
            read_face_chunk(in, read, label);
        } else if (item == "vertexattr" || item == "Blob") {
            skip_chunk(in);
        }
    }

    // Indices are checked once the object is complete: a later vertex chunk replaces
    // the vertices an earlier one gave. A list cut short explains the faces past it.
    if (cut.cut) report_cut(cut, name.empty() ? mesh->name() : name, vertices.size(), read);
    const auto bad_index = [&](int v) { return v < 0 || v >= static_cast<int>(vertices.size()); };
    for (std::size_t k = 0; k < read.faces.size(); ++k) {
        const face& fc = read.faces[k];
        for (int c = 0; c < fc.angle_count; ++c)
            if (bad_index(fc.vertex_indices[c]))
                PELARN_THROW(std::runtime_error, "invalid vertex index of a face" + in_line(read.face_offsets[k]));
    }
    for (std::size_t k = 0; k < read.loose_edges.size(); ++k) {
        const edge& e = read.loose_edges[k];
        if (bad_index(e.vertex_indices[0]) || bad_index(e.vertex_indices[1]))
            PELARN_THROW(std::runtime_error, "invalid vertex index of a face" + in_line(read.edge_offsets[k]));
    }
    {
        polygon_mesh_elements edit(mesh.get());
        edit.vertices() = std::move(vertices);
        edit.faces() = std::move(read.faces);
        mesh->build_edges(read.loose_edges);
        exchange_file::close_new_mesh_edit(edit);
    }

    // The parent by depth: the same depth is a sibling of the previous object, one
    // more its child, less goes up that many levels from it.
    model* parent = previous ? parent_of(previous) : nullptr;
    if (has_depth) {
        if (object_depth == depth + 1) {
            parent = previous;
        } else if (object_depth > depth + 1) {
            PELARN_THROW(std::runtime_error, "invalid object depth" + in_line(depth_offset));
        } else if (object_depth < depth && previous) {
            // Parents are the root (null) or meshes of this file.
            model* walk = parent_of(previous);
            for (long long up = depth - object_depth; up > 0; --up) {
                if (!walk) {
                    walk = parent_of(previous);
                    break;
                }
                walk = parent_of(static_cast<const polygon_mesh*>(walk));
            }
            parent = walk;
        }
        depth = object_depth;
    }
    polygon_mesh* result = mesh.get();
    parents_[result] = parent;
    read_.objects.push_back({std::move(mesh), parent});
    return result;
}

void mqo_file_reader::read_vertex_chunk(text_cursor& in, std::vector<vertex>& vertices, vertex_list_cut& cut,
                                        const std::string& object_label)
{
    // The count is not used, but read by the rule all the same: "1.5" or "0x3" is
    // said, and passed over whole, not read from its digits with the rest taken for
    // a coordinate.
    long long count = 0;
    if (!read_slot_integer(in, count, {"vertex", object_label}, "{}")) in.advance(in.field_text("{}").size());
    in.consume_after_blanks("{");
    vertices.clear();
    cut = vertex_list_cut();
    for (;;) {
        if (in.consume_after_blanks("}") || in.at_end()) return;
        float p[3];
        for (float& value : p) {
            if (read_number(in, value)) continue;
            // The list ends here. The rest of the chunk is passed over, so that the
            // object's other items (its faces) are read on.
            cut.cut = true;
            const auto offset = static_cast<std::size_t>(in.position() - text_.data());
            const line_locator::place line = lines_.at(offset);
            cut.line = line.line;
            if (read_.cut_lists.shows(line.line)) {
                cut.line_excerpt = exchange_file::line_excerpt_at(lines_.line_text(line), offset - line.start);
                text_cursor ahead = in;
                cut.token = exchange_file::line_excerpt(ahead.word());
            }
            while (!in.at_end() && in.peek() != '}') in.advance(1);
            in.advance(1);
            return;
        }
        vertices.emplace_back(vector(p[0], p[1], p[2]));
    }
}

namespace mqo_reader_detail {

// Leaves out the items `past` names, and their offsets beside them; how many.
template <class Item, class Past>
std::size_t mqo_leave_out(std::vector<Item>& items, std::vector<std::size_t>& offsets, Past past)
{
    std::size_t kept = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (past(items[k])) continue;
        items[kept] = items[k];
        offsets[kept] = offsets[k];
        ++kept;
    }
    const std::size_t left_out = items.size() - kept;
    items.resize(kept);
    offsets.resize(kept);
    return left_out;
}

} // namespace mqo_reader_detail

void mqo_file_reader::report_cut(const vertex_list_cut& cut, const std::string& object_name,
                                 std::size_t vertex_count, object_faces& read)
{
    const auto past = [vertex_count](int v) { return v >= 0 && static_cast<std::size_t>(v) >= vertex_count; };
    const std::size_t faces_left_out =
        mqo_reader_detail::mqo_leave_out(read.faces, read.face_offsets, [&past](const face& f) {
            for (int k = 0; k < f.angle_count; ++k)
                if (past(f.vertex_indices[k])) return true;
            return false;
        });
    const std::size_t edges_left_out =
        mqo_reader_detail::mqo_leave_out(read.loose_edges, read.edge_offsets, [&past](const edge& e) {
            return past(e.vertex_indices[0]) || past(e.vertex_indices[1]);
        });
    if (!read_.cut_lists.shows(cut.line)) {
        read_.cut_lists.count(cut.line);
        return;
    }
    const auto plural = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = "line " + std::to_string(cut.line) + " \"" + cut.line_excerpt +
                       "\": the vertex list of object \"" + text_excerpt(object_name) + "\" ends at " +
                       (cut.token.empty() ? std::string("the end of the file")
                                          : "\"" + cut.token + "\", which is no number") +
                       ": " + plural(vertex_count, "vertex", "vertices") + " read";
    if (faces_left_out > 0 || edges_left_out > 0) {
        text += "; left out for naming vertices past them: ";
        if (faces_left_out > 0) text += plural(faces_left_out, "face", "faces");
        if (faces_left_out > 0 && edges_left_out > 0) text += " and ";
        if (edges_left_out > 0) text += plural(edges_left_out, "line", "lines");
    }
    read_.cut_lists.add(cut.line, text);
}

void mqo_file_reader::read_bvertex_chunk(text_cursor& in, std::vector<vertex>& vertices,
                                         const std::string& object_label)
{
    long long ignored = 0;
    if (!read_slot_integer(in, ignored, {"BVertex", object_label}, "{}")) in.advance(in.field_text("{}").size());
    in.consume_after_blanks("{");
    for (;;) {
        in.skip_blanks();
        const text_cursor at = in;
        const std::string_view token = in.word();
        if (token.empty() || token == "}") return;
        if (token == "weit" || token == "color") {
            skip_chunk(in);
            continue;
        }
        if (token != "Vector") PELARN_THROW(std::runtime_error, "unknown chunk inside BVertex" + in_line(at));
        long long n = -1;
        long long bytes = -1;
        const bool read = in.integer(n) && in.consume_after_blanks("[") && in.integer(bytes) && in.consume("]");
        // The count must be what the bytes hold, and the bytes must be in the file.
        constexpr long long record = 12;
        if (!read || n < 0 || bytes < 0 || n > std::numeric_limits<int>::max() || bytes != record * n)
            PELARN_THROW(std::runtime_error, "invalid byte size of BVertex chunk" + in_line(at));
        in.advance(2);  // the line end after "]", whatever it is
        if (bytes == 0) continue;
        if (static_cast<unsigned long long>(bytes) > in.remaining())
            PELARN_THROW(std::runtime_error, "invalid byte size of BVertex chunk" + in_line(at));
        const auto* data = reinterpret_cast<const unsigned char*>(in.position());
        vertices.resize(static_cast<std::size_t>(n));
        for (long long i = 0; i < n; ++i) {
            const unsigned char* r = data + record * i;
            const vector p(mqo_reader_detail::mqo_float_le(r), mqo_reader_detail::mqo_float_le(r + 4),
                           mqo_reader_detail::mqo_float_le(r + 8));
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                PELARN_THROW(std::runtime_error, "invalid vertex position in BVertex chunk" + in_line(at));
            vertices[static_cast<std::size_t>(i)].pos = p;
            vertices[static_cast<std::size_t>(i)].orgpos = p;
        }
        in.advance(static_cast<std::size_t>(bytes));
    }
}

void mqo_file_reader::read_face_chunk(text_cursor& in, object_faces& read, const std::string& object_label)
{
    long long count = 0;
    if (!read_count(in, count)) PELARN_THROW(std::runtime_error, "error in reading face count" + in_line(in));
    in.consume_after_blanks("{");
    const std::string a_face = "a face of " + object_label;
    constexpr std::string_view ends = mqo_reader_detail::mqo_field_ends;
    const slot_name material_slot{"M", a_face, true};
    const slot_name uv_slot{"UV", a_face, true};
    const slot_name color_slot{"COL", a_face, true};
    for (long long i = 0;; ++i) {
        in.skip_blanks();
        const auto entry = static_cast<std::size_t>(in.position() - text_.data());
        // The chunk's "}" stands where the next face would: what stands there instead
        // after the last face (a stray or doubled group, a second ")") is refused as it
        // is after any other face, where it is no corner count, not left to the object
        // to drop unsaid with the rest of its line. The end of the text ends the chunk
        // as it ends the object.
        if (i >= count) {
            if (in.at_end() || in.consume("}")) return;
            PELARN_THROW(std::runtime_error, "error in reading vertex count of a face" + in_line(entry));
        }
        // The corner count by the integer rule: "3.5" is no count of 3.
        long long corners = 0;
        if (in.integer_field_here(corners, "V") != text_cursor::field::number)
            PELARN_THROW(std::runtime_error, "error in reading vertex count of a face" + in_line(entry));
        if (corners < 2 || corners > 4) PELARN_THROW(std::runtime_error, "invalid angle count of a face" + in_line(entry));
        const int n = static_cast<int>(corners);
        int indices[4] = {0, 0, 0, 0};
        if (!mqo_reader_detail::mqo_group_opens(in, "V(") || mqo_reader_detail::mqo_read_values(in, indices, n) != n ||
            !in.consume_after_blanks(")"))
            PELARN_THROW(std::runtime_error, "error in reading vertex indices of a face" + in_line(in));
        // An optional group: its values, then what is left of it up to its ")".
        const auto group = [&](std::string_view opening, slot_name slot, int takes, const auto& read_values) {
            if (!mqo_reader_detail::mqo_group_opens(in, opening)) return;
            const std::size_t warned = slot_warnings_;
            read_values();
            close_group(in, slot, takes, slot_warnings_ != warned);
        };
        long long material_number = -1;
        float uvs[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        group("M(", material_slot, 1, [&] { read_slot_integer(in, material_number, material_slot, ends); });
        group("UV(", uv_slot, 2 * n,
              [&] { read_slot_numbers(in, uvs, 2 * n, 2 * n, short_slot::takes, uv_slot, ends); });
        group("COL(", color_slot, n, [&] {
            // Read and not used.
            const char* const start = in.position();
            for (int held = 0; held < n; ++held) {
                in.skip_spaces();
                if (mqo_reader_detail::mqo_slot_ends_here(in, true, ends)) {
                    warn_too_few(start, color_slot, held, n, short_slot::keeps);
                    break;
                }
                long long color = 0;
                if (!read_slot_integer(in, color, color_slot, ends)) break;
            }
        });
        if (n == 2) {
            read.loose_edges.emplace_back(indices[0], indices[1]);
            read.edge_offsets.push_back(entry);
            continue;
        }
        face f;
        f.angle_count = n;
        for (int k = 0; k < n; ++k) {
            f.vertex_indices[k] = indices[k];
            f.uv_list[k] = uv(uvs[2 * k], uvs[2 * k + 1]);
        }
        // Numbers beyond this file's materials (or ahead of its Material chunk) name
        // no material.
        if (material_number >= 0 && material_number < static_cast<long long>(read_.materials.size()))
            f.material = read_.materials[static_cast<std::size_t>(material_number)].material.get();
        f.reverse();
        for (int k = 0; k < n; ++k) f.uv_list[k].v = 1.0f - f.uv_list[k].v;
        read.faces.push_back(f);
        read.face_offsets.push_back(entry);
    }
}

void mqo_file_reader::skip_chunk(text_cursor& in)
{
    in.consume_after_blanks("{");
    // An end of the file inside the chunk names the line where the chunk opens.
    const auto opening = static_cast<std::size_t>(in.position() - text_.data());
    int nesting = 1;
    for (;;) {
        if (in.at_end()) PELARN_THROW(std::runtime_error, "eof during skipping a chunk" + in_line(opening));
        const char c = in.peek();
        in.advance(1);
        if (c == '{') {
            ++nesting;
        } else if (c == '}') {
            if (nesting == 1) return;
            --nesting;
        }
    }
}

} // namespace pelarn
