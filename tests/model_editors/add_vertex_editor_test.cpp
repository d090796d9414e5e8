// The add-vertex tool headless: clicks build a chain of vertices and edges that closes
// into a face, each click one undo step; the chain ends on the keys, the right click,
// model mode, an undo, and when its mesh or an ancestor leaves the tree.
#include <wx/defs.h>

#include "core/document.h"
#include "core/history.h"
#include "model_editors/add_vertex_editor.h"
#include "model_editors/topology_editor_fixture.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/view/model_view_click_info.h"
#include "core/recording_model_view_drawing.h"

namespace pelarn::test {
namespace {

// Hands mouse presses and keys directly to the add-vertex tool and checks what they do to a mesh,
// to the open chain and to the history. A press has two parts: the point, set as the view's
// current position, and a record of what was hit. The tool keeps its chain between calls: the
// linking target is the mesh being built, null when no chain is open, and the mesh's last vertex
// is the chain's end, -1 when there is none. The tests follow both through each way a chain can
// end.
class add_vertex_editor_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        editor = install<add_vertex_editor>();
        // The tool adds vertices in element mode only, so without this line the clicks in most
        // tests would do nothing.
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        view = axis_view();
    }

    // A press on nothing at the global point p, as the view hands it on.
    void click_at(const vector& p)
    {
        // The click record has no field for the point, so the position must be set before the
        // press is handed over. The null model and the -1 in the record say that nothing was hit.
        model_view::set_current_pos(p);
        model_view_click_info info{view.get(), nullptr, -1, false};
        editor->on_left_down(info);
    }
    void click_on(model* m, int element)
    {
        // The press is placed exactly on the element, as it would be if the user had hit it.
        model_view::set_current_pos(m->element_position(element));
        model_view_click_info info{view.get(), m, element, false};
        editor->on_left_down(info);
    }

    add_vertex_editor* editor = nullptr;
    std::unique_ptr<model_view> view;
};

TEST_F(add_vertex_editor_test, three_clicks_and_a_click_on_the_first_vertex_close_a_triangle)
{
    polygon_mesh* mesh = add_empty_mesh();
    click_at(vector(0, 0, 0));
    click_at(vector(10, 0, 0));
    click_at(vector(10, 10, 0));
    ASSERT_EQ(mesh->vertex_count(), 3);
    // The first click has nothing to join to, so three clicks give two edges and no face yet.
    EXPECT_EQ(mesh->edge_count(), 2);
    EXPECT_EQ(mesh->face_count(), 0);
    EXPECT_EQ(editor->pos(), vector(10, 10, 0));
    EXPECT_EQ(editor->linking_target(), mesh);
    EXPECT_TRUE(editor->tracks_mouse());
    // Taken just before the closing click, to compare with the mesh after the undo.
    const mesh_arrays before_link = mesh_arrays::of(*mesh);

    // Clicking an existing vertex links to it instead of adding one: the third edge joins vertex 2
    // to vertex 0 and closes the loop, which makes the face.
    click_on(mesh, 0);
    EXPECT_EQ(mesh->vertex_count(), 3);
    EXPECT_EQ(mesh->edge_count(), 3);
    ASSERT_EQ(mesh->face_count(), 1);
    EXPECT_EQ(mesh->faces()[0].angle_count, 3);
    EXPECT_EQ(mesh->vertices()[1].pos, vector(10, 0, 0));
    EXPECT_EQ(mesh->vertices()[2].pos, vector(10, 10, 0));
    // The chain goes on from the linked vertex.
    EXPECT_EQ(editor->pos(), vector(0, 0, 0));
    EXPECT_EQ(mesh->last_vertex(), 0);
    EXPECT_EQ(step_names(),
              (std::vector<std::string>{"add vertex", "add vertex", "add vertex", "link vertices"}));

    // One undo takes back only the link, bit for bit, and ends the chain.
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*mesh) == before_link);
    EXPECT_EQ(editor->linking_target(), nullptr);
    EXPECT_FALSE(editor->tracks_mouse());
}

