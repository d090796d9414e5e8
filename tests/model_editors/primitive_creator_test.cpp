// The primitive creator: its setters, drags on its handle in the three setting modes,
// the preview it draws, and creation of each shape as one undo step.
#include "model_editors/primitive_creator.h"

#include <cstring>

#include <gmock/gmock.h>
#include <string>

#include "core/document.h"
#include "core/history.h"
#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_test_fixture.h"
#include "models/model.h"
#include "models/model_selection_operations.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Drives a primitive_creator without a window: setters are called directly, drags are simulated in
// an axis view, drawing goes to a recorder, and created meshes are compared with the generators'
// output. The fixture installs a fresh creator and notes the name of each property event it fires,
// so a test can also show that nothing was announced. Drags name the handle part themselves, and
// their first move only begins the drag. The parameterised suite reuses the fixture to create each
// shape, check it against a reference mesh and undo it.
class primitive_creator_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        creator = install<primitive_creator>();
        connection = creator->property_changed.connect(
            [this](const property_event_args& e) { events.push_back(e.name()); });
    }

    primitive_creator* creator = nullptr;
    // In this view one pixel is one world unit, with y pointing up: a drag of (10, -5) pixels
    // moves by (10, 5).
    std::unique_ptr<model_view> view = axis_view();
    std::vector<std::string> events;
    // Declared after `events`, so it is destroyed first and the listener is disconnected before
    // the vector it writes to goes away.
    boost::signals2::scoped_connection connection;

    void drag_handle(int part, screen_point from, screen_point to, int steps = 4)
    {
        // The hit object and part are passed in and not found by a hit test, so a test picks the
        // part whatever the start point. With n steps only n - 1 of them count: 50 pixels in 5
        // steps change the value by 40.
        drag(*creator, *view, from, to, 0, &creator->handle(), part, steps);
    }
};

TEST_F(primitive_creator_test, divisions_are_kept_within_1_to_500_and_equal_values_fire_nothing)
{
    struct division_case {
        int typed, stored;
    };
    // The two integer extremes show that clamping does not overflow on the way.
    for (const division_case& c : {division_case{0, 1}, division_case{-5, 1}, division_case{501, 500},
                                   division_case{7, 7}, division_case{INT32_MIN, 1}, division_case{INT32_MAX, 500}}) {
        creator->set_divx(c.typed);
        EXPECT_EQ(creator->divx(), c.stored) << c.typed;
    }
    events.clear();
    // The last case left divx at 500, and divy still has its starting value of 8. Both calls
    // therefore set what is already there and must stay silent.
    creator->set_divx(500);
    creator->set_divy(8);
    EXPECT_TRUE(events.empty());
}

TEST_F(primitive_creator_test, the_setting_mode_switches_the_handle_and_announces_the_help_text)
{
    creator->set_setting_mode(primitive_setting_mode::size);
    EXPECT_EQ(creator->handle().kind(), xyz_handle::cube_tips);
    // "mode" is fired from within the "setting_mode" event, so later listeners may
    // see it first.
    EXPECT_THAT(events, ::testing::UnorderedElementsAre("setting_mode", "mode"));
    // The modes run in a circle, size to division to position, and the handle's tips change with
    // them.
    creator->next_mode();
    EXPECT_EQ(creator->setting_mode(), primitive_setting_mode::division);
    EXPECT_EQ(creator->handle().kind(), xyz_handle::sphere_tips);
    creator->next_mode();
    EXPECT_EQ(creator->setting_mode(), primitive_setting_mode::position);
    EXPECT_EQ(creator->help_text(), "LeftDrag: Move position.");
}

TEST_F(primitive_creator_test, a_drag_that_did_not_start_on_the_handle_changes_nothing)
{
    polygon_mesh* mesh = add_grid_mesh();
    // First another object is hit, then empty space with no object and part -1. Neither is the
    // creator's handle, so the drag must be ignored.
    drag(*creator, *view, screen_point(100, 50), screen_point(150, 20), 0, mesh, 0);
    drag(*creator, *view, screen_point(100, 50), screen_point(150, 20), 0, nullptr, -1);
    EXPECT_EQ(creator->pos(), vector());
    EXPECT_TRUE(events.empty());
}

