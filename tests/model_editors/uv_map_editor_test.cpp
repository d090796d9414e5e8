// The UV map editor headless: each projection gives the hand-computed uvs of a
// face whose corners lie on the projector's axes, each mapped mesh is one undo step
// restoring it bit for bit, and drags move, turn and scale the projector, keeping
// the last regular one when a scale passes through 0.
#include <cmath>

#include "core/document.h"
#include "core/history.h"
#include "core/mouse_drag_tracker.h"
#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/uv_map_editor.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn::test {
namespace {

// Ground for the tests: a headless view, one selected mesh whose only face is selected, and a
// freshly installed editor. A test sets the editor's mapping or drags its projector, then reads
// the result back from the face's uvs, the projector matrix or the history.
class uv_map_editor_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        view = axis_view();
        // Off-axis values are kept to simple fractions of the projector's 500 units, so that the
        // expected uvs can be worked out by hand.
        mesh = add_face({vector(250, -250, 0), vector(0, 0, 500), vector(500, 0, 0), vector(0, 500, 500)});
        mesh->set_select(true);
        editor = install<uv_map_editor>();
        // The tests count undo steps from zero, so whatever the setup may have recorded is dropped
        // last.
        history::instance().clear();
    }

    // A mesh of one selected quad through the four points.
    static polygon_mesh* add_face(const std::vector<vector>& corners)
    {
        // The mesh is handed to the document and the scene tree as a raw pointer; nothing in this
        // class deletes it. The mesh itself is not selected here, only its face, so callers add
        // set_select(true) when it should be mapped.
        auto* m = new polygon_mesh();
        {
            polygon_mesh_elements e(m);
            for (const vector& p : corners) e.vertices().emplace_back(p);
            e.faces().emplace_back(0, 1, 2, 3, nullptr, true);
            m->build_edges({});
        }
        document::instance().add_data(m);
        model::root()->add_child(m);
        return m;
    }

    // Copies the four corner uvs of face 0, so a list taken before a mapping or an undo can be
    // compared with one taken after it.
    std::vector<uv> uvs(const polygon_mesh& m) const
    {
        std::vector<uv> list;
        for (int k = 0; k < 4; ++k) list.push_back(m.faces()[0].uv_list[k]);
        return list;
    }

    // Only the view is owned here; the other two are plain pointers to the mesh given to the
    // document and the installed editor.
    std::unique_ptr<model_view> view;
    polygon_mesh* mesh = nullptr;
    uv_map_editor* editor = nullptr;
};

// Plane: u = (x + 1) / 2 and v = (y + 1) / 2, so (0.5, -0.5, 0) gives (0.75, 0.25). Cylinder: (1,
// 0, 0) lies a quarter turn from +z, so u = 0.5 + 0.25 = 0.75. Sphere: (0, 1, 1) rises 45 degrees,
// so v = 0.5 + 45 / 180 = 0.75.
TEST_F(uv_map_editor_test, each_projection_gives_the_hand_computed_uvs)
{
    // The default projector spans 500 units each way: the corners are (0.5, -0.5, 0),
    // (0, 0, 1), (1, 0, 0) and (0, 1, 1) in its frame.
    const struct {
        uv_map_type type;
        uv expected[4];
    } cases[] = {
        {uv_map_type::plane, {uv(0.75f, 0.25f), uv(0.5f, 0.5f), uv(1.0f, 0.5f), uv(0.5f, 1.0f)}},
        // u: a quarter turn from +z to +x adds a quarter; v as for the plane.
        {uv_map_type::cylinder, {uv(0.75f, 0.25f), uv(0.5f, 0.5f), uv(0.75f, 0.5f), uv(0.5f, 1.0f)}},
        // v: the elevation over pi, -45 and +45 degrees.
        {uv_map_type::sphere, {uv(0.75f, 0.25f), uv(0.5f, 0.5f), uv(0.75f, 0.5f), uv(0.5f, 0.75f)}},
    };
    const std::vector<uv> before = uvs(*mesh);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        editor->set_map_type(c.type);
        editor->apply_mapping();
        const std::vector<uv> got = uvs(*mesh);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k].u, c.expected[k].u, 1e-6f) << k;
            EXPECT_NEAR(got[k].v, c.expected[k].v, 1e-6f) << k;
        }
        // Exactly one step must exist, and undoing it must bring back the same bytes. A comparison
        // with a tolerance would let a recomputed uv pass as a restored one.
        ASSERT_EQ(history::instance().count(), 1);
        ASSERT_TRUE(history::instance().undo());
        const std::vector<uv> back = uvs(*mesh);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(std::memcmp(&back[k], &before[k], sizeof(uv)), 0);
        }
        // Empties the history after the undo so that the next case again expects a count of 1.
        history::instance().clear();
    }
}

