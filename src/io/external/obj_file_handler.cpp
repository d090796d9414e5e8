#include "io/external/obj_file_handler.h"

#include <algorithm>
#include <future>
#include <locale>
#include <system_error>
#include <sstream>
#include <stdexcept>

#include "models/mesh/duplicate_face_check.h"
#include "models/mesh/near_vertex_weld.h"
#include "models/mesh_edge_build.h"
#include "io/external/exchange_file.h"
#include "io/external/near_vertex_check.h"
#include "io/external/obj_file_info.h"
#include "io/external/obj_file_reader.h"
#include "io/external/text_cursor.h"
#include "models/obj_serializable_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "util/error.h"
#include "util/error_context.h"
#include "util/heap_policy.h"
#include "util/parallel_parts.h"
#include "util/warnings.h"

namespace pelarn {

namespace {

// Below this many vertices or faces a mesh is looked at on one thread: a thread
// costs more than the looking.
constexpr std::size_t obj_elements_worth_a_thread = 1u << 16;
// Small groups are looked at side by side, this many vertices and faces of them at
// least to a thread.
constexpr std::size_t obj_elements_per_side_thread = 1u << 13;
// About what the heap gives a mesh of one triangle with everything that comes with it.
constexpr std::size_t heap_bytes_per_mesh = 4096;
// About what the reader's lists take per byte of the file: a face line of some 20
// bytes becomes a face record of 160, besides its share of the vertices.
constexpr std::size_t heap_bytes_per_text_byte = 6;

bool obj_looked_at_alone(const obj_file_reader::group& g)
{
    return g.vertices.size() < obj_elements_worth_a_thread && g.faces.size() < obj_elements_worth_a_thread;
}

// What the finishing of a small group does but for making its mesh, done on the
// group's own lists: the weld of its near vertices (which leaves no two faces on one
// vertex set), or when none are near enough to weld the check for repeated faces;
// then its edges. The finishing then only reads the answers. Works on the lists
// alone, before any mesh exists: a mesh tells its listeners of changes, which belong
// to the thread of the document, so several groups can go at once.
// A group that may have near vertices goes straight to the weld's search for them:
// a separate look first would cost about a third of the weld, and most such groups
// weld.
void finish_small_group_lists(obj_file_reader::group& g)
{
    if ((g.near_found || g.near_possible) && weld_near_vertices_if_any(g.vertices, g.faces, obj_file_handler::weld_distance)) {
        g.repeats_possible = false;
    } else if (!g.repeats_checked) {
        g.repeats_possible = has_duplicate_faces(g.faces);
    }
    g.repeats_checked = true;
    g.near_possible = false;
    g.near_found = false;
    build_face_edges(g.faces, g.vertices.size(), g.edges);
    g.edges_built = true;
}

// The small groups' lists finished side by side, where there are processors for it.
// On one processor each is finished with its mesh instead, while its lists are still
// in the cache.
void weld_small_groups_ahead(std::vector<obj_file_reader::group>& groups)
{
    std::vector<obj_file_reader::group*> small;
    std::size_t elements = 0;
    for (obj_file_reader::group& g : groups) {
        if (!obj_looked_at_alone(g) || g.edges_built) continue;
        small.push_back(&g);
        elements += g.vertices.size() + g.faces.size();
    }
    const int threads = parallel_part_count(elements, obj_elements_per_side_thread);
    if (threads <= 1) return;
    run_phases_in_chunks(threads, {small.size()},
                         [&small](std::size_t, std::size_t i) { finish_small_group_lists(*small[i]); });
}

// Why a file gave no faces: the first line that is no OBJ statement or a vertex
// without three readable coordinates (a "nan", though read as 0, counts as none),
// else what it lacks.
// Run only when nothing came of the file, so it costs a read that did work nothing.
std::string obj_no_faces_reason(std::string_view text)
{
    static const std::string_view statements[] = {
        "v",     "vt",      "vn",    "vp",    "f",    "l",     "p",       "g",      "o",     "s",    "mg",
        "usemtl", "mtllib", "usemap", "maplib", "lod", "bevel", "c_interp", "d_interp", "shadow_obj",
        "trace_obj", "cstype", "deg", "bmat", "step", "curv", "curv2", "surf", "parm", "trim", "hole",
        "scrv", "sp", "end", "con", "ctech", "stech"};
    text_cursor in(text);
    bool any_face = false;
    bool any_statement = false;
    for (long long line = 1; !in.at_end(); ++line) {
        text_cursor start = in;
        const std::string_view whole = start.rest_of_line();
        in.skip_spaces();
        const char* keyword_start = in.position();
        while (!in.at_end() && in.peek() != ' ' && in.peek() != '\t' && !text_cursor::is_line_end(in.peek()))
            in.advance(1);
        const std::string_view keyword(keyword_start, static_cast<std::size_t>(in.position() - keyword_start));
        const auto quoted = [&] {
            return "line " + std::to_string(line) + " \"" + exchange_file::line_excerpt(whole) + "\"";
        };
        if (!keyword.empty() && keyword[0] != '#') {
            if (std::find(std::begin(statements), std::end(statements), keyword) == std::end(statements))
                return quoted() + " is no OBJ statement";
            any_statement = true;
            any_face = any_face || keyword == "f";
            if (keyword == "v") {
                for (int i = 0; i < 3; ++i) {
                    float value = 0.0f;
                    in.skip_spaces();
                    if (!in.number_here(value)) return quoted() + " gives no three finite coordinates";
                }
            }
        }
        in.skip_line();
    }
    if (!any_statement) return "the file holds no OBJ statements";
    if (!any_face) return "the file holds no face (\"f\") lines";
    return "its faces fall together when corners nearer than 0.01 to each other are joined";
}

} // namespace

std::string obj_file_handler::content_left_out() const
{
    exchange_file::format_content content;
    content.writes_model = [](const model& m) { return dynamic_cast<const obj_serializable_model*>(&m) != nullptr; };
    content.keeps_uvs = true;
    return exchange_file::content_left_out(content);
}

void obj_file_handler::save(const std::string& path)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    obj_file_info info;
    for (model* m : model::all()) {
        if (auto* writer = dynamic_cast<obj_serializable_model*>(m)) writer->write_obj(out, info);
    }
    const std::string refusal = exchange_file::replace_with(path, out.str());
    if (!refusal.empty()) PELARN_THROW(std::runtime_error, "failed to open " + path_excerpt(path) + ": " + refusal);
    exchange_file::warn_changed_texts(path, info.changed_names);
}