TEST_F(primitive_creator_test, a_position_drag_moves_along_the_picked_world_axis_and_snaps)
{
    struct position_case {
        int part;
        bool snapping;
        vector expected;
    };
    for (const position_case& c : {position_case{xyz_handle::x_part, false, vector(40, 0, 0)},
                                   position_case{xyz_handle::y_part, false, vector(0, 20, 0)},
                                   position_case{xyz_handle::center_part, false, vector(40, 20, 0)},
                                   // Each step's ends snap to the grid of 10: 10 pixels a step.
                                   position_case{xyz_handle::center_part, true, vector(40, 20, 0)}}) {
        // The position is put back for each case because drags add up. Starting at 3 also shows
        // that snapping acts on the ends of the drag and not on the position: 3 + 40 gives 43, off
        // the grid of 10.
        creator->set_pos(vector(3, 0, 0));
        // Snapping is a setting of the shared manager, so each case sets it explicitly and does
        // not inherit the one before.
        model_editor_manager::instance().set_snapping(c.snapping);
        drag_handle(c.part, screen_point(100, 50), screen_point(150, 25), 5);
        // The first move begins the drag; the four steps after it move by (10, 5) each.
        EXPECT_TRUE(near_vector(creator->pos(), vector(3, 0, 0) + c.expected)) << c.part << " " << c.snapping;
    }
}

TEST_F(primitive_creator_test, a_size_drag_grows_one_axis_or_scales_the_whole_size)
{
    creator->set_setting_mode(primitive_setting_mode::size);
    // Four steps of 10 pixels right after the first: 40 units on x.
    drag_handle(xyz_handle::x_part, screen_point(100, 50), screen_point(150, 50), 5);
    EXPECT_TRUE(near_vector(creator->size(), vector(1040, 1000, 1000), 1e-3f));
    creator->set_size(vector(1000, 1000, 1000));
    // Leftward steps shrink.
    drag_handle(xyz_handle::center_part, screen_point(100, 50), screen_point(95, 50), 5);
    // Five pixels in five steps: the first begins the drag and four steps of -1 remain.
    const float l = -4.0f;
    // 1732.0508 is the length of the size vector (1000, 1000, 1000). The factor is about 0.9977,
    // so each side shrinks by about 2.31, far more than the tolerance of 0.05.
    const float factor = 1.0f + l / 1732.0508f;
    EXPECT_NEAR(creator->size().x, 1000.0f * factor, 0.05f);
    EXPECT_NEAR(creator->size().y, creator->size().x, 1e-3f);
}

TEST_F(primitive_creator_test, a_uniform_size_drag_of_a_size_0_preview_does_nothing)
{
    creator->set_setting_mode(primitive_setting_mode::size);
    // A size of 0 has length 0, and the factor 1 + l / length would divide by it. The exact
    // comparison below also catches a NaN, which equals nothing.
    creator->set_size(vector(0, 0, 0));
    drag_handle(xyz_handle::center_part, screen_point(100, 50), screen_point(150, 50), 5);
    EXPECT_EQ(creator->size(), vector(0, 0, 0));
}

TEST_F(primitive_creator_test, a_division_drag_changes_a_count_every_fifth_step)
{
    creator->set_setting_mode(primitive_setting_mode::division);
    // The first move begins the drag; nine steps follow: one change at the fifth.
    drag_handle(xyz_handle::y_part, screen_point(100, 50), screen_point(200, 50), 10);
    // Starting from 8, the fifth of nine steps adds one. The remaining four are not enough for a
    // second change.
    EXPECT_EQ(creator->divy(), 9);
    EXPECT_EQ(creator->divx(), 8);
    // The counter runs on: a leftward drag of the centre part lowers all three after
    // one more step, each clamped on its own.
    creator->set_divz(1);
    // Four moves give three counted steps. The first of them is the tenth since the counter began
    // and lowers the counts; the other two change nothing.
    drag_handle(xyz_handle::center_part, screen_point(100, 50), screen_point(96, 50), 4);
    EXPECT_EQ(creator->divx(), 7);
    EXPECT_EQ(creator->divy(), 8);
    // Already at the lower limit, z stays at 1 while x and y still go down.
    EXPECT_EQ(creator->divz(), 1);
}

