// What a mesh tells the views after an edit, undo or redo: the vertices moved and the
// faces whose drawing records changed when only vertices moved, nothing otherwise.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/history.h"
#include "models/mesh_normals.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn::test {
namespace {

class mesh_position_changes_test : public mesh_test {
protected:
    // A 6 x 6 grid of quads: vertex (x, y) is 7 y + x, face (x, y) is 6 y + x.
    void SetUp() override
    {
        mesh_test::SetUp();
        mesh = add_mesh(grid_positions(6), grid_faces(6));
    }

    // The bits of what each face's records are made of: its corners' positions, its
    // normal and its corners' normals.
    std::vector<std::string> face_records() const
    {
        std::vector<std::string> out;
        for (const face& f : mesh->faces()) {
            std::string bits;
            const auto add = [&bits](const vector& v) { bits.append(reinterpret_cast<const char*>(&v), sizeof v); };
            for (int k = 0; k < f.angle_count; ++k) {
                add(mesh->vertices()[f.vertex_indices[k]].pos);
                add(corner_normal(mesh->vertices(), mesh->edges(), f, k));
            }
            add(f.normal);
            out.push_back(bits);
        }
        return out;
    }

    void lift(const std::vector<int>& vertices, float z)
    {
        polygon_mesh_elements e(mesh);
        for (const int v : vertices) e.vertices()[v].pos.z += z;
    }

    polygon_mesh* mesh = nullptr;
};

// The faces with a corner on a face around vertex (x, y) = (3, 3): x and y from 1 to 4.
std::vector<int> faces_around_centre()
{
    std::vector<int> out;
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x) out.push_back(6 * y + x);
    return out;
}

TEST_F(mesh_position_changes_test, a_move_reports_every_face_whose_records_change_and_no_other)
{
    struct step {
        const char* name;
        std::function<void()> apply;
    };
    const step steps[] = {
        {"move", [&] { lift({24}, 0.5f); }},
        {"undo", [&] { ASSERT_TRUE(history::instance().undo()); }},
        {"redo", [&] { ASSERT_TRUE(history::instance().redo()); }},
    };
    for (const step& s : steps) {
        const std::vector<std::string> before = face_records();
        const std::uint64_t since = mesh->drawing_revision();
        s.apply();
        std::vector<int> vertices, faces;
        ASSERT_TRUE(mesh->moves_since(since, vertices, faces)) << s.name;
        EXPECT_EQ(vertices, std::vector<int>{24}) << s.name;
        EXPECT_EQ(faces, faces_around_centre()) << s.name;
        // The report holds every face whose records changed: the faces at the vertex,
        // and the faces around them, whose corners' normals follow the moved faces'.
        const std::vector<std::string> after = face_records();
        for (int i = 0; i < mesh->face_count(); ++i) {
            const bool reported = std::find(faces.begin(), faces.end(), i) != faces.end();
            if (!reported) {
                EXPECT_EQ(before[i], after[i]) << s.name << ", face " << i;
            }
        }
        // Faces two steps away changed too (here: face (1, 1), at the corner (2, 2)).
        EXPECT_NE(before[7], after[7]) << s.name;
    }
}

TEST_F(mesh_position_changes_test, moves_in_a_row_report_all_they_moved)
{
    const std::uint64_t since = mesh->drawing_revision();
    lift({0}, 1.0f);
    lift({48}, 1.0f);
    std::vector<int> vertices, faces;
    ASSERT_TRUE(mesh->moves_since(since, vertices, faces));
    EXPECT_EQ(vertices, (std::vector<int>{0, 48}));
    // Faces (0, 0), (1, 0), (0, 1), (1, 1) and the same at the far corner.
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 6, 7, 28, 29, 34, 35}));
    // An edit that changes nothing moves nothing.
    const std::uint64_t after_moves = mesh->drawing_revision();
    { polygon_mesh_elements e(mesh); }
    ASSERT_TRUE(mesh->moves_since(after_moves, vertices, faces));
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(faces.empty());
}

TEST_F(mesh_position_changes_test, back_states_after_moves_are_those_worked_out_afresh)
{
    // Above the grid's centre, looking down: every face faces the eye at first.
    const vector eye(3, 3, 10), down(0, 0, -1);
    mesh->update_back_vertices(eye, down, false);
    struct step {
        const char* name;
        std::function<void()> apply;
        int back;  // vertices on the far side afterwards
    };
    const step steps[] = {
        // A spike above the eye: its sides turn their backs to the eye, and its tip
        // stands on them alone.
        {"spike", [&] { lift({24}, 40.0f); }, 1},
        {"undo", [&] { ASSERT_TRUE(history::instance().undo()); }, 0},
        {"redo", [&] { ASSERT_TRUE(history::instance().redo()); }, 1},
        {"two corners move too", [&] { lift({0, 48}, -5.0f); }, 1},
        {"undo of the corners", [&] { ASSERT_TRUE(history::instance().undo()); }, 1},
        {"undo of the spike", [&] { ASSERT_TRUE(history::instance().undo()); }, 0},
    };
    for (const step& s : steps) {
        s.apply();
        mesh->update_back_vertices(eye, down, false);
        // A copy knows nothing of the moves and works every state out again.
        polygon_mesh fresh(*mesh);
        fresh.update_back_vertices(eye, down, false);
        int back = 0;
        for (int i = 0; i < mesh->vertex_count(); ++i) {
            EXPECT_EQ(mesh->vertices()[i].visibility, fresh.vertices()[i].visibility) << s.name << ", vertex " << i;
            back += mesh->vertices()[i].visibility == visibility::back ? 1 : 0;
        }
        EXPECT_EQ(back, s.back) << s.name;
    }
}

TEST_F(mesh_position_changes_test, every_other_change_is_no_move)
{
    struct change_case {
        const char* name;
        std::function<void()> apply;
    };
    const change_case cases[] = {
        {"a move and a selection in one edit",
         [&] {
             polygon_mesh_elements e(mesh);
             e.vertices()[24].pos.z = 1.0f;
             e.faces()[3].select = true;
         }},
        {"a vertex fixed", [&] { mesh->fix_vertices(false); }},
        {"a vertex hidden",
         [&] {
             mesh->select_element(24, true);
             mesh->hide_selected_vertices();
         }},
        {"a face added",
         [&] {
             polygon_mesh_elements e(mesh);
             e.faces().push_back(face(0, 1, 8, nullptr, false));
         }},
        {"a corner's uv",
         [&] {
             polygon_mesh_elements e(mesh);
             e.faces()[0].uv_list[0] = uv(0.5f, 0.5f);
         }},
        {"a move not recorded",
         [&] {
             polygon_mesh_elements e(mesh);
             e.vertices()[24].pos.z = 2.0f;
             e.set_record(false);
         }},
        {"the crease angle", [&] { mesh->set_crease_angle(10.0f); }},
        {"the undo of a change that is no move", [&] { ASSERT_TRUE(history::instance().undo()); }},
    };
    for (const change_case& c : cases) {
        const std::uint64_t since = mesh->drawing_revision();
        c.apply();
        std::vector<int> vertices, faces;
        EXPECT_NE(mesh->drawing_revision(), since) << c.name;
        EXPECT_FALSE(mesh->moves_since(since, vertices, faces)) << c.name;
    }
}

} // namespace
} // namespace pelarn::test
