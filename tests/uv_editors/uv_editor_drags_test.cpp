// The four UV tools driven by drags through the headless UV view: a table of drags
// per tool, with snapping off and on, checked against uvs worked out by hand; each
// drag that moves uvs is one undo step that brings them back bit for bit, and a drag
// that moves none leaves no step.
#include <cmath>
#include <functional>
#include <string>

#include "core/history.h"
#include "core/mouse_drag_tracker.h"
#include "uv_editors/uv_drag_expectations.h"
#include "uv_editors/uv_editor_test_fixture.h"
#include "uv_editors/uv_handle.h"
#include "uv_editors/uv_magnet_editor.h"
#include "uv_editors/uv_rotation_editor.h"
#include "uv_editors/uv_scale_editor.h"
#include "uv_editors/uv_translation_editor.h"

namespace pelarn::test {
namespace {

// Picks which concrete editor install_tool creates for a table row. A row's journey is: install
// the tool, prepare it, set snapping, clear the history, drag, then compare each corner with the
// row's expected function and check the undo steps.
enum class uv_tool { translation, rotation, scale, magnet };
// What the press of a drag picked: a uv of the mesh, or a part of the tool's handle.
enum class uv_press { mesh, centre, u_part, v_part };

// One row of the drag table. The rows fill it positionally, so the field order matters: a magnet
// row that needs prepare has to spell out steps and held first, which is why those rows contain a
// -1.
struct uv_drag_case {
    // Becomes the last part of the generated test name, so it has to be unique in the table and
    // use just letters, digits and underscores, as GoogleTest requires.
    const char* name;
    uv_tool tool;
    uv_press press;
    // Window pixels, with y growing downwards, so a smaller y in "to" means a larger v. "to" may
    // lie outside the window: x = -36 is simply 100 pixels left of 64, which brings the scale
    // ratio to 0, and x = -136 is 200 left, which brings it to -1.
    screen_point from, to;
    // Keys down at the press. The ctrl rows put their key here and leave the uvs unmoved, whereas
    // the stepped rotation rows keep 0 here and give shift through held, so that the key is down
    // just for the moves.
    int code;
    // Set on the manager for each row, on or off, so no row depends on what an earlier one left
    // there.
    bool snapping;
    // Where each corner goes, from its start and selection; the corners run face 0
    // (0,0) (0.5,0) (0.5,0.5) (0,0.5), then face 1 (0.5,0.5) (1,0.5) (1,1) (0.5,1).
    std::function<uv(const uv&, bool)> expected;
    // Undo steps the drag must leave. Rows that expect unmoved() give 0, which also switches the
    // test from the undo and redo check to a bit-for-bit check that nothing changed.
    int steps = 1;
    // Keys held during the moves; the press's code when negative.
    int held = -1;
    // Set on the tool after activation, before the drag.
    std::function<void(uv_editor&)> prepare = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// uv_drag_case. Without it a failure would print the raw bytes of the struct instead of the row's
// name.
void PrintTo(const uv_drag_case& c, std::ostream* os) { *os << c.name; }

// These two are combined with | in the table and in the resize test. They are defined above the
// table because its rows read them while it is being initialised.
const int ctrl = mouse_drag_tracker::ctrl_key;
const int shift = mouse_drag_tracker::shift_key;

// Puts the magnet where magnet_moved assumes it: the centre and range here and the constants there
// have to change together. With range 0.6 the corners at distance 0.5 are at 5/6 of it and get the
// weight 2/27, while (0,0) and (1,1), at about 0.707, are out of reach.
void centre_magnet(uv_editor& e)
{
    // The reference form of dynamic_cast throws std::bad_cast if a row pairs this function with
    // another tool, so the mistake shows up at once.
    auto& m = dynamic_cast<uv_magnet_editor&>(e);
    m.set_pos(uv(0.5f, 0.5f));
    m.set_range(0.6f);
}

// Same magnet, limited to selected uvs. Two corners lie at (0.5, 0.5): the one of face 0 is
// selected and moves fully, the one of face 1 is not and has to stay, although it is at the very
// centre.
void centre_magnet_selection_only(uv_editor& e)
{
    centre_magnet(e);
    dynamic_cast<uv_magnet_editor&>(e).set_selection_only(true);
}

// Pixels: uv (u, v) is window (256 u, 256 (1 - v)); the selection's mean (0.25,
// 0.25) is pixel (64, 192), the corner (0.5, 0.5) pixel (128, 128).
const uv_drag_case uv_drag_cases[] = {
    // Translation: the selected uvs follow the pointer, one axis from a handle part.
    {"translate_free", uv_tool::translation, uv_press::mesh, {64, 192}, {96, 160}, 0, false, shifted(0.125f, 0.125f)},
    {"translate_u_part", uv_tool::translation, uv_press::u_part, {64, 192}, {96, 160}, 0, false,
     shifted(0.125f, 0.0f)},
    {"translate_v_part", uv_tool::translation, uv_press::v_part, {64, 192}, {96, 160}, 0, false,
     shifted(0.0f, 0.125f)},
    // (90, 170) is uv (0.3516, 0.3359): snapped to (0.35, 0.35), the press to (0.25, 0.25).
    {"translate_snapped", uv_tool::translation, uv_press::mesh, {64, 192}, {90, 170}, 0, true, shifted(0.1f, 0.1f)},
    {"translate_snapped_back", uv_tool::translation, uv_press::mesh, {64, 192}, {50, 200}, 0, true,
     shifted(-0.05f, -0.05f)},
    // Rotation: right or up turns counter-clockwise by one degree a pixel.
    {"rotate_30_right", uv_tool::rotation, uv_press::mesh, {64, 192}, {94, 192}, 0, false, turned(30)},
    {"rotate_90_up", uv_tool::rotation, uv_press::centre, {64, 192}, {64, 102}, 0, false, turned(90)},
    {"rotate_snapping_moves_by_pixels", uv_tool::rotation, uv_press::mesh, {64, 192}, {94, 192}, 0, true, turned(30)},
    {"rotate_shift_22_gives_30", uv_tool::rotation, uv_press::mesh, {64, 192}, {86, 192}, 0, false, turned(30), 1,
     shift},
    {"rotate_shift_21_gives_15", uv_tool::rotation, uv_press::mesh, {64, 192}, {85, 192}, 0, false, turned(15), 1,
     shift},
    {"rotate_shift_minus_8_gives_minus_15", uv_tool::rotation, uv_press::mesh, {64, 192}, {56, 192}, 0, false,
     turned(-15), 1, shift},
    {"rotate_ctrl_moves_only_the_centre", uv_tool::rotation, uv_press::centre, {64, 192}, {96, 160}, ctrl, false,
     unmoved(), 0},
    // Scale: 100 pixels right or up double; a part scales along its axis alone.
    {"scale_equally_50_right", uv_tool::scale, uv_press::mesh, {64, 192}, {114, 192}, 0, false, scaled(1.5f, 1.5f)},
    {"scale_v_part_50_up", uv_tool::scale, uv_press::v_part, {64, 192}, {64, 142}, 0, false, scaled(1.0f, 1.5f)},
    {"scale_u_part_25_right", uv_tool::scale, uv_press::u_part, {64, 192}, {89, 192}, 0, false, scaled(1.25f, 1.0f)},
    {"scale_100_left_collapses", uv_tool::scale, uv_press::mesh, {64, 192}, {-36, 192}, 0, false, scaled(0.0f, 0.0f)},
    {"scale_200_left_mirrors", uv_tool::scale, uv_press::mesh, {64, 192}, {-136, 192}, 0, true, scaled(-1.0f, -1.0f)},
    {"scale_ctrl_moves_only_the_centre", uv_tool::scale, uv_press::centre, {64, 192}, {96, 160}, ctrl, false,
     unmoved(), 0},
    // Magnet: every uv of the mesh within range follows with the falloff.
    {"magnet_free", uv_tool::magnet, uv_press::centre, {128, 128}, {160, 128}, 0, false,
     magnet_moved(0.125f, 0.0f, false), 1, -1, centre_magnet},
    {"magnet_selection_only", uv_tool::magnet, uv_press::centre, {128, 128}, {160, 128}, 0, false,
     magnet_moved(0.125f, 0.0f, true), 1, -1, centre_magnet_selection_only},
    {"magnet_v_part", uv_tool::magnet, uv_press::v_part, {128, 128}, {160, 96}, 0, false,
     magnet_moved(0.0f, 0.125f, false), 1, -1, centre_magnet},
    // (138, 121) is uv (0.539, 0.527): snapped (0.55, 0.55), the press (0.5, 0.5).
    {"magnet_snapped", uv_tool::magnet, uv_press::centre, {128, 128}, {138, 121}, 0, true,
     magnet_moved(0.05f, 0.05f, false), 1, -1, centre_magnet},
    {"magnet_ctrl_moves_only_the_centre", uv_tool::magnet, uv_press::centre, {128, 128}, {160, 128}, ctrl, false,
     unmoved(), 0, -1, centre_magnet},
    {"magnet_ctrl_shift_resizes", uv_tool::magnet, uv_press::centre, {128, 128}, {160, 128}, ctrl | shift, false,
     unmoved(), 0, -1, centre_magnet},
    {"magnet_shift_alone_moves_nothing", uv_tool::magnet, uv_press::centre, {128, 128}, {160, 128}, shift, false,
     unmoved(), 0, -1, centre_magnet},
};

// Joins the fixture's mesh, view and drag helpers with the table parameter, so that one test body
// serves the four tools.
class uv_editor_drags_test : public uv_editor_test, public ::testing::WithParamInterface<uv_drag_case> {
protected:
    // Creates the tool and also hands out its handle through the reference parameter, because the
    // handle is read while the concrete type is still known; the caller gets just a uv_editor
    // pointer. The handle belongs to the editor and must not be used after it is gone.
    uv_editor* install_tool(uv_tool tool, uv_handle*& handle)
    {
        switch (tool) {
        case uv_tool::translation: {
            auto* e = install<uv_translation_editor>();
            handle = &e->handle();
            return e;
        }
        case uv_tool::rotation: {
            auto* e = install<uv_rotation_editor>();
            handle = &e->handle();
            return e;
        }
        case uv_tool::scale: {
            auto* e = install<uv_scale_editor>();
            handle = &e->handle();
            return e;
        }
        // Magnet is the default branch, so each path returns an editor. A new uv_tool value needs
        // its own case above, or it would be given a magnet.
        default: {
            auto* e = install<uv_magnet_editor>();
            handle = &e->handle();
            return e;
        }
        }
    }
};

TEST_P(uv_editor_drags_test, moves_the_uvs_as_worked_out_by_hand_in_one_undo_step)
{
    const uv_drag_case& c = GetParam();
    polygon_mesh* mesh = add_uv_mesh();
    auto view = make_view();
    uv_handle* handle = nullptr;
    uv_editor* editor = install_tool(c.tool, handle);
    // Runs after the installation, so that the values it sets are not replaced by those the tool
    // takes on activation.
    if (c.prepare) c.prepare(*editor);
    uv_editor_manager::instance().set_snapping(c.snapping);
    // Cleared after all the setup and right before the drag, so the count checked below covers the
    // drag alone.
    history::instance().clear();
    // Both snapshots are taken before the drag: the expected position is a function of where a
    // corner started and whether it was selected then.
    const std::vector<uv> before = uvs(*mesh);
    const std::vector<bool> selected = uv_selection(*mesh);

    // A press on the mesh is the starting assumption; the switch replaces it with an entry for a
    // part of the tool's handle where the row asks for one.
    uv_view_click_info pressed = mesh_entry(mesh);
    switch (c.press) {
    case uv_press::mesh: break;
    case uv_press::centre: pressed = handle_entry(handle, uv_handle::center_part); break;
    case uv_press::u_part: pressed = handle_entry(handle, uv_handle::u_part); break;
    case uv_press::v_part: pressed = handle_entry(handle, uv_handle::v_part); break;
    }
    drag(*editor, *view, c.from, c.to, c.code, pressed, 4, c.held);

    const std::vector<uv> after = uvs(*mesh);
    // Compared with a tolerance, since the expected values come from separate float and
    // trigonometric arithmetic. The comparisons after undo and redo are exact instead, because
    // those have to restore stored values rather than compute them again.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(near_uv(after[i], c.expected(before[i], selected[i]))) << "corner " << i;
    EXPECT_EQ(history::instance().count(), c.steps);
    // The transaction opened for the drag must be closed again, even when the drag left no step.
    EXPECT_FALSE(history::instance().is_grouping());
    // Undo must lead back to the snapshot from before the drag, and redo to the one from after it;
    // the order matters, as redo needs the undone step.
    if (c.steps > 0) {
        history::instance().undo();
        EXPECT_TRUE(same_bits(uvs(*mesh), before));
        history::instance().redo();
        EXPECT_TRUE(same_bits(uvs(*mesh), after));
    } else {
        // Stricter than the loop above, which would accept a tiny drift.
        EXPECT_TRUE(same_bits(uvs(*mesh), before));
    }
}

// Names each instance after its row, so a single drag can be run with a filter that ends in, for
// example, /translate_snapped.
INSTANTIATE_TEST_SUITE_P(table, uv_editor_drags_test, ::testing::ValuesIn(uv_drag_cases),
                         [](const ::testing::TestParamInfo<uv_drag_case>& info) { return info.param.name; });

// The properties a drag leaves, beyond the uvs.
TEST_F(uv_editor_test, a_translation_drag_leaves_its_offset_and_the_new_mean)
{
    add_uv_mesh();
    auto view = make_view();
    auto* e = install<uv_translation_editor>();
    // Installing the tool has already placed pos on the mean of the selection.
    EXPECT_TRUE(near_uv(e->pos(), uv(0.25f, 0.25f)));
    // 32 pixels to the right are 32 / 256 = 0.125 in u, so the mean goes from 0.25 to 0.375.
    drag(*e, *view, {64, 192}, {96, 192}, 0, handle_entry(&e->handle(), uv_handle::u_part));
    EXPECT_TRUE(near_uv(e->move(), uv(0.125f, 0.0f)));
    EXPECT_TRUE(near_uv(e->pos(), uv(0.375f, 0.25f)));
}

// Each ctrl drag starts at the pixel of (0.25, 0.25), and 32 pixels are 0.125. The u part lets
// through just the horizontal half of the diagonal drag, the centre part both halves, and the v
// part is dragged straight up. The later tools start from the selection's mean again, not from the
// centre moved before them, and the history stays empty throughout.
TEST_F(uv_editor_test, ctrl_drags_move_the_centre_of_rotation_scale_and_magnet)
{
    add_uv_mesh();
    auto view = make_view();
    auto* rotation = install<uv_rotation_editor>();
    drag(*rotation, *view, {64, 192}, {96, 160}, ctrl, handle_entry(&rotation->handle(), uv_handle::u_part));
    EXPECT_TRUE(near_uv(rotation->center(), uv(0.375f, 0.25f)));
    auto* scale = install<uv_scale_editor>();
    drag(*scale, *view, {64, 192}, {96, 160}, ctrl, handle_entry(&scale->handle(), uv_handle::center_part));
    EXPECT_TRUE(near_uv(scale->center(), uv(0.375f, 0.375f)));
    auto* magnet = install<uv_magnet_editor>();
    drag(*magnet, *view, {64, 192}, {64, 160}, ctrl, handle_entry(&magnet->handle(), uv_handle::v_part));
    EXPECT_TRUE(near_uv(magnet->pos(), uv(0.25f, 0.375f)));
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(uv_editor_test, a_scale_drag_from_a_part_sets_the_direction_and_one_axis)
{
    add_uv_mesh();
    auto view = make_view();
    auto* e = install<uv_scale_editor>();
    // Switched on first, so that the last check proves that the press on the part switched it off.
    e->set_equally_scaling(true);
    // 50 pixels up at 100 pixels per doubling give the ratio 1.5.
    drag(*e, *view, {64, 192}, {64, 142}, 0, handle_entry(&e->handle(), uv_handle::v_part));
    EXPECT_FLOAT_EQ(e->ratio(), 1.5f);
    EXPECT_TRUE(near_uv(e->dir(), uv(0.0f, 1.0f)));
    EXPECT_FALSE(e->equally_scaling());
}

// Drives the tracker by hand instead of calling drag(), because resizing() has to be looked at
// between the begin and the end.
TEST_F(uv_editor_test, a_magnet_resize_sets_the_range_to_the_drag_length_and_shows_the_circle_only_meanwhile)
{
    add_uv_mesh();
    auto view = make_view();
    auto* e = install<uv_magnet_editor>();
    mouse_drag_tracker& t = view->tracker();
    // All three points start at the press, so the drag begins with no distance covered. The
    // modifiers and the click entry also have to be in place before on_drag_begin, which the test
    // expects to enter resizing at once.
    t.start = t.current = t.previous = screen_point(64, 192);
    t.modifiers = ctrl | shift;
    view->click_entries().assign(1, handle_entry(&e->handle(), uv_handle::center_part));
    e->on_drag_begin(*view);
    EXPECT_TRUE(e->resizing());
    // 30 pixels right and 40 up make a drag of length 50, hence a range of 50 / 256, about 0.195.
    t.current = screen_point(64 + 30, 192 - 40);
    e->on_drag(*view);
    EXPECT_NEAR(e->range(), 50.0f / 256.0f, 1e-6);
    e->on_drag_end(*view);
    EXPECT_FALSE(e->resizing());
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(uv_editor_test, a_drag_ends_on_the_models_it_began_on_whatever_the_selection_is_then)
{
    // Steps through the drag by hand so that the selection can change between the last move and
    // the end. The end must still close the transaction and record the moved mesh.
    polygon_mesh* mesh = add_uv_mesh();
    auto view = make_view();
    auto* e = install<uv_translation_editor>();
    const std::vector<uv> before = uvs(*mesh);
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(64, 192);
    view->click_entries().assign(1, mesh_entry(mesh));
    e->on_drag_begin(*view);
    t.current = screen_point(96, 192);
    e->on_drag(*view);
    // A script or key deselects the mesh in the middle of the drag.
    mesh->set_select(false);
    e->on_drag_end(*view);
    EXPECT_FALSE(history::instance().is_grouping());
    // An ASSERT, so that the test stops here rather than undoing when there is no step.
    ASSERT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_TRUE(same_bits(uvs(*mesh), before));
}

// No mesh is added, so the tools hold their initial values: no move, range 0.3, ratio 1 and centre
// (0, 0). Each refused call must leave them as they are; for the uv setters one bad component is
// enough.
TEST_F(uv_editor_test, non_finite_values_are_refused_by_every_tool_setter)
{
    auto* t = install<uv_translation_editor>();
    auto* m = install<uv_magnet_editor>();
    auto* s = install<uv_scale_editor>();
    const float nan = std::nanf("");
    const float inf = INFINITY;
    t->set_move(uv(nan, 0));
    m->set_range(inf);
    m->set_move(uv(0, -inf));
    s->set_ratio(nan);
    s->set_center(uv(inf, 0));
    EXPECT_TRUE(near_uv(t->move(), uv(0, 0)));
    EXPECT_FLOAT_EQ(m->range(), 0.3f);
    EXPECT_TRUE(near_uv(m->move(), uv(0, 0)));
    EXPECT_FLOAT_EQ(s->ratio(), 1.0f);
    EXPECT_TRUE(near_uv(s->center(), uv(0, 0)));
}

// A direction of length zero cannot be normalised, since dividing by its length would give NaN.
// The ratio of 3 makes sure that any scaling that did take place would show.
TEST_F(uv_editor_test, one_axis_scaling_without_a_direction_leaves_the_uvs_finite_and_in_place)
{
    polygon_mesh* mesh = add_uv_mesh();
    auto* e = install<uv_scale_editor>();
    e->set_dir(uv(0, 0));
    e->set_ratio(3.0f);
    const std::vector<uv> before = uvs(*mesh);
    {
        // The braces end the scope before the checks, so the history is examined after the
        // transform has closed.
        uv_transform_scope scope(*e);
        e->scale_uvs();
    }
    EXPECT_TRUE(same_bits(uvs(*mesh), before));
    EXPECT_EQ(history::instance().count(), 0);
}

// Rotation is installed last and is therefore current: its centre moves as the selection changes.
// Translation takes the mean when it is made current again.
TEST_F(uv_editor_test, the_centres_follow_the_selection_only_while_their_tool_is_current)
{
    polygon_mesh* mesh = add_uv_mesh();
    auto* translation = install<uv_translation_editor>();
    auto* rotation = install<uv_rotation_editor>();
    EXPECT_TRUE(near_uv(rotation->center(), uv(0.25f, 0.25f)));
    mesh->select_all_uvs(false);
    // Corner 2 of face 1 is (1, 1), now the only selected uv and so the mean.
    mesh->select_uv(mesh->uv_id(1, 2), true);
    EXPECT_TRUE(near_uv(rotation->center(), uv(1.0f, 1.0f)));
    uv_editor_manager::instance().set_current(translation);
    EXPECT_TRUE(near_uv(translation->pos(), uv(1.0f, 1.0f)));
    // The mean is now (0.5, 0.5), a value neither tool may show: translation does not follow the
    // selection live, and rotation is no longer current.
    mesh->select_uv(mesh->uv_id(0, 0), true);
    // The translation tool's "pos" waits for the next translation or activation.
    EXPECT_TRUE(near_uv(translation->pos(), uv(1.0f, 1.0f)));
    EXPECT_TRUE(near_uv(rotation->center(), uv(1.0f, 1.0f)));
}

} // namespace
} // namespace pelarn::test