TEST_F(primitive_creator_test, the_preview_and_the_handle_are_drawn_in_their_layers)
{
    creator->set_primitive_type(primitive_type::box);
    creator->set_divx(1);
    creator->set_divy(1);
    creator->set_divz(1);
    creator->set_size(vector(20, 20, 20));
    recording_model_view_drawing d(false, view.get());
    creator->draw(d);
    ASSERT_FALSE(d.calls.empty());
    EXPECT_EQ(d.calls[0], "set_color 0 1 1");
    // Box 1 x 1 x 1: two sections per axis of four segments each.
    int segments = 0;
    bool in_lines = false;
    for (const std::string& call : d.calls) {
        // The handle is drawn after this call, so stopping here keeps its vertices out of the
        // count.
        if (call == "set_layer 0") break;
        if (call == "begin " + std::to_string(model_view_drawing::lines)) in_lines = true;
        if (in_lines && call.rfind("vertex", 0) == 0) ++segments;
    }
    // The counter holds vertices, two for each segment: 2 sections on 3 axes with 4 segments make
    // 24 segments and 48 vertices.
    EXPECT_EQ(segments, 2 * 3 * 2 * 4);
    EXPECT_NE(std::find(d.calls.begin(), d.calls.end(), "set_layer 0"), d.calls.end());
    model_view::set_handle_shown(false);
    recording_model_view_drawing hidden(false, view.get());
    creator->draw(hidden);
    EXPECT_EQ(std::find(hidden.calls.begin(), hidden.calls.end(), "set_layer 0"), hidden.calls.end());
    object* hit = nullptr;
    int part = -1, layer = 0;
    float depth = 0;
    // The creator stands at the origin, which is window point (100, 50), so a shown handle would
    // lie right under this hit test. Hidden, it must not be hit either.
    EXPECT_FALSE(creator->hit_test_handle(100, 50, 2, *view, hit, part, layer, depth));
}

struct creation_case {
    primitive_type type;
    // One signature for all shapes: position, size, then the x, y and z counts. The small
    // functions below drop the count that their generator does not take.
    std::unique_ptr<polygon_mesh> (*expected)(const vector&, const vector&, int, int, int);
};

class primitive_creation_test : public primitive_creator_test, public ::testing::WithParamInterface<creation_case> {};

TEST_P(primitive_creation_test, a_sized_primitive_is_created_as_one_undo_step)
{
    creator->set_primitive_type(GetParam().type);
    creator->set_setting_mode(primitive_setting_mode::size);
    // The size comes from a real drag, which makes x 1040, so creation is checked with a dragged
    // value and not only with set ones.
    drag_handle(xyz_handle::x_part, screen_point(100, 50), screen_point(150, 50), 5);
    creator->set_setting_mode(primitive_setting_mode::division);
    // Three different counts, so that swapped axes would show in the mesh.
    creator->set_divx(6);
    creator->set_divy(5);
    creator->set_divz(4);
    creator->set_pos(vector(10, 20, 30));
    history::instance().clear();
    polygon_mesh* mesh = creator->create_primitive(true, true, true);
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(history::instance().memento_at(0)->description(), "create primitive");
    EXPECT_EQ(mesh->name(), "obj1");
    EXPECT_EQ(mesh->parent(), model::root());
    EXPECT_TRUE(mesh->select());
    const std::unique_ptr<polygon_mesh> expected =
        GetParam().expected(vector(10, 20, 30), vector(1040, 1000, 1000), 6, 5, 4);
    // An ASSERT, because the loop below indexes both meshes by this count.
    ASSERT_EQ(mesh->vertex_count(), expected->vertex_count());
    EXPECT_EQ(mesh->face_count(), expected->face_count());
    // Positions are compared byte for byte: the creator has to pass exactly the same values to the
    // generator as the reference call does.
    for (int i = 0; i < mesh->vertex_count(); ++i)
        EXPECT_EQ(std::memcmp(&mesh->vertices()[i].pos, &expected->vertices()[i].pos, sizeof(vector)), 0) << i;
    ASSERT_TRUE(history::instance().undo());
    // Undo takes the mesh out of the tree but does not free it, so the pointer can still be read.
    EXPECT_EQ(mesh->parent(), nullptr);
    EXPECT_EQ(model::root()->child_count(), 0);
}

