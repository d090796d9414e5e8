/*
 * Builds the small meshes that the polygon mesh tests work on, and turns meshes and their events
 * into values that compare exactly. Position and face lists go through make_mesh, which fills a
 * new mesh and has its edges built; add_mesh then hands it to the document singleton, while
 * display_case_mesh sets display aids on it. mesh_of_display goes the other way, copying a display
 * mesh's arrays into a plain mesh that mesh_dump can read like any other. Meshes come back as raw
 * pointers, and nothing here deletes them.
 */
#include "models/mesh_normals.h"
#include "models/mesh_test_fixture.h"

#include <iomanip>
#include <sstream>

#include "core/document.h"
#include "core/history.h"
#include "models/inner_mesh.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn::test {

PELARN_REGISTER_TYPE(plain_test_material)
PELARN_REGISTER_TYPE(u_displacement_material)

wxImage plain_test_material::thumbnail() const
{
    return wxImage();
}

polygon_mesh* make_mesh(const std::vector<vector>& positions, const std::vector<face>& faces,
                                   const std::vector<edge>& extra_edges)
{
    auto* mesh = new polygon_mesh();
    polygon_mesh_elements e(mesh);
    for (const vector& p : positions) e.vertices().emplace_back(p);
    e.faces() = faces;
    // The faces must be in place before their edges are built. `e` is still in scope, so this
    // belongs to the same edit.
    mesh->build_edges(extra_edges);
    return mesh;
}

polygon_mesh* add_mesh(const std::vector<vector>& positions, const std::vector<face>& faces,
                                  const std::vector<edge>& extra_edges)
{
    polygon_mesh* mesh = make_mesh(positions, faces, extra_edges);
    document::instance().add_data(mesh);
    // Empties the whole history, not just the record of this addition, so call add_mesh before the
    // steps a test wants to count or undo.
    history::instance().clear();
    return mesh;
}

std::vector<vector> cube_positions()
{
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

std::vector<face> cube_faces()
{
    // Corners run counterclockwise seen from outside. The bottom is therefore listed backwards, 0
    // 3 2 1, to face -z, while the top runs 4 5 6 7 to face +z.
    return {face(0, 3, 2, 1, nullptr, false), face(4, 5, 6, 7, nullptr, false), face(0, 1, 5, 4, nullptr, false),
            face(1, 2, 6, 5, nullptr, false), face(2, 3, 7, 6, nullptr, false), face(3, 0, 4, 7, nullptr, false)};
}

std::vector<vector> grid_positions(int n)
{
    std::vector<vector> positions;
    for (int y = 0; y <= n; ++y) {
        // Row by row with x fastest, so corner (x, y) has index y * (n + 1) + x, which grid_faces
        // relies on. For n = 2, corner (1, 2) is 7.
        for (int x = 0; x <= n; ++x) positions.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f);
    }
    return positions;
}

std::vector<face> grid_faces(int n)
{
    std::vector<face> faces;
    const int row = n + 1;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Lower left corner of the quad. With n = 2 a row holds 3 corners, so the quad at x =
            // 1, y = 1 starts at 4 and runs 4, 5, 8, 7.
            const int v = y * row + x;
            faces.emplace_back(v, v + 1, v + row + 1, v + row, nullptr, false);
        }
    }
    return faces;
}

namespace {

void put(std::ostream& out, const vector& v)
{
    out << v.x << ',' << v.y << ',' << v.z << ' ';
}

} // namespace

std::string mesh_dump(const polygon_mesh& mesh) { return mesh_dump(mesh.vertices(), mesh.edges(), mesh.faces()); }

std::string mesh_dump(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                      const std::vector<face>& faces)
{
    std::ostringstream out;
    // Stays in force for every float written below; integers are unaffected. Decimal output at the
    // default precision could print two different floats alike.
    out << std::hexfloat;
    out << "vertices " << vertices.size() << '\n';
    for (const vertex& v : vertices) {
        put(out, v.pos);
        put(out, v.orgpos);
        put(out, v.normal);
        out << v.select << v.fix << static_cast<int>(v.visibility) << '\n';
    }
    out << "edges " << edges.size() << '\n';
    for (const edge& e : edges) {
        out << e.vertex_indices[0] << ',' << e.vertex_indices[1] << ' ';
        put(out, e.normal);
        out << e.select << e.crease << '\n';
    }
    out << "faces " << faces.size() << '\n';
    for (const face& f : faces) {
        out << f.angle_count << ' ';
        for (int k = 0; k < f.angle_count; ++k) {
            out << f.vertex_indices[k] << '/' << f.edge_indices[k] << '/' << f.uv_list[k].u << ','
                << f.uv_list[k].v << '/' << f.uv_selected(k) << ' ';
            // Computed from the three arrays rather than read from a field, so a wrong edge index
            // or crease flag can show up here too.
            put(out, corner_normal(vertices, edges, f, k));
        }
        put(out, f.normal);
        out << (f.material ? f.material->name() : std::string("-")) << ' ' << f.select << '\n';
    }
    return out.str();
}