TEST_F(uv_map_editor_test, the_range_stretches_the_plane_mapping)
{
    editor->set_uv_min(uv(1, 2));
    editor->set_uv_max(uv(3, 6));
    editor->apply_mapping();
    // u = (x + 1) w / 2 + umin with w = 2, v likewise with h = 4.
    EXPECT_NEAR(uvs(*mesh)[0].u, 2.5f, 1e-6f);
    // Corner 0 is (0.5, -0.5) in the projector's frame: u = 1.5 * 2 / 2 + 1 = 2.5 and v = 0.5 * 4
    // / 2 + 2 = 3.
    EXPECT_NEAR(uvs(*mesh)[0].v, 3.0f, 1e-6f);
}

TEST_F(uv_map_editor_test, only_selected_faces_are_mapped_and_each_mesh_is_one_step)
{
    polygon_mesh* second = add_face({vector(0, 0, 0), vector(500, 0, 0), vector(500, 500, 0), vector(0, 500, 0)});
    polygon_mesh* unselected_face = add_face({vector(0, 0, 0), vector(500, 0, 0), vector(500, 500, 0), vector(0, 500, 0)});
    // The mesh stays selected as an object below but has no selected face, which separates the two
    // kinds of selection.
    unselected_face->select_all_elements(false, 7);
    second->set_select(true);
    unselected_face->set_select(true);
    history::instance().clear();
    const std::vector<uv> untouched = uvs(*unselected_face);
    editor->apply_mapping();
    // Three meshes are selected, but the one without a selected face adds no step: one for the
    // fixture's mesh and one for the second.
    EXPECT_EQ(history::instance().count(), 2);
    EXPECT_EQ(std::memcmp(uvs(*unselected_face).data(), untouched.data(), sizeof(uv) * 4), 0);
    EXPECT_NEAR(uvs(*second)[2].u, 1.0f, 1e-6f);
    EXPECT_NEAR(uvs(*second)[2].v, 1.0f, 1e-6f);
}