void obj_file_handler::load(const std::string& path, bool /*importing*/)
{
    std::vector<exchange_file::imported_model> meshes = prepared_.take(path, &read_file);
    exchange_file::add_to_document(meshes);
}

void obj_file_handler::prepare_load(const std::string& path) { prepared_.prepare(path, &read_file); }

std::vector<exchange_file::imported_model> obj_file_handler::read_file(const std::string& path)
{
    std::string text;
    if (!exchange_file::read_text(path, "obj file", text)) PELARN_THROW(std::runtime_error, "failed to open " + path_excerpt(path));
    std::vector<exchange_file::imported_model> meshes;
    numbers_read_as_zero read_as_zero;
    try {
        meshes = read_meshes(text, &read_as_zero);
    } catch (const std::exception& e) {
        PELARN_THROW(std::runtime_error, failure_in(e, "", path));
    }
    exchange_file::warn_numbers_read_as_zero(path, read_as_zero);
    std::size_t faces = 0;
    for (const exchange_file::imported_model& m : meshes) faces += static_cast<polygon_mesh*>(m.item.get())->face_count();
    if (faces == 0) exchange_file::warn_no_faces(path, obj_no_faces_reason(text));
    return meshes;
}

std::vector<exchange_file::imported_model> obj_file_handler::read_meshes(std::string_view text,
                                                                          numbers_read_as_zero* read_as_zero)
{
    // A file of many groups gives each its own lists, each too small for a huge page
    // of its own: a fresh process would fill them with a fault per 4 KiB. The heap is
    // readied for them all instead.
    prepare_heap_growth(text.size() * heap_bytes_per_text_byte);
    std::vector<obj_file_reader::group> groups = obj_file_reader::read(text, weld_distance, read_as_zero);
    // Each group becomes a mesh of its own, whose objects (the mesh, its display mesh,
    // listeners and undo records) take a few KiB beside its elements: a file of many
    // small groups would pay a page fault for about every mesh.
    prepare_heap_growth(groups.size() * heap_bytes_per_mesh);
    weld_small_groups_ahead(groups);
    std::vector<exchange_file::imported_model> meshes;
    for (obj_file_reader::group& g : groups) meshes.push_back({finish_mesh(g), nullptr});
    return meshes;
}

