// The display mesh as the mesh rebuilds it: which aids run, in which order, and the
// element counts and structure they give.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "models/inner_mesh.h"
#include "models/mesh_structure_checks.h"
#include "models/mesh_test_fixture.h"
#include "models/mesh_normals.h"
#include "models/mesh_subdivision.h"
#include "models/polygon_mesh_elements.h"
#include "models/polygon_mesh_render_geometry.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/rendering_triangle.h"

namespace pelarn::test {
namespace {

enum class shape { quad, cube, grid };

// A 4 x 4 quad in the plane y = 0 facing +y, corners (0,0,0) (0,0,4) (4,0,4) (4,0,0).
std::vector<vector> quad_positions() { return {{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}}; }
std::vector<face> quad_faces() { return {face(0, 1, 2, 3, nullptr, false)}; }

// The table below fills this aggregate by position, so the field order is part of every row. The
// three counts are neighbouring ints, and swapping two of them would still compile.
struct rebuild_case {
    std::string name;
    shape base;
    // Number of passes, 0 for none. On a mesh of quads each pass turns V, E, F into V + E + F, 2 E
    // + 4 F and 4 F: the cube's 8, 12, 6 become 26, 48, 24 and then 98, 192, 96.
    int subdiv_level;
    mesh_mirror_dir mirror_dir;
    // Coordinate of the mirror plane on the mirrored axis. Vertices lying on the plane are shared
    // by both halves: the quad mirrored at x = 0 keeps 2 of its 4 vertices in common, so it has 6
    // vertices and 7 edges. At x = 10 the cube is clear of the plane and everything doubles.
    float mirror_pos;
    // Joins the open borders of the two halves with new faces. For the quad at x = 0 that adds 2
    // edges between the far corners and 3 faces, a quad across and a triangle at each end: 7 edges
    // become 9 and 2 faces become 5.
    bool interpolate;
    // 0 turns the aid off; the sign does not change the counts. The surface is doubled and each
    // border edge gets a side face, so the quad gives 2 + 4 faces, while the closed cube has no
    // border and gives just 6 + 6.
    float thickness;
    int vertices;
    int edges;
    int faces;
    // False where edges are shared by more than two faces, so no orientation holds.
    bool manifold;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// otherwise it would fall back to the bytes of the struct.
void PrintTo(const rebuild_case& c, std::ostream* os) { *os << c.name; }

class display_mesh_rebuild_test : public mesh_test, public ::testing::WithParamInterface<rebuild_case> {
protected:
    // Builds a new base mesh for each case, owned by the caller, so settings made in one case
    // cannot reach another.
    static std::unique_ptr<polygon_mesh> make(shape s)
    {
        switch (s) {
        case shape::quad: return std::unique_ptr<polygon_mesh>(make_mesh(quad_positions(), quad_faces()));
        case shape::cube: {
            // The unit cube scaled to 4, so the mirror's tolerance of 1 does not reach
            // across it.
            std::vector<vector> positions = cube_positions();
            for (vector& p : positions) p *= 4.0f;
            return std::unique_ptr<polygon_mesh>(make_mesh(positions, cube_faces()));
        }
        case shape::grid: return std::unique_ptr<polygon_mesh>(make_mesh(grid_positions(2), grid_faces(2)));
        }
        // Reached only by a value outside the enumerators; it gives the function a return on every
        // path. The test dereferences the result without checking, so a new shape needs its own
        // case above.
        return nullptr;
    }
};

TEST_P(display_mesh_rebuild_test, gives_the_counts_and_a_well_formed_mesh)
{
    const rebuild_case& c = GetParam();
    auto mesh = make(c.base);
    // The mirror's position and interpolation are set before its direction switches it on, and the
    // display mesh is read only after the last setter, when all the settings of the case are in
    // place.
    mesh->set_mirror_pos(c.mirror_pos);
    mesh->set_mirror_interpolate(c.interpolate);
    mesh->set_thickness(c.thickness);
    mesh->set_subdiv_level(c.subdiv_level);
    mesh->set_mirror_dir(c.mirror_dir);

    const inner_mesh& display = mesh->inner_mesh();
    EXPECT_EQ(static_cast<int>(display.vertices().size()), c.vertices);
    EXPECT_EQ(static_cast<int>(display.edges().size()), c.edges);
    EXPECT_EQ(static_cast<int>(display.faces().size()), c.faces);
    // The row without any aid expects zero counts, and there the display mesh must also report
    // that it has no elements.
    EXPECT_EQ(display.has_elements(), c.vertices > 0);
    EXPECT_EQ(edge_rule_fault(display.vertices(), display.edges(), display.faces()), "");
    // Mirroring the cube at its own side x = 0 keeps both coincident side faces, so each of the 4
    // seam edges has four faces and cannot be run through once in each direction.
    if (c.manifold) {
        EXPECT_EQ(orientation_faults(display.edges(), display.faces()), 0);
    }
    // Also guards the index below: faces()[0] does not exist in the empty case.
    if (display.has_elements()) {
        EXPECT_EQ(display.crease_angle(), mesh->crease_angle());
        EXPECT_FALSE(display.faces()[0].normal == vector()) << "normals not computed";
    }
}

const mesh_mirror_dir none = mesh_mirror_dir::none;
const mesh_mirror_dir mx = mesh_mirror_dir::x;
const mesh_mirror_dir my = mesh_mirror_dir::y;
const mesh_mirror_dir mz = mesh_mirror_dir::z;

// Each name becomes part of a test name, so it must be unique and use only letters, digits and
// underscores. The last row chains all three aids: the mirror gives 6 vertices, 7 edges, 2 faces;
// thickness gives 12 vertices, 14 + 6 = 20 edges and 4 + 6 = 10 faces; one pass then gives 12 + 20
// + 10 = 42 vertices, 40 + 40 = 80 edges and 40 faces.
INSTANTIATE_TEST_SUITE_P(
    cases, display_mesh_rebuild_test,
    ::testing::Values(
        rebuild_case{"no_aid_leaves_it_empty", shape::cube, 0, none, 0, false, 0, 0, 0, 0, true},
        rebuild_case{"quad_level_1", shape::quad, 1, none, 0, false, 0, 9, 12, 4, true},
        rebuild_case{"quad_level_2", shape::quad, 2, none, 0, false, 0, 25, 40, 16, true},
        rebuild_case{"grid_level_1", shape::grid, 1, none, 0, false, 0, 25, 40, 16, true},
        rebuild_case{"cube_level_1", shape::cube, 1, none, 0, false, 0, 26, 48, 24, true},
        rebuild_case{"cube_level_2", shape::cube, 2, none, 0, false, 0, 98, 192, 96, true},
        rebuild_case{"cube_level_3", shape::cube, 3, none, 0, false, 0, 386, 768, 384, true},
        rebuild_case{"cube_level_4", shape::cube, 4, none, 0, false, 0, 1538, 3072, 1536, true},
        rebuild_case{"cube_mirror_x_away", shape::cube, 0, mx, 10, false, 0, 16, 24, 12, true},
        rebuild_case{"cube_mirror_x_on_a_side", shape::cube, 0, mx, 0, false, 0, 12, 20, 12, false},
        rebuild_case{"cube_mirror_y_through_the_middle", shape::cube, 0, my, 2, false, 0, 16, 24, 12, true},
        rebuild_case{"quad_mirror_y_in_its_plane", shape::quad, 0, my, 0, false, 0, 4, 4, 2, true},
        rebuild_case{"quad_mirror_x_on_an_edge", shape::quad, 0, mx, 0, false, 0, 6, 7, 2, true},
        rebuild_case{"quad_mirror_x_interpolated", shape::quad, 0, mx, 0, true, 0, 6, 9, 5, true},
        rebuild_case{"quad_mirror_z_interpolated_closes_a_box", shape::quad, 0, mz, -3, true, 0, 8, 12, 6, true},
        rebuild_case{"quad_thickness", shape::quad, 0, none, 0, false, 1, 8, 12, 6, true},
        rebuild_case{"quad_negative_thickness", shape::quad, 0, none, 0, false, -1, 8, 12, 6, true},
        rebuild_case{"cube_thickness_adds_no_sides", shape::cube, 0, none, 0, false, 1, 16, 24, 12, true},
        rebuild_case{"mirror_thickness_and_level_1", shape::quad, 1, mx, 0, false, 1, 42, 80, 40, true}),
    [](const ::testing::TestParamInfo<rebuild_case>& info) { return info.param.name; });

TEST_F(mesh_test, display_mesh_steps_run_mirror_then_thickness_then_subdivision)
{
    // The mirrored quad pair is thickened as one shell (no side face along the seam)
    // and the shell is subdivided into a closed surface.
    std::unique_ptr<polygon_mesh> mesh(make_mesh(quad_positions(), quad_faces()));
    mesh->set_mirror_dir(mesh_mirror_dir::x);
    mesh->set_thickness(1.0f);
    const inner_mesh& display = mesh->inner_mesh();
    // 2 fronts, 2 backs and 6 sides. Thickening first would give a box of 6 faces and 12 after the
    // mirror, with two of them inside the seam.
    EXPECT_EQ(display.faces().size(), 10u);
    for (int uses : faces_per_edge(display.edges(), display.faces())) EXPECT_EQ(uses, 2);
    // The reference taken above stays valid through the rebuild and now shows the subdivided
    // shell. That subdivision comes after thickness shows in the 40 faces of the table's last row:
    // subdividing the pair first would give 8 faces and 12 border edges, hence 8 + 8 + 12 = 28.
    mesh->set_subdiv_level(1);
    for (int uses : faces_per_edge(display.edges(), display.faces())) EXPECT_EQ(uses, 2);
}

TEST_F(mesh_test, display_mesh_shows_back_vertices_and_no_face_selection_but_keeps_the_rest)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(quad_positions(), quad_faces()));
    {
        polygon_mesh_elements e(mesh.get());
        e.vertices()[0].visibility = visibility::back;
        e.vertices()[1].visibility = visibility::hidden;
    }
    // The selections and visibilities are set before the thickness, so the display mesh that the
    // thickness calls for is built from them.
    mesh->set_vertex_select(2, true);
    mesh->set_face_select(0, true);
    mesh->set_thickness(1.0f);

