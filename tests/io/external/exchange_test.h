// Shared set-up of the exchange format tests: an empty document with the root, the
// two item lists and the four file handlers registered, a temporary folder, and
// helpers that read what an import left in the document.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/document.h"
#include "core/history.h"
#include "materials/material_lists.h"
#include "materials/texture_type.h"
#include "models/polygon_mesh.h"
#include "models/root_model.h"

namespace pelarn {
class normal_material;
}

namespace pelarn::test {

// A fixture file under tests/data/io/external.
std::string exchange_fixture(const std::string& name);

class exchange_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void reset();
    static document& doc() { return document::instance(); }
    static history& hist() { return history::instance(); }

    // Writes the bytes into the test's folder; the file's path.
    std::string write_file(const std::string& name, const std::string& bytes) const;
    std::string path_in_folder(const std::string& name) const { return folder + "/" + name; }

    // The document's polygon meshes in model-tree order.
    static std::vector<polygon_mesh*> meshes();
    // A mesh outside the document from positions and faces, then added under `parent`
    // (the root when null) with the history cleared.
    static polygon_mesh* add_mesh(const std::string& name, const std::vector<vector>& positions,
                                  const std::vector<face>& faces, model* parent = nullptr);
    // A new material of the given name in the document and its list.
    static normal_material* add_material(const std::string& name = "");
    // A new layer of `type` on `m` showing the picture at `image_path`, with its image
    // in the document and its list.
    static void add_image_layer(normal_material& m, texture_type type, const std::string& image_path);
    // Something that tells whether the document changed: its item count and the
    // names and counts of its meshes.
    static std::string document_summary();

    // Exports a unit cube moved by `moved` into a file of the given name, empties the
    // document and imports the file again; the meshes the import gave.
    std::vector<polygon_mesh*> round_trip_moved_cube(const std::string& file_name, const matrix& moved);
    // Saves a cube over an old file of the given name while writes fail as on a full
    // disk: the save must fail and the old file stay as it was.
    void expect_failed_save_keeps_the_old_file(const std::string& file_name);

    // Opens a file that cannot be loaded over a document with one undo step: the open
    // fails before the document is touched, so even its undo step stays.
    void expect_failed_open_keeps_the_document(const std::string& file_name, const std::string& bytes);

    std::string folder;
};

// While it lives, files cannot grow beyond `bytes` (writes fail as on a full disk,
// without the signal that would end the process).
class file_size_limit_scope {
public:
    explicit file_size_limit_scope(unsigned long bytes);
    ~file_size_limit_scope();
    file_size_limit_scope(const file_size_limit_scope&) = delete;
    file_size_limit_scope& operator=(const file_size_limit_scope&) = delete;

private:
    unsigned long old_soft_;
    void (*old_handler_)(int);
};

// The warnings given while it lives, in order.
class caught_warnings {
public:
    caught_warnings();
    ~caught_warnings();
    caught_warnings(const caught_warnings&) = delete;
    caught_warnings& operator=(const caught_warnings&) = delete;

    std::vector<std::string> texts;
};

// A face over the given corners with the given uvs (none: all (0, 0)).
face make_face(std::vector<int> corners, std::vector<uv> uvs = {});
// Unit cube [0,1]^3 with outward quads and a different uv at every corner.
std::vector<vector> unit_cube_positions();
std::vector<face> unit_cube_faces();

} // namespace pelarn::test
