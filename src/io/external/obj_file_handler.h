// The file handler of Wavefront OBJ geometry: load makes one mesh per group of the
// file under the root model, its corners welded by position; save writes every mesh
// of the model tree as one group in global coordinates, with corner uvs and normals.
// Materials are neither read nor written.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/external/exchange_file.h"
#include "io/external/obj_file_reader.h"
#include "io/file_handler.h"

namespace pelarn {

class polygon_mesh;

class obj_file_handler : public file_handler {
public:
    // Corners of a mesh nearer than this are welded into one vertex on import.
    static constexpr float weld_distance = 0.01f;

    std::string file_type() const override { return "obj"; }
    std::string file_type_for_user() const override { return wxTRANSLATE("OBJ files"); }
    bool load_supported() const override { return true; }
    bool save_supported() const override { return true; }
    bool holds_whole_document() const override { return false; }
    std::string content_left_out() const override;

    // Writes the whole file before it replaces an old one.
    void save(const std::string& path) override;
    // Reads and checks the whole file before the first mesh enters the document.
    void load(const std::string& path, bool importing) override;
    // Reads the file ahead of the load that opens it, so that a file that cannot be
    // read fails before the open document is emptied.
    void prepare_load(const std::string& path) override;

    // The meshes of an OBJ text, welded, outside the document, to go under the root.
    // With `read_as_zero`, the lines that held numbers read as 0 are noted in it.
    static std::vector<exchange_file::imported_model> read_meshes(
        std::string_view text, numbers_read_as_zero* read_as_zero = nullptr);

private:
    static std::vector<exchange_file::imported_model> read_file(const std::string& path);
    // The mesh of one group: its edges built and its corners welded.
    static std::unique_ptr<polygon_mesh> finish_mesh(obj_file_reader::group& g);

    exchange_file::prepared_read<std::vector<exchange_file::imported_model>> prepared_;
};

} // namespace pelarn