TEST_F(add_vertex_editor_test, without_edges_the_clicks_only_add_points)
{
    polygon_mesh* mesh = add_empty_mesh();
    editor->set_make_edge(false);
    click_at(vector(0, 0, 0));
    click_at(vector(10, 0, 0));
    EXPECT_EQ(mesh->vertex_count(), 2);
    EXPECT_EQ(mesh->edge_count(), 0);
}

TEST_F(add_vertex_editor_test, with_snapping_the_point_lies_on_the_grid)
{
    polygon_mesh* mesh = add_empty_mesh();
    model_editor_manager::instance().set_snapping(true);
    click_at(vector(12, 7, -4));
    ASSERT_EQ(mesh->vertex_count(), 1);
    // Each coordinate goes to the nearest multiple of 10: 12 becomes 10, 7 becomes 10 and -4
    // becomes 0. The chain's own position is the snapped point too, so the next edge starts on the
    // grid.
    EXPECT_EQ(mesh->vertices()[0].pos, vector(10, 10, 0));
    EXPECT_EQ(editor->pos(), vector(10, 10, 0));
}

TEST_F(add_vertex_editor_test, in_model_mode_a_click_adds_nothing_and_ends_the_chain)
{
    polygon_mesh* mesh = add_empty_mesh();
    click_at(vector(0, 0, 0));
    ASSERT_EQ(editor->linking_target(), mesh);
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    click_at(vector(10, 0, 0));
    EXPECT_EQ(mesh->vertex_count(), 1);
    EXPECT_EQ(editor->linking_target(), nullptr);
    EXPECT_EQ(mesh->last_vertex(), -1);
    // The one step is the first click's, so ending the chain records nothing.
    EXPECT_EQ(history::instance().count(), 1);
}

TEST_F(add_vertex_editor_test, the_chain_ends_on_enter_escape_space_and_the_right_click_but_not_on_other_keys)
{
    polygon_mesh* mesh = add_empty_mesh();
    // Space with no chain open does nothing.
    press_key(*editor, *view, WXK_SPACE);
    EXPECT_EQ(history::instance().count(), 0);
    // The -1 is no key code but stands for the right click, so the four ways to end a chain share
    // one body.
    for (const int code : {int(WXK_RETURN), int(WXK_ESCAPE), int(WXK_SPACE), -1}) {
        // The x coordinate grows with the vertex count, 0, 10, 20 and 30, so no point falls on an
        // earlier one.
        click_at(vector(static_cast<float>(mesh->vertex_count()) * 10.0f, 0, 0));
        ASSERT_EQ(editor->linking_target(), mesh);
        press_key(*editor, *view, 'A');
        EXPECT_EQ(editor->linking_target(), mesh) << code;
        if (code < 0)
            editor->on_right_click(*view);
        else
            press_key(*editor, *view, code);
        EXPECT_EQ(editor->linking_target(), nullptr) << code;
        EXPECT_EQ(mesh->last_vertex(), -1) << code;
    }
    // Each chain had one point: no edge joins them.
    EXPECT_EQ(mesh->vertex_count(), 4);
    EXPECT_EQ(mesh->edge_count(), 0);
}

TEST_F(add_vertex_editor_test, a_click_on_another_mesh_ends_the_old_chain_and_starts_one_there)
{
    polygon_mesh* first = add_empty_mesh();
    click_at(vector(0, 0, 0));
    // A grid of size 1 has four vertices, 0 to 3, so the next one added gets index 4.
    polygon_mesh* grid = add_plane_grid(1);
    // This click only picks the starting vertex; the grid gains a vertex with the click after it.
    click_on(grid, 3);
    EXPECT_EQ(first->last_vertex(), -1);
    EXPECT_EQ(editor->linking_target(), grid);
    EXPECT_EQ(editor->pos(), vector(5, 5, 0));
    // A click on nothing now goes to the grid, joined to its vertex 3.
    click_at(vector(20, 20, 0));
    EXPECT_EQ(first->vertex_count(), 1);
    ASSERT_EQ(grid->vertex_count(), 5);
    EXPECT_GE(edge_between(*grid, 3, 4), 0);
}

