// What importing a large OBJ file costs: a generated terrain of about a million
// triangles (a 708 x 708 grid of quads, each cut into two triangles, about 36 MB),
// imported whole into an empty document: reading, building the mesh, welding the
// equal and near corners, normals, and adding it to the document. Prints MB/s of the
// fastest of three runs. Built as obj_import_assimp_bench where Assimp is installed,
// it also imports the same file with Assimp's JoinIdenticalVertices (a yard stick
// only: nothing of the program links Assimp) and ends with the line
// "Assimp/ours N.NN" (above 1: ours is faster). Before that it times the steps of an
// import one by one, each alone (in the import some run side by side), to show where
// the time goes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/image.h>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "io/external/duplicate_face_check.h"
#include "io/external/exchange_file.h"
#include "io/external/near_vertex_check.h"
#include "io/external/obj_file_handler.h"
#include "io/external/obj_file_reader.h"
#include "materials/material_lists.h"
#include "models/polygon_mesh.h"
#include "models/mesh_edge_build.h"
#include "models/mesh_normals.h"
#include "models/root_model.h"

#ifdef PELARN_COMPARE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

constexpr int grid_quads = 708;
constexpr int runs = 3;

std::string write_terrain(const std::string& path)
{
    std::string text;
    text.reserve(40u << 20);
    char line[96];
    const int n = grid_quads + 1;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float fx = 0.125f * static_cast<float>(x);
            const float fy = 0.125f * static_cast<float>(y);
            const float h = 2.0f * std::sin(0.05f * static_cast<float>(x)) * std::cos(0.07f * static_cast<float>(y));
            std::snprintf(line, sizeof line, "v %.7g %.9g %.7g\n", fx, h, fy);
            text += line;
        }
    }
    for (int y = 0; y < grid_quads; ++y) {
        for (int x = 0; x < grid_quads; ++x) {
            const int a = y * n + x + 1;
            const int b = a + 1;
            const int c = a + n + 1;
            const int d = a + n;
            std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
            text += line;
        }
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reset_document()
{
    pelarn::history::instance().clear();
    pelarn::document::instance().init();
    pelarn::history::instance().clear();
}

// Each step of an import alone, fastest of `runs`. The reader of a large group also
// finds its edges and checks it for repeated faces; the edge build and the checks
// the mesh offers for any faces are timed on their own after it.
void time_steps(const std::string& path)
{
    double read = 1e30, parse = 1e30, near = 1e30, repeated = 1e30, edges = 1e30, normals = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::string text;
        pelarn::exchange_file::read_text(path, "obj file", text);
        read = std::min(read, seconds_since(start));
        start = std::chrono::steady_clock::now();
        std::vector<pelarn::obj_file_reader::group> groups = pelarn::obj_file_reader::read(text);
        parse = std::min(parse, seconds_since(start));
        pelarn::obj_file_reader::group& g = groups.front();
        start = std::chrono::steady_clock::now();
        pelarn::has_near_vertices(g.vertices, pelarn::obj_file_handler::weld_distance);
        near = std::min(near, seconds_since(start));
        start = std::chrono::steady_clock::now();
        pelarn::has_duplicate_faces(g.faces);
        repeated = std::min(repeated, seconds_since(start));
        std::vector<pelarn::edge> edge_list;
        start = std::chrono::steady_clock::now();
        pelarn::build_face_edges(g.faces, g.vertices.size(), edge_list);
        edges = std::min(edges, seconds_since(start));
        start = std::chrono::steady_clock::now();
        pelarn::calc_normals(g.vertices, edge_list, g.faces, pelarn::polygon_mesh::default_crease_angle);
        normals = std::min(normals, seconds_since(start));
    }
    std::printf("steps alone: read %.3f s, parse and assemble (with edges) %.3f s, near check %.3f s, repeat check %.3f s, "
                "edges %.3f s, normals %.3f s\n",
                read, parse, near, repeated, edges, normals);
}

} // namespace

int main()
{
    wxInitAllImageHandlers();
    pelarn::static_object_registry& registry = pelarn::static_object_registry::instance();
    registry.add_static_object(pelarn::model::root());
    pelarn::register_material_lists();
    pelarn::document::instance().add_file_handler(new pelarn::obj_file_handler);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pelarn_obj_import_bench";
    std::filesystem::create_directories(folder);
    const std::string path = write_terrain((folder / "terrain.obj").string());
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::printf("file: %.1f MB, %d triangles\n", megabytes, 2 * grid_quads * grid_quads);

    double ours = 1e30;
    for (int i = 0; i < runs; ++i) {
        reset_document();
        const auto start = std::chrono::steady_clock::now();
        pelarn::document::instance().import_other_file(path);
        ours = std::min(ours, seconds_since(start));
    }
    const auto* mesh = dynamic_cast<pelarn::polygon_mesh*>(pelarn::model::root()->first_child());
    std::printf("ours: %.3f s, %.1f MB/s, %d vertices, %d faces\n", ours, megabytes / ours,
                mesh ? mesh->vertex_count() : -1, mesh ? mesh->face_count() : -1);
    reset_document();
    time_steps(path);

#ifdef PELARN_COMPARE_ASSIMP
    double theirs = 1e30;
    unsigned int vertices = 0;
    for (int i = 0; i < runs; ++i) {
        Assimp::Importer importer;
        const auto start = std::chrono::steady_clock::now();
        const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
        theirs = std::min(theirs, seconds_since(start));
        if (!scene) {
            std::printf("Assimp failed: %s\n", importer.GetErrorString());
            return 1;
        }
        vertices = scene->mNumMeshes ? scene->mMeshes[0]->mNumVertices : 0;
    }
    std::printf("Assimp: %.3f s, %.1f MB/s, %u vertices\n", theirs, megabytes / theirs, vertices);
    std::printf("Assimp/ours %.2f\n", theirs / ours);
#endif
    std::filesystem::remove_all(folder);
    return 0;
}