// A flat shape has no y count, so that parameter stays unnamed.
std::unique_ptr<polygon_mesh> rectangle_of(const vector& p, const vector& s, int x, int, int z)
{
    return new_rectangle_mesh(p, s, x, z);
}
std::unique_ptr<polygon_mesh> box_of(const vector& p, const vector& s, int x, int y, int z)
{
    return new_box_mesh(p, s, x, y, z);
}
std::unique_ptr<polygon_mesh> circle_of(const vector& p, const vector& s, int x, int, int z)
{
    return new_circle_mesh(p, s, x, z);
}
// Here z is the count left out; the generator takes only x and y.
std::unique_ptr<polygon_mesh> sphere_of(const vector& p, const vector& s, int x, int y, int)
{
    return new_sphere_mesh(p, s, x, y);
}
std::unique_ptr<polygon_mesh> cylinder_of(const vector& p, const vector& s, int x, int y, int z)
{
    return new_cylinder_mesh(p, s, x, y, z);
}
std::unique_ptr<polygon_mesh> corn_of(const vector& p, const vector& s, int x, int y, int z)
{
    return new_corn_mesh(p, s, x, y, z);
}
std::unique_ptr<polygon_mesh> ring_of(const vector& p, const vector& s, int x, int y, int)
{
    return new_ring_mesh(p, s, x, y);
}

// Each row pairs a type with its reference function. A new shape needs a row here to be tested.
INSTANTIATE_TEST_SUITE_P(shapes, primitive_creation_test,
                         ::testing::Values(creation_case{primitive_type::rectangle, rectangle_of},
                                           creation_case{primitive_type::box, box_of},
                                           creation_case{primitive_type::circle, circle_of},
                                           creation_case{primitive_type::sphere, sphere_of},
                                           creation_case{primitive_type::cylinder, cylinder_of},
                                           creation_case{primitive_type::corn, corn_of},
                                           creation_case{primitive_type::ring, ring_of}));

TEST_F(primitive_creator_test, the_next_mesh_is_named_on_and_lands_after_the_selected_one_in_its_group)
{
    polygon_mesh* first = creator->create_primitive(true, true, true);
    // The mesh leaves the root before it joins the group, so it has one parent at a time.
    model::root()->remove_child(first);
    polygon_mesh* group = add_grid_mesh();
    group->add_child(first);
    // The selected mesh decides where the next one goes: into the same parent, right after it.
    select_only_model(first);
    polygon_mesh* second = creator->create_primitive(true, true, true);
    // The numbering goes on from "obj1" although that mesh now lies inside a group.
    EXPECT_EQ(second->name(), "obj2");
    EXPECT_EQ(second->parent(), group);
    EXPECT_EQ(group->child_index_of(second), group->child_index_of(first) + 1);
    EXPECT_TRUE(second->select());
    // The new mesh replaces the selection and is not added to it.
    EXPECT_FALSE(first->select());
}

TEST_F(primitive_creator_test, an_unknown_type_is_refused_before_anything_is_recorded)
{
    // The value 9 is none of the named types. The setter takes it, and the refusal comes only when
    // a mesh is to be created.
    creator->set_primitive_type(static_cast<primitive_type>(9));
    history::instance().clear();
    EXPECT_THROW_MESSAGE(creator->create_primitive(true, true, true), std::runtime_error, "invalid primitive type");
    EXPECT_EQ(history::instance().count(), 0);
    // The exception must not leave a group open, or later steps would be gathered into it.
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_EQ(model::root()->child_count(), 0);
}

} // namespace
} // namespace pelarn::test
