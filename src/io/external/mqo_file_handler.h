// The file handler of Metasequoia text documents: load adds the file's materials
// (with texture layers for their image files) and objects to the document as it
// stands, the objects placed in the model tree by their depth; save writes every
// material and every mesh of the document, meshes in global coordinates.
#pragma once
#include <string>

#include "io/external/exchange_file.h"
#include "io/external/mqo_file_reader.h"
#include "io/file_handler.h"

namespace pelarn {

class mqo_file_handler : public file_handler {
public:
    mqo_file_handler();
    ~mqo_file_handler() override;
    mqo_file_handler(const mqo_file_handler&) = delete;
    mqo_file_handler& operator=(const mqo_file_handler&) = delete;

    std::string file_type() const override { return "mqo"; }
    std::string file_type_for_user() const override { return wxTRANSLATE("Metasequoia files"); }
    bool load_supported() const override { return true; }
    bool save_supported() const override { return true; }
    bool holds_whole_document() const override { return false; }
    std::string content_left_out() const override;

    // Writes the whole file before it replaces an old one.
    void save(const std::string& path) override;
    // Reads and checks the whole file, texture images included, before the first
    // item enters the document.
    void load(const std::string& path, bool importing) override;
    // Reads the file ahead of the load that opens it, so that a file that cannot be
    // read fails before the open document is emptied.
    void prepare_load(const std::string& path) override;

    // The file last loaded or saved.
    const std::string& file_path() const { return file_path_; }

private:
    mqo_file_reader::contents read_file(const std::string& path);

    std::string file_path_;
    exchange_file::prepared_read<mqo_file_reader::contents> prepared_;
};

} // namespace pelarn
