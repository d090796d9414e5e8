// The file handler of DXF face files: meshes go out as 3DFACE entities in global
// coordinates, one entity per face, and come in as one new mesh with the corners the
// faces share welded. No layers, colours, materials or uvs are kept.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "io/external/exchange_file.h"
#include "io/file_handler.h"

namespace pelarn {

class polygon_mesh;

class dxf_file_handler : public file_handler {
public:
    // Corners nearer than this are welded into one vertex on import.
    static constexpr float weld_distance = 0.01f;

    std::string file_type() const override { return "dxf"; }
    std::string file_type_for_user() const override { return wxTRANSLATE("DXF files"); }
    bool load_supported() const override { return true; }
    bool save_supported() const override { return true; }
    bool holds_whole_document() const override { return false; }
    std::string content_left_out() const override;

    // Writes the whole file before it replaces an old one.
    void save(const std::string& path) override;
    // Reads the whole file before the new mesh enters the document.
    void load(const std::string& path, bool importing) override;
    // Reads the file ahead of the load that opens it, so that a file that cannot be
    // read fails before the open document is emptied.
    void prepare_load(const std::string& path) override;

    // The faces of a DXF text as one welded mesh outside the document; with
    // `read_as_zero`, the coordinates read as 0 are noted in it.
    static std::unique_ptr<polygon_mesh> read_mesh(std::string_view text,
                                                   numbers_read_as_zero* read_as_zero = nullptr);

private:
    static std::vector<exchange_file::imported_model> read_file(const std::string& path);
    // Why a text gave no face: empty, no group pairs at its start, no 3DFACE.
    static std::string no_faces_reason(std::string_view text);

    exchange_file::prepared_read<std::vector<exchange_file::imported_model>> prepared_;
};

} // namespace pelarn
