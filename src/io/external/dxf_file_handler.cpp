#include "io/external/dxf_file_handler.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "io/external/dxf_file_reader.h"
#include "io/external/exchange_file.h"
#include "models/dxf_serializable_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "util/error.h"
#include "util/error_context.h"
#include "util/system_memory.h"

namespace pelarn {

namespace {

// What the reader's lists and the weld take per byte of the file, about.
constexpr std::size_t heap_bytes_per_text_byte = 16;

} // namespace

std::string dxf_file_handler::content_left_out() const
{
    exchange_file::format_content content;
    content.writes_model = [](const model& m) { return dynamic_cast<const dxf_serializable_model*>(&m) != nullptr; };
    return exchange_file::content_left_out(content);
}

void dxf_file_handler::save(const std::string& path)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "0\nSECTION\n2\nENTITIES\n999\nCreated by pelarn\n";
    for (model* m : model::all()) {
        if (auto* writer = dynamic_cast<dxf_serializable_model*>(m)) writer->write_dxf(out);
    }
    out << "0\nENDSEC\n0\nEOF\n";
    const std::string refusal = exchange_file::replace_with(path, out.str());
    if (!refusal.empty()) PELARN_THROW(std::runtime_error, "failed to save " + path_excerpt(path) + ": " + refusal);
}

void dxf_file_handler::load(const std::string& path, bool /*importing*/)
{
    std::vector<exchange_file::imported_model> meshes = prepared_.take(path, &read_file);
    exchange_file::add_to_document(meshes);
}

void dxf_file_handler::prepare_load(const std::string& path) { prepared_.prepare(path, &read_file); }

std::vector<exchange_file::imported_model> dxf_file_handler::read_file(const std::string& path)
{
    std::string text;
    if (!exchange_file::read_text(path, "dxf file", text)) PELARN_THROW(std::runtime_error, "failed to open " + path_excerpt(path));
    std::vector<exchange_file::imported_model> meshes;
    numbers_read_as_zero read_as_zero;
    try {
        meshes.push_back({read_mesh(text, &read_as_zero), nullptr});
    } catch (const std::exception& e) {
        PELARN_THROW(std::runtime_error, failure_in(e, "", path));
    }
    exchange_file::warn_numbers_read_as_zero(path, read_as_zero);
    if (static_cast<const polygon_mesh*>(meshes.front().item.get())->face_count() == 0)
        exchange_file::warn_no_faces(path, no_faces_reason(text));
    return meshes;
}

std::string dxf_file_handler::no_faces_reason(std::string_view text)
{
    std::size_t offset = 0;
    int code = 0;
    std::string_view value;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "the file is empty";
    if (!dxf_file_reader::read_dxf_pair(text, offset, code, value)) {
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        const std::size_t end = text.find_first_of("\r\n", first);
        const std::string_view line = text.substr(first, end == std::string_view::npos ? end : end - first);
        const auto line_number = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first), '\n');
        return "line " + std::to_string(line_number) + " \"" + exchange_file::line_excerpt(line) +
               "\" is no DXF group code followed by a value";
    }
    // Faces are read inside sections only, so the 3DFACE entities of a file without
    // one are said as what they are, not as faces of too few corners.
    bool any_section = false;
    bool any_face = false;
    do {
        any_section = any_section || (code == 0 && value == "SECTION");
        any_face = any_face || (code == 0 && value == "3DFACE");
    } while (dxf_file_reader::read_dxf_pair(text, offset, code, value));
    if (!any_face) return "the file holds no 3DFACE entity";
    if (!any_section) return "the file holds no SECTION";
    return "its 3DFACE entities have fewer than three corners each";
}

std::unique_ptr<polygon_mesh> dxf_file_handler::read_mesh(std::string_view text, numbers_read_as_zero* read_as_zero)
{
    // A 3DFACE of some 100 bytes becomes four vertices, a face and its edges, and
    // the weld sorts and maps its corners beside them: about a kilobyte and a half,
    // filled fresh. The heap is readied for them, where a fault per 4 KiB would cost
    // more than the reading.
    prepare_heap_growth(text.size() * heap_bytes_per_text_byte);
    dxf_file_reader::faces read = dxf_file_reader::read(text, read_as_zero);
    auto mesh = std::make_unique<polygon_mesh>();
    polygon_mesh_elements edit(mesh.get());
    edit.vertices() = std::move(read.vertices);
    edit.faces() = std::move(read.faces);
    mesh->build_edges({});
    mesh->merge_near_vertices(weld_distance, false);
    exchange_file::close_new_mesh_edit(edit);
    return mesh;
}

} // namespace pelarn
