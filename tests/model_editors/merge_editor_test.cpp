// The merge tool headless: the right click, Enter and Space merge the selected points
// of each selected mesh into one, all meshes in one undo step that takes them back bit
// for bit; near points gather only around selected points; other keys do nothing.
#include <wx/defs.h>

#include "core/history.h"
#include "model_editors/merge_editor.h"
#include "model_editors/topology_editor_fixture.h"

namespace pelarn::test {
namespace {

class merge_editor_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        editor = install<merge_editor>();
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        view = axis_view();
    }

    merge_editor* editor = nullptr;
    std::unique_ptr<model_view> view;
};

TEST_F(merge_editor_test, one_right_click_merges_each_meshs_selected_points_in_one_step)
{
    // Two grids of one quad each, at (+-5, +-5); the second one 100 units to the right.
    polygon_mesh* first = add_plane_grid(1);
    polygon_mesh* second = add_plane_grid(1);
    matrix moved;
    moved.set_column_vector(3, vector(100, 0, 0));
    second->set_globalization_matrix(moved);
    first->set_select(true);
    history::instance().clear();
    for (polygon_mesh* m : {first, second})
        for (int i : {0, 1, 2}) m->select_element(i, true);
    const mesh_arrays first_before = mesh_arrays::of(*first);
    const mesh_arrays second_before = mesh_arrays::of(*second);

    editor->on_right_click(*view);
    EXPECT_EQ(step_names(), std::vector<std::string>{"merge"});
    for (polygon_mesh* m : {first, second}) {
        // The three corners (-5, -5), (5, -5), (-5, 5) become one at their mean; the
        // fourth corner stays; the quad is gone with its three corners.
        ASSERT_EQ(m->vertex_count(), 2);
        std::vector<vector> p = positions(*m);
        std::sort(p.begin(), p.end(), [](const vector& a, const vector& b) { return a.x < b.x; });
        EXPECT_TRUE(near_vector(p[0], vector(-5.0f / 3.0f, -5.0f / 3.0f, 0)));
        EXPECT_EQ(p[1], vector(5, 5, 0));
        EXPECT_EQ(m->face_count(), 0);
    }
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*first) == first_before);
    EXPECT_TRUE(mesh_arrays::of(*second) == second_before);
}

TEST_F(merge_editor_test, enter_and_space_merge_and_other_keys_do_nothing)
{
    polygon_mesh* mesh = add_plane_grid(2);
    for (const int code : {int(WXK_ESCAPE), int('A'), int(WXK_DELETE)}) {
        mesh->select_element(0, true);
        mesh->select_element(1, true);
        press_key(*editor, *view, code);
        EXPECT_EQ(mesh->vertex_count(), 9) << code;
    }
    press_key(*editor, *view, WXK_RETURN);
    EXPECT_EQ(mesh->vertex_count(), 8);
    mesh->select_all_elements(false, all_elements);
    mesh->select_element(2, true);
    mesh->select_element(5, true);
    press_key(*editor, *view, WXK_SPACE);
    EXPECT_EQ(mesh->vertex_count(), 7);
    EXPECT_EQ(step_names(), (std::vector<std::string>{"merge", "merge"}));
}

TEST_F(merge_editor_test, with_nothing_selected_no_undo_step_is_made)
{
    polygon_mesh* mesh = add_plane_grid(2);
    editor->on_right_click(*view);
    press_key(*editor, *view, WXK_SPACE);
    mesh->set_select(false);
    mesh->select_element(0, true);
    mesh->select_element(1, true);
    editor->merge();
    editor->merge_near_points();
    EXPECT_EQ(mesh->vertex_count(), 9);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(merge_editor_test, near_points_gather_around_selected_points_only)
{
    polygon_mesh* mesh = add_plane_grid(2);
    // Only vertex 0 (-10, -10) is selected. Its neighbours 1 (0, -10) and 3 (-10, 0)
    // lie 10 away; vertex 4 (0, 0) lies 14.1 away.
    mesh->select_element(0, true);
    const mesh_arrays before = mesh_arrays::of(*mesh);
    editor->set_neighbor_threshold(5.0f);
    editor->merge_near_points();
    EXPECT_EQ(mesh->vertex_count(), 9);
    EXPECT_EQ(history::instance().count(), 0);
    // Within 10.5 the selected vertex takes in both neighbours at their mean. The
    // unselected vertices start no group of their own, though 4 and 5 lie 10 apart.
    editor->set_neighbor_threshold(10.5f);
    editor->merge_near_points();
    ASSERT_EQ(mesh->vertex_count(), 7);
    EXPECT_TRUE(near_vector(mesh->vertices()[0].pos, vector(-20.0f / 3.0f, -20.0f / 3.0f, 0)));
    int unmoved = 0;
    for (const vector& p : {vector(10, -10, 0), vector(0, 0, 0), vector(10, 0, 0), vector(-10, 10, 0),
                            vector(0, 10, 0), vector(10, 10, 0)})
        for (const vertex& v : mesh->vertices()) unmoved += v.pos == p ? 1 : 0;
    EXPECT_EQ(unmoved, 6);
    EXPECT_EQ(step_names(), std::vector<std::string>{"merge_near_points"});
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*mesh) == before);
}

} // namespace
} // namespace pelarn::test