    const inner_mesh& display = mesh->inner_mesh();
    EXPECT_EQ(display.vertices()[0].visibility, visibility::shown);
    EXPECT_EQ(display.vertices()[1].visibility, visibility::hidden);
    EXPECT_TRUE(display.vertices()[2].select);
    // Display face 0 is the front sheet's copy of the selected mesh face 0, so the flag was
    // dropped on the way and not merely looked up on another face.
    EXPECT_FALSE(display.faces()[0].select);
    // The editable mesh keeps its own view state.
    EXPECT_EQ(mesh->vertices()[0].visibility, visibility::back);
    EXPECT_TRUE(mesh->faces()[0].select);
}

TEST_F(mesh_test, display_mesh_is_emptied_when_the_last_aid_goes_and_the_mesh_is_left_alone)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    const std::string before = mesh_dump(*mesh);
    mesh->set_subdiv_level(2);
    mesh->set_thickness(0.5f);
    EXPECT_TRUE(mesh->inner_mesh().has_elements());
    // The thickness is still on here, so this step alone must not empty the display mesh; only the
    // next one removes the last aid.
    mesh->set_subdiv_level(0);
    mesh->set_thickness(0.0f);
    EXPECT_FALSE(mesh->inner_mesh().has_elements());
    EXPECT_TRUE(mesh->inner_mesh().edges().empty());
    EXPECT_TRUE(mesh->inner_mesh().faces().empty());
    EXPECT_EQ(mesh_dump(*mesh), before);
}

