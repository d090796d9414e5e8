// The mesh's content in the native document file. The file holds positions, hidden
// and fixed flags, faces with their uvs and materials, and the edges no face uses;
// everything derived (the other edges, normals, the display mesh) is rebuilt on
// reading.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "io/document_serializer.h"
#include "io/number_scanner.h"
#include "util/huge_page_allocator.h"
#include "io/number_writer.h"
#include "materials/material.h"
#include "models/polygon_mesh.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "util/error.h"
#include "util/memory_budget.h"

namespace pelarn {

namespace {

// Digits of the vertex coordinates and the uvs of a face.
constexpr int coordinate_precision = 6;
// Progress is reported once per this many vertices or faces.
constexpr int progress_step = 1000;
constexpr int max_angle_count = 4;
constexpr int min_angle_count = 3;

int progress_of(long long done, long long total)
{
    return total > 0 ? static_cast<int>(100 * done / total) : 0;
}

// The file's indices name vertices; one that names none would make every later pass
// read outside the vertex array. An index that is no int at all (4294967296) is
// refused with the same words, not read as 0.
void check_vertex_index(bool parsed, int index, int vertex_count, const char* what)
{
    if (!parsed || index < 0 || index >= vertex_count) PELARN_THROW(std::runtime_error, what);
}

} // namespace

void polygon_mesh::serialize(document_serializer& s)
{
    if (s.is_serializing()) {
        s.write_property("subdiv_level", subdiv_level_);
        s.write_property("mirror_dir", mirror_dir_);
        s.write_property("mirror_pos", mirror_pos_);
        s.write_property("mirror_interpolate", mirror_interpolate_);
        s.write_property("thickness", thickness_);
        s.write_property("crease_angle", crease_angle_);
        s.write_reference("bound_skeleton", bound_skeleton_);

        const long long total = static_cast<long long>(vertex_count()) + face_count();
        auto positions = s.write_list<vector>("verteces");
        auto visibilities = s.write_list<int>("vertex_visibilities");
        auto fixes = s.write_list<int>("vertex_fix");
        for (int i = 0; i < vertex_count(); ++i) {
            const vertex& v = vertices_[i];
            positions.add(v.pos);
            visibilities.add(v.visibility == visibility::hidden ? 0 : 1);
            fixes.add(v.fix ? 1 : 0);
            if (i % progress_step == 0) s.report_progress(progress_of(i, total));
        }

        auto face_items = s.write_list<std::string>("faces");
        auto uv_items = s.write_list<std::string>("face_uv");
        auto materials = s.write_reflist<pelarn::material>("face_materials");
        for (int j = 0; j < face_count(); ++j) {
            const face& f = faces_[j];
            number_writer corners(coordinate_precision);
            number_writer uvs(coordinate_precision);
            corners.number(f.angle_count).blank();
            for (int k = 0; k < f.angle_count; ++k) {
                corners.number(f.vertex_indices[k]).blank();
                uvs.number(f.uv_list[k].u).blank().number(f.uv_list[k].v).blank();
            }
            face_items.add(corners.text());
            uv_items.add(uvs.text());
            materials.add(f.material);
            if (j % progress_step == 0) s.report_progress(progress_of(vertex_count() + j, total));
        }

        std::vector<edge> free_edges;
        detached_edges(free_edges);
        auto edge_items = s.write_list<std::string>("edges");
        for (const edge& e : free_edges) {
            number_writer ends(coordinate_precision);
            ends.number(e.vertex_indices[0]).blank().number(e.vertex_indices[1]);
            edge_items.add(ends.text());
        }
        write_skin_table(s);
    } else {
        // Everything is read and checked into locals first, so a file that cannot be
        // used leaves the mesh exactly as it was.
        // Clamped as its setter clamps: each level quadruples the display mesh.
        int read_subdiv_level = 0;
        s.property("subdiv_level", read_subdiv_level, 0, &value_rules::clamped<0, max_subdiv_level>);
        const mesh_mirror_dir read_mirror_dir = s.read_property("mirror_dir", mesh_mirror_dir::none);
        // The display mesh cannot be rebuilt about an axis that does not exist.
        if (read_mirror_dir < mesh_mirror_dir::none || read_mirror_dir > mesh_mirror_dir::z)
            PELARN_THROW(std::runtime_error, "invalid mirror_dir");
        const float read_mirror_pos = s.read_property("mirror_pos", 0.0f);
        const bool read_mirror_interpolate = s.read_property("mirror_interpolate", false);
        const float read_thickness = s.read_property("thickness", 0.0f);
        const float read_crease_angle = s.read_property("crease_angle", default_crease_angle);
        pelarn::skeleton* read_skeleton = s.read_reference<pelarn::skeleton>("bound_skeleton");

        auto positions = s.read_list<vector>(s.has_list("vertices") ? "vertices" : "verteces");
        auto visibilities = s.read_list<int>("vertex_visibilities");
        auto fixes = s.read_list<std::string>("vertex_fix");
        auto face_items = s.read_list<std::string>("faces");
        auto uv_items = s.read_list<std::string>("face_uv");
        auto materials = s.read_reflist<pelarn::material>("face_materials");
        // Progress runs over the nodes of both lists; an absent list has none.
        const int position_nodes = positions.has_more() ? positions.count() : 0;
        const int face_nodes = face_items.has_more() ? face_items.count() : 0;
        const long long total = static_cast<long long>(position_nodes) + face_nodes;

        // Reserved at the size the file gives (its nodes, so never more than it holds):
        // growing by doubling would hold the old and the new copy of these, the
        // largest parts of a mesh, at once.
        // Both arrays are written once from front to back, and a large mesh's are
        // hundreds of megabytes of fresh memory: on huge pages they take a page fault
        // per 2 MiB instead of one per 4 KiB.
        std::vector<vertex> read_vertices;
        read_vertices.reserve(static_cast<std::size_t>(position_nodes));
        advise_huge_pages(read_vertices.data(), read_vertices.capacity() * sizeof(vertex));
        while (positions.has_more()) {
            vertex v(positions.next_value());
            // A vertex at infinity or NaN spoils every bound and normal around it,
            // and the render with them.
            if (!value_rules::is_finite(v.pos))
                s.refuse_value("verteces", "holds a vertex that is not a finite point (vertex " +
                                               std::to_string(read_vertices.size()) + ")");
            if (visibilities.has_more()) v.visibility = visibilities.next_value() != 0 ? visibility::shown : visibility::hidden;
            if (fixes.has_more()) v.fix = fixes.next() == "1";
            const int i = static_cast<int>(read_vertices.size());
            read_vertices.push_back(v);
            if (i % progress_step == 0) s.report_progress(progress_of(i, total));
        }
        const int vertex_total = static_cast<int>(read_vertices.size());
        // The lists of a large mesh are most of its file's tree, which stays until
        // every object is read: given back as soon as they are read, they are not
        // held beside the mesh's arrays and the edges and normals built from them.
        positions.release();
        visibilities.release();
        fixes.release();

        std::vector<face> read_faces;
        read_faces.reserve(static_cast<std::size_t>(face_nodes));
        advise_huge_pages(read_faces.data(), read_faces.capacity() * sizeof(face));
        while (face_items.has_more() && uv_items.has_more() && materials.has_more()) {
            const std::string corner_text = face_items.next();
            const std::string uv_text = uv_items.next();
            number_scanner corners(corner_text);
            number_scanner uvs(uv_text);
            face f;
            int n = 0;
            if (!corners.next(n)) n = 0;
            // Only triangles and quadrangles are faces: anything else would leave
            // the normals and the edges reading slots that carry no corner.
            if (n < min_angle_count || n > max_angle_count) PELARN_THROW(std::runtime_error, "invalid face angle count");
            f.angle_count = n;
            for (int k = 0; k < n; ++k) {
                const bool parsed = corners.next(f.vertex_indices[k]);
                check_vertex_index(parsed, f.vertex_indices[k], vertex_total, "face vertex index out of range");
                uvs.next(f.uv_list[k].u);
                uvs.next(f.uv_list[k].v);
                if (!value_rules::is_finite(f.uv_list[k].u) || !value_rules::is_finite(f.uv_list[k].v))
                    s.refuse_value("face_uv", "holds a uv that is not a finite number (face " +
                                                  std::to_string(read_faces.size()) + ")");
            }
            f.material = materials.next();
            const int j = static_cast<int>(read_faces.size());
            read_faces.push_back(f);
            if (j % progress_step == 0) s.report_progress(progress_of(vertex_total + j, total));
        }
        face_items.release();
        uv_items.release();
        materials.release();

        std::vector<edge> read_edges;
        auto edge_items = s.read_list<std::string>("edges");
        while (edge_items.has_more()) {
            const std::string ends_text = edge_items.next();
            number_scanner ends(ends_text);
            edge e;
            const bool first = ends.next(e.vertex_indices[0]);
            const bool second = ends.next(e.vertex_indices[1]);
            check_vertex_index(first, e.vertex_indices[0], vertex_total, "edge vertex index out of range");
            check_vertex_index(second, e.vertex_indices[1], vertex_total, "edge vertex index out of range");
            read_edges.push_back(e);
        }

        pelarn::skin_table read_table;
        if (read_skeleton) {
            // One weight a joint and vertex: 6,000 joints over 100,000 vertices are
            // 2.4 GB, from a file of a few megabytes.
            require_memory(static_cast<std::uint64_t>(read_skeleton->joints().size()) *
                               static_cast<std::uint64_t>(vertex_total) * sizeof(float),
                           "the skin table of " + s.owner_text());
            read_table.resize(vertex_total);
            read_skin_table(s, *read_skeleton, read_table);
        }

        // The display mesh holds four faces per face and level, each with about a
        // vertex and two edges of its own, and is built from a copy of the level
        // before: a level of 4 on a large mesh can need more than the machine has.
        // A mirror doubles what is built, and a thickness doubles it again and adds
        // a rim of faces along the open edges (counted as half the faces again).
        std::uint64_t display_faces = static_cast<std::uint64_t>(read_faces.size()) << (2 * read_subdiv_level);
        if (read_mirror_dir != mesh_mirror_dir::none) display_faces *= 2;
        if (read_thickness != 0.0f) display_faces = display_faces * 5 / 2;
        require_memory(display_faces * 2 * (sizeof(face) + sizeof(vertex) + 2 * sizeof(edge)),
                       "the display mesh of " + s.owner_text() + " at subdivision level " +
                           std::to_string(read_subdiv_level));
        subdiv_level_ = read_subdiv_level;
        mirror_dir_ = read_mirror_dir;
        mirror_pos_ = read_mirror_pos;
        mirror_interpolate_ = read_mirror_interpolate;
        thickness_ = read_thickness;
        crease_angle_ = read_crease_angle;
        if (bound_skeleton_) bound_skeleton_->remove_bound_skin(this);
        bound_skeleton_ = read_skeleton;
        skin_table_.swap(read_table);
        if (bound_skeleton_) bound_skeleton_->add_bound_skin(this);
        vertices_ = std::move(read_vertices);
        faces_ = std::move(read_faces);
        build_edges(read_edges);
        calc_normals(vertices_, edges_, faces_, crease_angle_);
        update_inner_mesh(inner_all);
    }
    model::serialize(s);
    // The file holds the deformed positions; the undeformed ones follow from them once
    // the matrices are read.
    if (s.is_deserializing()) update_skin_orgpos();
}

void polygon_mesh::write_skin_table(document_serializer& s) const
{
    if (!bound_skeleton_) return;
    for (const joint* j : bound_skeleton_->joints()) {
        const std::string id = std::to_string(j->id());
        s.write_property("joint_initial_transform_id" + id, skin_table_.initial_transform(j->id()));
        auto items = s.write_list<float>("skin_weights_id" + id);
        for (const float w : skin_table_.weights(j->id())) items.add(w);
    }
}

// The table is laid out for the skeleton's joints, as binding lays it out; the file
// then gives each joint's initial transform and weights. Every weight list is checked
// against the vertex count, since the deformation indexes the vertices with it.
void polygon_mesh::read_skin_table(document_serializer& s, pelarn::skeleton& bound, pelarn::skin_table& table) const
{
    const std::vector<joint*> joints = bound.joints();
    table.add_joints(bound);
    for (const joint* j : joints) {
        const std::string id = std::to_string(j->id());
        const trs_transform initial = s.read_property("joint_initial_transform_id" + id, trs_transform());
        if (!is_finite(initial)) PELARN_THROW(std::runtime_error, "invalid joint_initial_transform_id" + id);
        table.set_initial_transform(j->id(), initial);
        std::vector<float>& weights = table.weights(j->id());
        auto items = s.read_list<std::string>("skin_weights_id" + id);
        std::size_t i = 0;
        while (items.has_more()) {
            const std::string text = items.next();
            if (i >= weights.size()) PELARN_THROW(std::runtime_error, "more skin_weights_id" + id + " than vertices");
            float w = 0.0f;
            if (!number_scanner(text).next(w) || !std::isfinite(w))
                PELARN_THROW(std::runtime_error,
                             "invalid skin weight '" + text_excerpt(text) + "' in skin_weights_id" + id);
            weights[i++] = w;
        }
    }
    table.update_joints(bound);
}

} // namespace pelarn