std::unique_ptr<polygon_mesh> obj_file_handler::finish_mesh(obj_file_reader::group& g)
{
    if (obj_looked_at_alone(g) && !g.edges_built) finish_small_group_lists(g);
    auto mesh = std::make_unique<polygon_mesh>();
    if (g.named) mesh->set_name(g.name);
    polygon_mesh_elements edit(mesh.get());
    edit.vertices() = std::move(g.vertices);
    edit.faces() = std::move(g.faces);
    // Welding a mesh with no near corners would only drop repeated faces. Both are
    // rare, and looking for them costs less than the weld. The reader has mostly
    // looked already: when no two "v" lines of the file are near, no two vertices
    // are; when two are and the group holds every "v" line, two vertices are; and a
    // large group comes with its edges and its repeated-face check.
    // Otherwise other threads look for near corners and for repeated faces while this
    // one builds the edges (which changes no vertex and no corner).
    const std::vector<vertex>& vertices = edit.vertices();
    const std::vector<face>& faces = edit.faces();
    std::future<bool> looking;
    std::future<bool> repeating;
    // A thread costs more than the looking on a small mesh, and on one processor it
    // only takes turns with this one.
    const bool threads_help = usable_hardware_threads() > 1;
    try {
        if (threads_help && g.near_possible && !g.near_found && vertices.size() >= obj_elements_worth_a_thread)
            looking = std::async(std::launch::async, [&vertices] { return has_near_vertices(vertices, weld_distance); });
        if (threads_help && !g.repeats_checked && faces.size() >= obj_elements_worth_a_thread)
            repeating = std::async(std::launch::async, [&faces] { return has_duplicate_faces(faces); });
    } catch (const std::system_error&) {
        // No thread to be had: the looking runs below, on this one.
    }
    // The weld builds the edges of the welded faces; those of the faces before it
    // would only tell it that no edge is free of faces, which none is. They are
    // built ahead only while another thread is still looking for near corners.
    bool edges_ready = g.edges_built;
    if (g.edges_built) {
        edit.edges() = std::move(g.edges);
    } else if (looking.valid()) {
        mesh->build_edges({});
        edges_ready = true;
    }
    const bool near = looking.valid() ? looking.get()
                      : g.near_found || (g.near_possible && has_near_vertices(vertices, weld_distance));
    // The look errs on the side of near; only a weld that joins two vertices runs,
    // so a mesh with none near enough to weld comes in as it was written, whatever
    // its size.
    const bool welded = near && mesh->merge_near_vertices_if_any(weld_distance, false);
    if (!welded && !edges_ready) mesh->build_edges({});
    if (!welded && (g.repeats_checked ? g.repeats_possible
                    : repeating.valid() ? repeating.get()
                                        : has_duplicate_faces(faces))) {
        mesh->remove_duplicate_faces();
    }
    exchange_file::close_new_mesh_edit(edit);
    return mesh;
}

} // namespace pelarn