TEST_F(mesh_test, inner_mesh_starts_empty_with_a_crease_angle_of_180_and_copies_its_arrays_out)
{
    inner_mesh display;
    EXPECT_FALSE(display.has_elements());
    EXPECT_EQ(display.crease_angle(), 180.0f);

    std::unique_ptr<polygon_mesh> mesh(make_mesh(quad_positions(), quad_faces()));
    display.copy_from(mesh.get());
    display.subdivide();
    // The arrays start with sizes that are wrong in both directions, so the checks below show that
    // get_elements replaces old contents: 1 vertex grows to 4 + 4 + 1 = 9, and 7 faces shrink to
    // 4.
    std::vector<vertex> vertices(1);
    std::vector<edge> edges;
    std::vector<face> faces(7);
    display.get_elements(vertices, edges, faces);
    EXPECT_EQ(vertices.size(), 9u);
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_EQ(faces.size(), 4u);
    display.clear();
    EXPECT_FALSE(display.has_elements());
    EXPECT_TRUE(display.faces().empty());
}

TEST_F(mesh_test, a_display_mesh_made_smaller_does_not_hold_the_larger_ones_storage)
{
    plain_test_material m;
    const display_case mirrored{"mirror, uvs", true, mesh_mirror_dir::x, 0.0f, 3, 30.0f};
    const std::unique_ptr<polygon_mesh> mesh(display_case_mesh(mirrored, &m));
    const display_elements& display = mesh->inner_mesh().elements();
    ASSERT_FALSE(display.face_uvs.empty());
    // Taken as a value, because display is a reference and shows the smaller mesh after the next
    // line.
    const std::size_t level_3_faces = display.faces.size();
    mesh->set_subdiv_level(0);
    // The mirror stays on, so the display mesh shrinks without becoming empty. Three passes make 4
    // * 4 * 4 = 64 faces from a quad and 3 * 4 * 4 = 48 from a triangle, both well beyond the
    // factor of 16.
    ASSERT_LT(display.faces.size() * 16, level_3_faces);
    // Up to twice the size is allowed as slack for vector growth; storage kept from level 3 would
    // exceed it many times over.
    EXPECT_LE(display.vertices.capacity(), 2 * display.vertices.size());
    EXPECT_LE(display.edges.capacity(), 2 * display.edges.size());
    EXPECT_LE(display.faces.capacity(), 2 * display.faces.size());
    EXPECT_LE(display.face_uvs.capacity(), 2 * display.face_uvs.size());
}