const std::vector<display_case>& display_cases()
{
    const mesh_mirror_dir none = mesh_mirror_dir::none, x = mesh_mirror_dir::x;
    // Built on the first call and kept, so references to a case stay valid. Values follow
    // display_case: name, uvs, mirror, thickness, subdivision level, crease angle.
    static const std::vector<display_case> cases{
        {"mirror, uvs", true, x, 0.0f, 0, 30.0f},
        {"thickness, uvs", true, none, 0.5f, 0, 30.0f},
        {"level 2, uvs", true, none, 0.0f, 2, 10.0f},
        {"level 2, no uvs", false, none, 0.0f, 2, 10.0f},
        {"mirror and level 2, uvs", true, x, 0.0f, 2, 10.0f},
    };
    return cases;
}

polygon_mesh* display_case_mesh(const display_case& c, material* m)
{
    std::vector<vector> positions = grid_positions(2);
    for (vector& p : positions) {
        // Moves the column at x = 2 to 0.7 across and 0.7 up from x = 1, which makes the 45 degree
        // fold. That exceeds every crease angle in display_cases.
        if (p.x > 1.5f) p = vector(1.7f, p.y, 0.7f);
    }
    positions.emplace_back(0.5f, -1.0f, 0.0f);
    std::vector<face> faces = grid_faces(2);
    // Vertex 9 is the one just appended after the 9 grid corners. The triangle runs 1 to 0 where
    // the first quad runs 0 to 1, so both face +z.
    faces.emplace_back(1, 0, 9, nullptr, false);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        face& f = faces[i];
        if (i % 2 == 0) f.material = m;
        if (!c.uvs) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            const vector& p = positions[static_cast<std::size_t>(f.vertex_indices[k])];
            // The shift by face index gives neighbours different uvs at a shared corner: at x = 1,
            // face 0 has u = 0.5 and face 1 has 0.6.
            f.uv_list[k] = uv(p.x / 2.0f + 0.1f * static_cast<float>(i), p.y / 2.0f);
        }
    }
    polygon_mesh* mesh = test::make_mesh(positions, faces);
    mesh->set_crease_angle(c.crease_angle);
    // The column at x = 0 lies within the tolerance of 1 and is snapped onto the plane.
    mesh->set_mirror_pos(-0.7f);
    mesh->set_mirror_dir(c.mirror);
    mesh->set_thickness(c.thickness);
    mesh->set_subdiv_level(c.subdiv_level);
    return mesh;
}

polygon_mesh* mesh_of_display(const polygon_mesh& mesh)
{
    std::vector<vertex> vertices;
    std::vector<edge> edges;
    std::vector<face> faces;
    mesh.inner_mesh().get_elements(vertices, edges, faces);
    auto* own = new polygon_mesh();
    own->set_crease_angle(mesh.crease_angle());
    polygon_mesh_elements e(own);
    // The edges are copied rather than rebuilt as in make_mesh, because the copied faces hold
    // indices into exactly this edge array.
    e.vertices() = vertices;
    e.edges() = edges;
    e.faces() = faces;
    return own;
}

// The slot keeps `this`, so the log has to stay where it was constructed while connected. The
// destructor disconnects it before the names go away.
event_log::event_log(polygon_mesh& mesh)
    : connection_(mesh.property_changed.connect([this](property_event_args e) { names_.push_back(e.name()); }))
{
}

// Has the type of event_log::names(), so comparing the two checks order and repeats as well as the
// names.
const std::vector<std::string>& element_events()
{
    static const std::vector<std::string> names{"vertex_count",      "edge_count", "face_count",
                                                "element_position",  "element_structure",
                                                "uv_position",       "uv_structure", "skin_weights"};
    return names;
}

} // namespace pelarn::test