TEST_F(add_vertex_editor_test, removing_the_mesh_or_a_group_holding_it_ends_the_chain)
{
    for (const bool through_group : {false, true}) {
        // Clears what the pass before left selected, so that the clicks go to the mesh added next.
        for (model* m : model::all()) m->set_select(false);
        polygon_mesh* mesh = add_empty_mesh();
        model* removed = mesh;
        if (through_group) {
            auto* group = new group_model();
            document::instance().add_data(group);
            model::root()->add_child(group);
            // The mesh leaves the root before it enters the group, so it has one parent at a time.
            model::root()->remove_child(mesh);
            group->add_child(mesh);
            removed = group;
        }
        click_at(vector(0, 0, 0));
        ASSERT_EQ(editor->linking_target(), mesh);
        // In the second pass the group is removed and the mesh stays its child, so the tool has to
        // notice that an ancestor has gone.
        model::root()->remove_child(removed);
        EXPECT_EQ(editor->linking_target(), nullptr) << through_group;
        EXPECT_EQ(mesh->last_vertex(), -1) << through_group;
        // Removing another model leaves a chain alone.
        polygon_mesh* other = add_empty_mesh();
        click_at(vector(0, 0, 0));
        auto* bystander = add_empty_mesh();
        other->set_select(true);
        model::root()->remove_child(bystander);
        EXPECT_EQ(editor->linking_target(), other);
        // Closes the chain by hand, or the next pass would begin with this one still open.
        editor->end_chain();
    }
}

TEST_F(add_vertex_editor_test, a_new_document_ends_the_chain_before_its_mesh_is_freed)
{
    add_empty_mesh();
    click_at(vector(0, 0, 0));
    ASSERT_NE(editor->linking_target(), nullptr);
    // This frees the models, so a chain that outlived it would point at a deleted mesh.
    document::instance().init();
    EXPECT_EQ(editor->linking_target(), nullptr);
    // The next click goes to no freed model.
    click_at(vector(10, 0, 0));
    EXPECT_EQ(editor->linking_target(), nullptr);
}

TEST_F(add_vertex_editor_test, with_no_mesh_to_add_to_a_click_does_nothing)
{
    // Nothing selected: the main selection is the root, which takes no vertices.
    click_at(vector(0, 0, 0));
    EXPECT_EQ(editor->linking_target(), nullptr);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(add_vertex_editor_test, the_open_chain_draws_its_points_and_rubber_line_to_the_cursor)
{
    add_empty_mesh();
    recording_model_view_drawing idle(false, view.get());
    editor->draw(idle);
    EXPECT_TRUE(idle.calls.empty());
    click_at(vector(0, 0, 0));
    model_view::set_cursor_pos(vector(10, 5, 0));
    recording_model_view_drawing d(false, view.get());
    editor->draw(d);
    // The first two entries are the chain's point and the cursor drawn as points, the last two the
    // ends of the line between them.
    EXPECT_EQ(drawn_vertices(d),
              (std::vector<vector>{vector(0, 0, 0), vector(10, 5, 0), vector(0, 0, 0), vector(10, 5, 0)}));
    EXPECT_EQ(d.layer(), model_view_drawing::editor_layer);
    // Without edges only the two points.
    editor->set_make_edge(false);
    // A recorder keeps the calls it has received, so the second drawing gets a new one.
    recording_model_view_drawing points_only(false, view.get());
    editor->draw(points_only);
    EXPECT_EQ(drawn_vertices(points_only).size(), 2u);
}

} // namespace
} // namespace pelarn::test