// Every triangle the renderer gets: corner positions, normals and uvs bit for bit, and
// the material.
std::string render_dump(const polygon_mesh& mesh)
{
    rendering_scene_data data;
    build_polygon_mesh_render_data(mesh, data);
    std::ostringstream out;
    // Hexadecimal output writes a float without rounding, so equal strings mean equal values, and
    // 0 and -0 stay distinct.
    out << std::hexfloat;
    for (const rendering_triangle& t : data.triangles()) {
        for (int k = 0; k < 3; ++k) {
            const vector& p = t.position(k);
            const vector& n = t.normal(k);
            out << p.x << ',' << p.y << ',' << p.z << '/' << n.x << ',' << n.y << ',' << n.z << '/' << t.uv(k).u
                << ',' << t.uv(k).v << ' ';
        }
        // Triangles are written in the order they arrive, so two dumps match only if the sequence
        // matches too. Materials must be the same object in both meshes, not just alike.
        out << t.material << '\n';
    }
    return out.str();
}

TEST_F(mesh_test, a_display_mesh_renders_as_its_arrays_given_as_a_meshs_own)
{
    plain_test_material m;
    for (const display_case& c : display_cases()) {
        const std::unique_ptr<polygon_mesh> shown(display_case_mesh(c, &m));
        // Makes sure every case has side edges, so that the comparison covers the normals the
        // display mesh stores for them.
        ASSERT_FALSE(shown->inner_mesh().elements().side_edges.empty()) << c.name;
        const std::unique_ptr<polygon_mesh> own(mesh_of_display(*shown));
        // The second mesh has no aid, so it is rendered from its own arrays and gives an
        // independent reference for the first.
        ASSERT_FALSE(own->inner_mesh().has_elements());
        const std::string rendered = render_dump(*shown);
        EXPECT_EQ(rendered, render_dump(*own)) << c.name;
    }
}

