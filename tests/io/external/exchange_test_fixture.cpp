/*
 * Empties the process-wide document and history before and after each test, fills the document
 * with small known scenes, and runs the save, load and import checks that the format tests share.
 * The scene helpers work directly on the document, so a check adds its models, goes through a file
 * in the temporary folder and then looks at the meshes, the history or the bytes. The two scope
 * classes change state of the whole process in their constructors and undo it in their
 * destructors, so their effect lasts exactly as long as their block.
 */
#include "io/external/exchange_test.h"

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

#include "core/static_object_registry.h"
#include "io/external/dxf_file_handler.h"
#include "io/external/mqo_file_handler.h"
#include "io/external/obj_file_handler.h"
#include "io/pelarn_file_handler.h"
#include "materials/image_handlers.h"
#include "materials/material_thumbnail.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_image.h"
#include "models/model_edit_mode.h"
#include "models/polygon_mesh_elements.h"
#include "support/test_helpers.h"
#include "util/warnings.h"

namespace pelarn::test {

std::string exchange_fixture(const std::string& name)
{
    return std::string(PELARN_TEST_DATA_DIR) + "/io/external/" + name;
}

void exchange_test::SetUp()
{
    ensure_image_handlers();
    static_object_registry& registry = static_object_registry::instance();
    // The registry and the document are singletons that tests of one process share, so each entry
    // is added only when the lookup finds none.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    register_material_lists();
    if (!doc().find_file_handler("pelarn", true, true)) doc().add_file_handler(new pelarn_file_handler);
    if (!doc().find_file_handler("mqo", true, true)) doc().add_file_handler(new mqo_file_handler);
    if (!doc().find_file_handler("obj", true, true)) doc().add_file_handler(new obj_file_handler);
    if (!doc().find_file_handler("dxf", true, true)) doc().add_file_handler(new dxf_file_handler);
    set_material_thumbnail_renderer([](const rendering_material&, int w, int h) { return wxImage(w, h); });
    reset();
    folder = make_temp_dir("pelarn_exchange_");
}

void exchange_test::TearDown()
{
    reset();
    set_material_thumbnail_renderer({});
    // With an error code, a failed removal is reported there instead of thrown out of the
    // tear-down.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Groupings and suspensions a test left open are closed first, in a loop because suspensions may
// nest. The history is cleared after init(), so no step recorded while emptying the document
// survives.
void exchange_test::reset()
{
    model_edit_mode::set_source({});
    history& h = history::instance();
    h.end_all_groupings();
    while (h.is_suspended()) h.resume();
    document::instance().init();
    h.clear();
    h.set_capacity(100000);
}

std::string exchange_test::write_file(const std::string& name, const std::string& bytes) const
{
    const std::string path = path_in_folder(name);
    // The stream is a temporary, closed at the end of this statement, so a caller can open the
    // file at once. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<polygon_mesh*> exchange_test::meshes()
{
    std::vector<polygon_mesh*> found;
    for (model* m : model::all()) {
        if (auto* mesh = dynamic_cast<polygon_mesh*>(m)) found.push_back(mesh);
    }
    return found;
}

polygon_mesh* exchange_test::add_mesh(const std::string& name, const std::vector<vector>& positions,
                                      const std::vector<face>& faces, model* parent)
{
    auto* mesh = new polygon_mesh();
    mesh->set_name(name);
    {
        // The block ends the life of `e` before the mesh joins the document.
        polygon_mesh_elements e(mesh);
        for (const vector& p : positions) e.vertices().emplace_back(p);
        e.faces() = faces;
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    (parent ? parent : model::root())->add_child(mesh);
    // Set-up leaves no undo step, so a test counts only its own.
    history::instance().clear();
    return mesh;
}

std::vector<polygon_mesh*> exchange_test::round_trip_moved_cube(const std::string& file_name, const matrix& moved)
{
    add_mesh("cube", unit_cube_positions(), unit_cube_faces())->set_transform_matrix(moved);
    const std::string path = path_in_folder(file_name);
    doc().save(path);
    // Emptied before the import, so the meshes returned can come only from the file.
    reset();
    doc().import_other_file(path);
    return meshes();
}

normal_material* exchange_test::add_material(const std::string& name)
{
    auto* m = new normal_material();
    // An empty argument keeps the name the constructor gave; a test that wants a truly empty name
    // calls set_name itself.
    if (!name.empty()) m->set_name(name);
    doc().add_data(m);
    find_material_list()->push_back(m);
    return m;
}

void exchange_test::add_image_layer(normal_material& m, texture_type type, const std::string& image_path)
{
    // Each call makes its own image, so two layers of one path have two sources.
    auto* image = new texture_image(image_path);
    doc().add_data(image);
    find_texture_source_list()->push_back(image);
    auto* layer = new texture();
    doc().add_data(layer);
    layer->set_source(image);
    layer->set_texture_type(type);
    m.textures().push_back(layer);
}

void exchange_test::expect_failed_save_keeps_the_old_file(const std::string& file_name)
{
    add_mesh("cube", unit_cube_positions(), unit_cube_faces());
    const std::string path = write_file(file_name, "old contents\n");
    {
        // The 13 bytes of the old file are written before the limit of 16 applies, and the cube's
        // export needs more than that.
        const file_size_limit_scope full_disk(16);
        EXPECT_THROW(doc().save(path), std::runtime_error);
    }
    EXPECT_EQ(read_file(path), "old contents\n");
}

void exchange_test::expect_failed_open_keeps_the_document(const std::string& file_name, const std::string& bytes)
{
    // add_mesh clears the history, so the renaming is the single undo step expected below.
    add_mesh("kept", unit_cube_positions(), unit_cube_faces())->set_name("renamed");
    ASSERT_EQ(hist().count(), 1);
    const std::string before = document_summary();
    EXPECT_THROW(doc().load(write_file(file_name, bytes)), std::exception);
    EXPECT_EQ(document_summary(), before);
    EXPECT_EQ(hist().count(), 1);
}

std::string exchange_test::document_summary()
{
    std::string s = std::to_string(document::instance().data_list().size()) + " items;";
    // A unit cube named "renamed" adds " renamed:8/6".
    for (polygon_mesh* m : meshes())
        s += " " + m->name() + ":" + std::to_string(m->vertex_count()) + "/" + std::to_string(m->face_count());
    if (material_list* l = find_material_list()) s += "; materials " + std::to_string(l->size());
    if (texture_source_list* l = find_texture_source_list()) s += "; sources " + std::to_string(l->size());
    return s;
}

file_size_limit_scope::file_size_limit_scope(unsigned long bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_soft_ = limit.rlim_cur;
    // Ignored before the limit drops; a write past it then fails with EFBIG. Only the soft limit
    // is lowered, so the destructor may raise it again without privileges.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

file_size_limit_scope::~file_size_limit_scope()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_soft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler_);
}

caught_warnings::caught_warnings()
{
    // The receiver holds `this`, so the destructor has to unset it before `texts` is gone.
    set_warning_receiver([this](const std::string& text) { texts.push_back(text); });
}

caught_warnings::~caught_warnings() { set_warning_receiver({}); }

face make_face(std::vector<int> corners, std::vector<uv> uvs)
{
    face f;
    f.angle_count = static_cast<int>(corners.size());
    for (int k = 0; k < f.angle_count; ++k) {
        f.vertex_indices[k] = corners[k];
        // Corners without a uv keep the face's default, and uvs beyond the corners are ignored.
        if (k < static_cast<int>(uvs.size())) f.uv_list[k] = uvs[k];
    }
    return f;
}

std::vector<vector> unit_cube_positions()
{
    // Corners 0 to 3 go round the bottom at z = 0, and corner i + 4 lies right above corner i; the
    // quads below rely on this order.
    return {vector(0, 0, 0), vector(1, 0, 0), vector(1, 1, 0), vector(0, 1, 0),
            vector(0, 0, 1), vector(1, 0, 1), vector(1, 1, 1), vector(0, 1, 1)};
}

std::vector<face> unit_cube_faces()
{
    // Each quad runs counter-clockwise seen from outside: 0, 3, 2, 1 goes along y, then x, which
    // gives a normal of -z for the bottom.
    const std::vector<std::vector<int>> quads = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                 {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<face> faces;
    int n = 0;
    for (const auto& q : quads) {
        std::vector<uv> uvs;
        // `n` runs on over all 24 corners, so u alone tells them apart. The steps are 1/32 and
        // 1/16, exact in a float: the third corner of the second quad has n = 6 and k = 2, giving
        // (0.1875, 0.875).
        for (int k = 0; k < 4; ++k, ++n) uvs.emplace_back(0.03125f * static_cast<float>(n), 1.0f - 0.0625f * k);
        faces.push_back(make_face(q, uvs));
    }
    return faces;
}

} // namespace pelarn::test