// One pixel moves by one unit or turns by one degree, and a scale factor is 1 + pixels / 100: 50
// pixels give 1.5, hence 500 * 1.5 = 750.
TEST_F(uv_map_editor_test, drags_move_turn_and_scale_the_projector_from_its_start)
{
    const struct {
        uv_map_setting_mode mode;
        int dx, dy;
        int part;  // -1: pressed on the mesh
        matrix expected;
    } cases[] = {
        // 30 right and 20 up, along the handle's x axis: only the 30 along x count.
        {uv_map_setting_mode::translate, 30, 20, xyz_handle::x_part,
         matrix().equally_scale(500).translate(vector(30, 0, 0))},
        {uv_map_setting_mode::translate, 30, 20, -1, matrix().equally_scale(500).translate(vector(30, 20, 0))},
        // 90 degrees about the view direction -z.
        {uv_map_setting_mode::rotate, 90, 0, -1, matrix().equally_scale(500).rotate(vector(0, 0, -1), 90.0f)},
        // 100 right on the y tip doubles the y axis.
        {uv_map_setting_mode::scale, 100, 0, xyz_handle::y_part,
         matrix().equally_scale(500).scale(vector(0, 1, 0), 2.0f)},
        {uv_map_setting_mode::scale, 50, 0, -1, matrix().equally_scale(750)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Each case starts from the default projector; otherwise the drags would add up and the
        // expected matrices would not hold.
        editor->reset_projector();
        editor->set_setting_mode(c.mode);
        object* pressed = c.part < 0 ? static_cast<object*>(mesh) : &editor->handle();
        // Screen y grows downwards, so dy is subtracted to make a positive value an upward drag.
        drag(*editor, *view, screen_point(100, 50), screen_point(100 + c.dx, 50 - c.dy), 0, pressed,
             c.part < 0 ? -1 : c.part);
        const matrix got = editor->projector_matrix();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got(r, k), c.expected(r, k), 1e-3f) << r << ", " << k;
    }
    // Dragging the projector changes the editor's setting and not the mesh, so no undo step is
    // recorded.
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(uv_map_editor_test, a_scale_through_zero_keeps_the_last_regular_projector)
{
    editor->set_setting_mode(uv_map_setting_mode::scale);
    // Steps of 25 pixels left: factors 0.75, 0.5, 0.25 and then 0, which is kept out.
    drag(*editor, *view, screen_point(100, 50), screen_point(0, 50), 0, mesh, -1);
    const matrix p = editor->projector_matrix();
    EXPECT_TRUE(p.is_regular());
    // The last accepted factor is 0.25, and 500 * 0.25 = 125.
    EXPECT_NEAR(p(0, 0), 125.0f, 1e-3f);
    editor->apply_mapping();
    for (const uv& t : uvs(*mesh)) {
        EXPECT_TRUE(std::isfinite(t.u));
        EXPECT_TRUE(std::isfinite(t.v));
    }
    // Along one axis as well.
    editor->reset_projector();
    // With the z tip pressed only the z scale shrinks, so the entry to check is (2, 2).
    drag(*editor, *view, screen_point(100, 50), screen_point(0, 50), 0, &editor->handle(), xyz_handle::z_part);
    EXPECT_TRUE(editor->projector_matrix().is_regular());
    EXPECT_NEAR(editor->projector_matrix()(2, 2), 125.0f, 1e-3f);
}

// A zero on the diagonal makes the matrix singular and it is refused. The reset then sets the
// default over the default, which is no change, so the counter stays at 0.
TEST_F(uv_map_editor_test, a_singular_matrix_or_the_same_one_raises_no_event)
{
    int events = 0;
    auto c = editor->property_changed.connect([&](const property_event_args& e) { events += e.name() == "projector_matrix"; });
    matrix flat;
    flat.equally_scale(500);
    flat(2, 2) = 0.0f;
    editor->set_projector_matrix(flat);
    editor->reset_projector();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(editor->projector_matrix(), uv_map_editor::default_projector());
    // The callback holds a reference to the local counter, so it is disconnected before that goes
    // out of scope.
    c.disconnect();
}

TEST_F(uv_map_editor_test, the_setting_mode_cycles_with_handle_kind_and_help_text)
{
    int modes = 0;
    auto c = editor->property_changed.connect([&](const property_event_args& e) { modes += e.name() == "mode"; });
    // Listed from the mode after the first step: the values run 1, 2, 0, so the move text comes
    // last. The handle's kind follows the same numbers.
    const char* help[] = {"LeftDrag: Rotate projection plane.", "LeftDrag: Scale projection plane.",
                          "LeftDrag: Move projection plane."};
    for (int i = 0; i < 3; ++i) {
        editor->next_mode();
        EXPECT_EQ(static_cast<int>(editor->setting_mode()), (i + 1) % 3);
        EXPECT_EQ(editor->handle().kind(), (i + 1) % 3);
        EXPECT_EQ(editor->help_text(), help[i]);
    }
    EXPECT_EQ(modes, 3);
    c.disconnect();
}

TEST_F(uv_map_editor_test, the_projector_is_drawn_in_its_own_frame)
{
    // Without this the handle's own primitives would be counted along with the projector's lines.
    model_view::set_handle_shown(false);
    const struct {
        uv_map_type type;
        int loops, vertices;
    } cases[] = {{uv_map_type::plane, 1, 4}, {uv_map_type::cylinder, 3, 72}, {uv_map_type::sphere, 3, 96}};
    for (const auto& c : cases) {
        editor->set_map_type(c.type);
        recording_model_view_drawing d(false, view.get());
        editor->draw(d);
        int begins = 0, vertices = 0;
        for (const std::string& call : d.calls) {
            // A search limited to position 0 is a prefix test, so only calls whose text starts
            // with the word are counted.
            begins += call.rfind("begin", 0) == 0;
            vertices += call.rfind("vertex", 0) == 0;
        }
        EXPECT_EQ(begins, c.loops) << static_cast<int>(c.type);
        EXPECT_EQ(vertices, c.vertices) << static_cast<int>(c.type);
    }
}

} // namespace
} // namespace pelarn::test