// The frozen records against the display's own arrays, read field by field rather than
// through the conversion the freeze itself uses: every corner uv the display draws, and
// at every side edge the normal the display's corners read, which the freeze derives
// afresh from the faces.
void expect_freeze_keeps_what_the_display_shows(const display_elements& display, const std::vector<edge>& frozen_edges,
                                                const std::vector<face>& frozen_faces, const display_case& c)
{
    // Must hold before the loops index both arrays together. A failing ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(frozen_faces.size(), display.faces.size()) << c.name;
    EXPECT_EQ(display.face_uvs.empty(), !c.uvs) << c.name << ": the display keeps the corner uvs of a mapped mesh";
    if (!display.face_uvs.empty()) {
        for (std::size_t f = 0; f < frozen_faces.size(); ++f)
            for (int k = 0; k < frozen_faces[f].angle_count; ++k) {
                const uv& shown = display.face_uvs[f][static_cast<std::size_t>(k)];
                ASSERT_EQ(frozen_faces[f].uv_list[static_cast<std::size_t>(k)], shown)
                    << c.name << ", face " << f << " corner " << k;
            }
    }
    ASSERT_EQ(display.side_edges.size(), display.side_edge_normals.size()) << c.name;
    for (std::size_t i = 0; i < display.side_edges.size(); ++i) {
        // side_edges holds edge indices, and side_edge_normals runs parallel to it: entry i of
        // both belongs to the same edge.
        const vector& frozen = frozen_edges[static_cast<std::size_t>(display.side_edges[i])].normal;
        // Rules out a match between two normals that were never filled in.
        ASSERT_GT(frozen.length(), 0.5f) << c.name << ", side edge " << display.side_edges[i];
        ASSERT_EQ(display.side_edge_normals[i], frozen) << c.name << ", side edge " << display.side_edges[i];
    }
}

TEST_F(mesh_test, the_freeze_of_a_subdivided_display_mesh_gives_the_records_of_passes_over_editable_records)
{
    // What a subdivision of the editable records followed by calc_normals gives, every
    // edge normal included, though the display mesh keeps only those beside creases.
    plain_test_material m;
    for (const display_case& c : display_cases()) {
        if (c.subdiv_level == 0) continue;
        const std::unique_ptr<polygon_mesh> shown(display_case_mesh(c, &m));
        const display_elements& display = shown->inner_mesh().elements();
        ASSERT_FALSE(display.side_edges.empty()) << c.name;
        ASSERT_LT(display.side_edges.size() * 2, display.edges.size()) << c.name;
        // The staged copy after the mirror and the thickness: editable records.
        inner_mesh staged;
        // Repeats the steps of the mesh's own rebuild in the same order, mirror before thickness,
        // with the mirror's tolerance of 1 and no interpolation. If the rebuild changes, this
        // sequence has to follow.
        staged.copy_from(shown.get());
        if (c.mirror != mesh_mirror_dir::none)
            staged.mirror(static_cast<int>(c.mirror), shown->mirror_pos(), 1.0f, false);
        if (c.thickness != 0.0f) staged.make_thickness(c.thickness);
        std::vector<vertex> vertices;
        std::vector<edge> edges;
        std::vector<face> faces;
        staged.get_elements(vertices, edges, faces);
        // The passes into display records, expanded: the display mesh keeps only the
        // side edges' normals, and the freeze must give back every one.
        mesh_subdivision passes;
        display_elements subdivided;
        // Reads the three arrays as the unsubdivided input. The expansion after it writes its
        // result into the same arrays, so the two calls cannot change places.
        passes.subdivide_into(vertices, edges, faces, subdivided, c.subdiv_level, nullptr);
        expand_display_elements(subdivided, vertices, edges, faces);
        calc_normals(vertices, edges, faces, c.crease_angle);
        std::vector<vertex> got_vertices;
        std::vector<edge> got_edges;
        std::vector<face> got_faces;
        shown->inner_mesh().get_elements(got_vertices, got_edges, got_faces);
        EXPECT_EQ(mesh_dump(got_vertices, got_edges, got_faces), mesh_dump(vertices, edges, faces)) << c.name;
        expect_freeze_keeps_what_the_display_shows(display, got_edges, got_faces, c);
        // A new crease angle derives the display mesh's normals again, without a rebuild.
        const float angle = 2.0f * c.crease_angle;
        shown->set_crease_angle(angle);
        // Works on the arrays already expanded: a crease angle changes normals only, so positions
        // and topology from the first comparison still serve.
        calc_normals(vertices, edges, faces, angle);
        shown->inner_mesh().get_elements(got_vertices, got_edges, got_faces);
        EXPECT_EQ(mesh_dump(got_vertices, got_edges, got_faces), mesh_dump(vertices, edges, faces))
            << c.name << ", crease angle " << angle;
    }
}

} // namespace
} // namespace pelarn::test
