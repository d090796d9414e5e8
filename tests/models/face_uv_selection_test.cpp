// A face keeps its corners' uv selection flags as bits of their own, apart from the
// uvs. Every edit that turns, copies, splits or drops corners must take each flag
// along with its uv. The fixture gives every corner a uv no other corner has and a
// selection that differs between corners 0 and 2 (which a reversal exchanges) and
// between neighbours; after an edit, a corner holding one of those uvs must hold its
// flag, and a corner whose uv the edit made (a mean, a centre) holds none.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/history.h"
#include "models/inner_mesh.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/tools/extrusion_settings.h"
#include "models/tools/uv_mover.h"

namespace pelarn::test {
namespace {

// The corners selected in each fixture face, bit k for corner k. The triangle's fourth
// bit belongs to no corner and must not show up on one.
constexpr unsigned selected_corners[5] = {0b1100, 0b0011, 0b0110, 0b1001, 0b1001};

uv fixture_uv(int f, int k)
{
    return uv(10.0f * static_cast<float>(f) + static_cast<float>(k), 100.0f + static_cast<float>(k * k));
}

// A 2 x 2 grid of quads (vertex (x, y) at index 3 y + x) and a triangle beside it, with
// an extra edge across face 0 from corner 0 to corner 2.
polygon_mesh* selection_fixture()
{
    std::vector<vector> positions = grid_positions(2);
    positions.emplace_back(3.0f, 0.0f, 0.0f);
    std::vector<face> faces = grid_faces(2);
    faces.emplace_back(2, 9, 5, nullptr, false);
    for (int f = 0; f < 5; ++f) {
        for (int k = 0; k < 4; ++k) {
            faces[f].uv_list[k] = fixture_uv(f, k);
            faces[f].set_uv_selected(k, (selected_corners[f] >> k & 1u) != 0);
        }
    }
    return mesh_test::add_mesh(positions, faces, {edge(0, 4)});
}

// Each fixture uv and its corner's flag.
std::map<std::pair<float, float>, bool> flags_by_uv(const std::vector<face>& faces)
{
    std::map<std::pair<float, float>, bool> flags;
    for (const face& f : faces) {
        for (int k = 0; k < f.angle_count; ++k) flags[{f.uv_list[k].u, f.uv_list[k].v}] = f.uv_selected(k);
    }
    return flags;
}

// The faces after the edit; a display mesh's when the edit builds one.
using face_edit = std::function<std::vector<face>(polygon_mesh&)>;

std::vector<face> displayed(polygon_mesh& mesh, const std::function<void(inner_mesh&)>& build)
{
    inner_mesh display;
    display.copy_from(&mesh);
    build(display);
    // The editable records of the display records, uvs and their selections included.
    std::vector<vertex> vertices;
    std::vector<edge> edges;
    std::vector<face> faces;
    expand_display_elements(display.elements(), vertices, edges, faces);
    return faces;
}

struct edit_case {
    std::string name;
    face_edit edit;
    // Faces from this index on are new faces whose uvs are copies made unselected.
    int first_unselected_face = INT_MAX;
};

void PrintTo(const edit_case& c, std::ostream* os) { *os << c.name; }

class face_uv_selection_test : public mesh_test, public testing::WithParamInterface<edit_case> {};

TEST_P(face_uv_selection_test, every_corner_keeps_the_selection_of_the_uv_it_holds)
{
    polygon_mesh* mesh = selection_fixture();
    const auto flags = flags_by_uv(mesh->faces());
    ASSERT_EQ(flags.size(), 4u * 4u + 3u);
    const std::vector<face> faces = GetParam().edit(*mesh);

    int held = 0;
    int selected = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const face& f = faces[i];
        for (int k = 0; k < f.angle_count; ++k) {
            const auto found = flags.find({f.uv_list[k].u, f.uv_list[k].v});
            const bool fixture = found != flags.end();
            const bool expected = fixture && static_cast<int>(i) < GetParam().first_unselected_face && found->second;
            EXPECT_EQ(f.uv_selected(k), expected) << "face " << i << " corner " << k << " uv " << f.uv_list[k].u << ','
                                                  << f.uv_list[k].v;
            held += fixture ? 1 : 0;
            selected += f.uv_selected(k) ? 1 : 0;
        }
    }
    // The edit kept fixture corners, and some of them selected.
    EXPECT_GT(held, 0);
    EXPECT_GT(selected, 0);
}

const edit_case edit_cases[] = {
    {"reverse_faces",
     [](polygon_mesh& m) {
         m.reverse_faces(false);
         return m.faces();
     }},
    {"split_quad_at_diagonal",
     [](polygon_mesh& m) {
         int diagonal = -1;
         for (int j = 0; j < m.edge_count(); ++j) {
             if (m.edges()[j].vertex_indices == std::array<int, 2>{{0, 4}}) diagonal = j;
         }
         EXPECT_EQ(m.make_faces_at_edge(diagonal, vector(0, 0, -1)), 1);
         EXPECT_EQ(m.face_count(), 6);
         return m.faces();
     }},
    {"merge_drops_a_corner",
     [](polygon_mesh& m) {
         // Vertex 1 onto vertex 0: face 0 loses its corner 1, corners 2 and 3 move down.
         {
             polygon_mesh_elements e(&m);
             e.vertices()[1].pos = vector(0.001f, 0, 0);
         }
         m.merge_near_vertices(0.01f, false);
         EXPECT_EQ(m.faces()[0].angle_count, 3);
         return m.faces();
     }},
    {"extrude_faces",
     [](polygon_mesh& m) {
         m.set_face_select(0, true);
         m.set_face_select(1, true);
         extrusion_settings settings;
         EXPECT_TRUE(m.begin_extrude(settings));
         m.end_extrude(settings);
         EXPECT_GT(m.face_count(), 5);
         return m.faces();
     },
     5},
    {"display_mirror",
     [](polygon_mesh& m) {
         constexpr int x = static_cast<int>(mesh_mirror_dir::x);
         return displayed(m, [](inner_mesh& d) { d.mirror(x, -1.0f, 0.01f, false); });
     }},
    // The back faces follow the five fronts; the side faces after them copy border uvs.
    {"display_thickness", [](polygon_mesh& m) { return displayed(m, [](inner_mesh& d) { d.make_thickness(0.5f); }); },
     10},
    {"display_subdivision", [](polygon_mesh& m) { return displayed(m, [](inner_mesh& d) { d.subdivide(2); }); }},
    {"display_subdivision_with_normals",
     [](polygon_mesh& m) { return displayed(m, [](inner_mesh& d) { d.subdivide_and_calc_normals(2); }); }},
};

INSTANTIATE_TEST_SUITE_P(edits, face_uv_selection_test, testing::ValuesIn(edit_cases),
                         [](const testing::TestParamInfo<edit_case>& info) { return info.param.name; });

class shift_uv : public uv_mover {
public:
    uv moved(const uv& start) const override { return uv(start.u + 0.5f, start.v); }
};

// Selection is view state: undo and redo bring the moved uvs back and forth and leave
// every flag where it is.
TEST_F(mesh_test, a_uv_move_moves_the_selected_corners_and_undo_and_redo_keep_every_flag)
{
    polygon_mesh* mesh = selection_fixture();
    const std::string before = mesh_dump(*mesh);
    mesh->begin_uv_move();
    mesh->move_uvs(shift_uv(), true);
    mesh->end_uv_move();
    for (int f = 0; f < 5; ++f) {
        const face& moved = mesh->faces()[f];
        for (int k = 0; k < moved.angle_count; ++k) {
            const bool selected = (selected_corners[f] >> k & 1u) != 0;
            EXPECT_EQ(moved.uv_selected(k), selected) << f << ' ' << k;
            EXPECT_EQ(moved.uv_list[k].u, fixture_uv(f, k).u + (selected ? 0.5f : 0.0f)) << f << ' ' << k;
        }
    }
    const std::string after = mesh_dump(*mesh);
    ASSERT_NE(after, before);
    history::instance().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    history::instance().redo();
    EXPECT_EQ(mesh_dump(*mesh), after);
}

} // namespace
} // namespace pelarn::test
