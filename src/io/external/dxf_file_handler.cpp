#include "io/external/dxf_file_handler.h"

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

namespace pelarn {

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
    if (!exchange_file::replace_with(path, out.str())) PELARN_THROW(std::runtime_error, "failed to save " + path);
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
    if (!exchange_file::read_text(path, "dxf file", text)) PELARN_THROW(std::runtime_error, "failed to open " + path);
    std::vector<exchange_file::imported_model> meshes;
    try {
        meshes.push_back({read_mesh(text), nullptr});
    } catch (const std::exception& e) {
        PELARN_THROW(std::runtime_error, failure_in(e, "", path));
    }
    return meshes;
}

std::unique_ptr<polygon_mesh> dxf_file_handler::read_mesh(std::string_view text)
{
    dxf_file_reader::faces read = dxf_file_reader::read(text);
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
