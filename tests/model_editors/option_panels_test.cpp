// The "Model editor" pane and the option panels of this family in a plain frame: the
// pane shows the current editor's panel, each panel's fields write its editor and
// follow its changes, each apply button is one undo step, and every bracket closes
// when the operation fails.
#include <stdexcept>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>

#include "app/ui/dock_windows.h"
#include "commands/shortcut_manager.h"
#include "controls/number_box.h"
#include "controls/slider_number_box.h"
#include "controls/tool_bar.h"
#include "controls/vector_box.h"
#include "core/document.h"
#include "core/history.h"
#include "model_editors/magnet_editor.h"
#include "model_editors/option_panel_fixture.h"
#include "model_editors/primitive_creator.h"
#include "model_editors/rotation_editor.h"
#include "model_editors/scale_editor.h"
#include "model_editors/translation_editor.h"
#include "model_editors/ui/magnet_editor_panel.h"
#include "model_editors/ui/model_editor_property_panel.h"
#include "model_editors/ui/primitive_creator_panel.h"
#include "model_editors/ui/rotation_editor_panel.h"
#include "model_editors/ui/scale_editor_panel.h"
#include "model_editors/ui/translation_editor_panel.h"
#include "models/element_movable.h"
#include "models/model.h"
#include "models/model_selection_operations.h"
#include "models/root_model.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {
namespace {

// A model whose element moves fail, for the brackets that must close anyway.
class failing_movable : public model, public element_movable {
public:
    failing_movable* clone() const override { return new failing_movable(); }
    void begin_move() override {}
    // The failure comes from the step between begin_move and end_move, and those two do nothing.
    // An exception that reaches a test was therefore thrown while the operation was under way,
    // with its brackets already open.
    void move_elements(mover&, bool) override { throw std::runtime_error("move failed"); }
    void end_move() override {}
};

// Every test starts with the primitive creator current and four more editors registered behind it.
// A test makes one of them current through the manager and then reaches its panel through
// pane->current(), so the pane's switching is exercised along with the panel.
class option_panels_test : public option_panel_test {
protected:
    void SetUp() override
    {
        option_panel_test::SetUp();
        // install leaves the creator as the current editor, which the first test relies on. The
        // editors made with add are only registered, so a test must call set_current before the
        // pane shows their panels.
        creator = install<primitive_creator>();
        translation = add<translation_editor>();
        rotation = add<rotation_editor>();
        scale = add<scale_editor>();
        magnet = add<magnet_editor>();
        // Events queued by the set-up are handled here, so they do not arrive in the middle of a
        // test.
        pump_events();
    }

    // Deletes the editors the fixture made.
    static void reset_editors()
    {
        model_editor_manager& m = model_editor_manager::instance();
        // No editor may stay current while it is deleted, so the manager lets go of it first.
        m.set_current(nullptr);
        while (!m.editors().empty()) {
            model_editor* e = m.editors().back();
            // The editor leaves the list before it is freed, so the manager never lists a dead
            // pointer. This call also ends the loop, which runs until the list is empty.
            // Afterwards the fixture's own editor pointers dangle and must not be used.
            m.remove_editor(e);
            delete e;
        }
    }

    polygon_mesh* selected_mesh(edit_mode mode)
    {
        polygon_mesh* mesh = add_grid_mesh();
        // The mode is set before the selection, so the mesh is selected under the mode that the
        // test works in.
        model_editor_manager::instance().set_edit_mode(mode);
        mesh->set_select(true);
        // Cleared last, so the counts the tests check start at 0 and cover only their own clicks.
        history::instance().clear();
        return mesh;
    }

    // These are plain pointers that the fixture does not delete itself; reset_editors frees the
    // same objects through the manager's list.
    primitive_creator* creator = nullptr;
    translation_editor* translation = nullptr;
    rotation_editor* rotation = nullptr;
    scale_editor* scale = nullptr;
    magnet_editor* magnet = nullptr;
};

TEST_F(option_panels_test, the_pane_shows_the_panel_of_the_current_editor_with_it_as_target)
{
    auto* shown = dynamic_cast<primitive_creator_panel*>(pane->current());
    // The cast gives null when the pane shows another kind of panel, and the ASSERT then stops the
    // test before the pointer is used.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->target(), creator);
    EXPECT_TRUE(shown->IsShown());
    screenshot("primitive_creator");

    model_editor_manager::instance().set_current(translation);
    auto* translation_panel = dynamic_cast<translation_editor_panel*>(pane->current());
    ASSERT_NE(translation_panel, nullptr);
    EXPECT_EQ(translation_panel->target(), translation);
    // The old panel is read again after the switch, so the pane has to hide it and clear its
    // target but keep the window alive.
    EXPECT_EQ(shown->target(), nullptr);
    EXPECT_FALSE(shown->IsShown());
    // Its boxes are disabled: a hidden panel never writes into an editor.
    for (vector_box* box : children_of<vector_box>(shown)) EXPECT_FALSE(box->IsEnabled());

    // The selection-only editor has no panel: the pane is empty.
    auto* none = add<default_model_editor>();
    model_editor_manager::instance().set_current(none);
    EXPECT_EQ(pane->current(), nullptr);
    EXPECT_EQ(translation_panel->target(), nullptr);
    // An "all" event of the manager changes nothing.
    model_editor_manager::instance().set_current(rotation);
    model_editor_manager::instance().property_changed(property_event_args(&model_editor_manager::instance(), "all"));
    EXPECT_EQ(dynamic_cast<rotation_editor_panel*>(pane->current())->target(), rotation);
}

TEST_F(option_panels_test, a_destroyed_pane_no_longer_follows_the_manager)
{
    auto* other = new model_editor_property_panel(frame);
    // The second pane is gone before the current editor changes. If it were still connected to the
    // manager, the set_current below would call into a destroyed window.
    other->Destroy();
    pump_events();
    model_editor_manager::instance().set_current(translation);
    // The fixture's own pane must go on following after its neighbour has gone.
    EXPECT_NE(pane->current(), nullptr);
}

TEST_F(option_panels_test, the_primitive_panel_edits_its_editor_and_creates_one_undo_step)
{
    auto* panel = dynamic_cast<primitive_creator_panel*>(pane->current());
    ASSERT_NE(panel, nullptr);
    std::vector<number_box*> numbers;
    // Only direct children are taken. The number boxes inside the vector boxes lie one level
    // deeper or more, so the three found here are the division counts, with x first and z last.
    for (wxWindow* child : panel->GetChildren())
        if (auto* n = dynamic_cast<number_box*>(child)) numbers.push_back(n);
    ASSERT_EQ(numbers.size(), 3u);
    // `stored` is what the editor holds after the commit and `shown` is what the box then reads.
    // They are checked apart because a box could keep the typed "600" while the editor holds 500.
    struct typed_case {
        const char* text;
        int stored;
        const char* shown;
    };
    // Out-of-range and too long numbers are clamped before conversion; the box shows
    // the value in effect.
    for (const typed_case& c : {typed_case{"0", 1, "1"}, typed_case{"600", 500, "500"}, typed_case{"7.9", 7, "7"},
                                typed_case{"99999999999", 500, "500"}, typed_case{"-99999999999", 1, "1"}}) {
        type_into(numbers[0], c.text);
        EXPECT_EQ(creator->divx(), c.stored) << c.text;
        EXPECT_EQ(numbers[0]->GetValue(), wxString::FromUTF8(c.shown)) << c.text;
    }
    // The other direction: a change made in the editor reaches the box without anything being
    // typed.
    creator->set_divz(12);
    EXPECT_EQ(numbers[2]->GetValue(), "12");

    // Vector box 1 holds the size and box 0 the position. Only x is typed, so y and z must keep
    // their starting value of 1000.
    type_into(vector_fields(panel, 1)[0], "250");
    EXPECT_EQ(creator->size(), vector(250, 1000, 1000));
    creator->set_pos(vector(1, 2, 3));
    EXPECT_EQ(vector_fields(panel, 0)[1]->value(), 2.0f);

    auto* modes = children_of<wxRadioBox>(panel).at(0);
    // One step on from the starting mode has to move the radio box to item 1.
    creator->next_mode();
    EXPECT_EQ(modes->GetSelection(), 1);
    auto* types = children_of<tool_bar>(panel).at(0);
    creator->set_primitive_type(primitive_type::box);
    // The tool bar items exclude one another: checking the box item must also release item 0.
    EXPECT_TRUE(types->item(1)->checked());
    EXPECT_FALSE(types->item(0)->checked());

    // Whatever the edits above may have recorded is dropped, so the count of 1 belongs to the
    // click alone.
    history::instance().clear();
    click(panel, 0);
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(model::root()->child_count(), 1);
    history::instance().undo();
    EXPECT_EQ(model::root()->child_count(), 0);
}

TEST_F(option_panels_test, the_translation_panel_moves_by_and_to_typed_vectors)
{
    polygon_mesh* mesh = selected_mesh(edit_mode::elements);
    model_editor_manager::instance().set_current(translation);
    auto* panel = dynamic_cast<translation_editor_panel*>(pane->current());
    ASSERT_NE(panel, nullptr);
    screenshot("translation_editor");
    EXPECT_EQ(vector_fields(panel, 1)[0]->value(), -5.0f);  // "pos": the selection centre
    // Vector box 0 is the relative move and box 1 the absolute position. Typing x alone leaves y
    // and z of the move at 0.
    type_into(vector_fields(panel, 0)[0], "10");
    EXPECT_EQ(translation->move(), vector(10, 0, 0));
    click(panel, translation_editor_panel::translate_id);
    // The second click applies the same vector again as a step of its own. Vertex 0 starts at x =
    // -10, so two moves of 10 bring it to 10.
    click(panel, translation_editor_panel::translate_id);
    EXPECT_EQ(mesh->vertices()[0].pos, vector(10, -10, 0));
    EXPECT_EQ(history::instance().count(), 2);
    type_into(vector_fields(panel, 1)[1], "100");
    click(panel, translation_editor_panel::translate_to_pos_id);
    // The "move" box shows the difference the absolute move used.
    EXPECT_EQ(vector_fields(panel, 0)[1]->value(), translation->move().y);
    EXPECT_EQ(history::instance().count(), 3);
    // Without a target a click does nothing.
    model_editor_manager::instance().set_current(creator);
    click(panel, translation_editor_panel::translate_id);
    EXPECT_EQ(history::instance().count(), 3);
}

TEST_F(option_panels_test, the_rotation_panel_rotates_once_per_click_and_records_nothing_without_an_axis)
{
    polygon_mesh* mesh = selected_mesh(edit_mode::models);
    model_editor_manager::instance().set_current(rotation);
    auto* panel = dynamic_cast<rotation_editor_panel*>(pane->current());
    ASSERT_NE(panel, nullptr);
    screenshot("rotation_editor");
    // Each commit writes the axis on its own, so it passes through intermediate values; only the
    // final (0, 0, 1) is checked.
    type_into(vector_fields(panel, 1)[0], "0");
    type_into(vector_fields(panel, 1)[1], "0");
    type_into(vector_fields(panel, 1)[2], "1");
    EXPECT_EQ(rotation->axis(), vector(0, 0, 1));
    // The angle control is a slider with a number box inside it, so the typed value goes to the
    // inner box.
    auto* angle = children_of<slider_number_box>(panel).at(0);
    type_into(children_of<number_box>(angle).at(0), "400");
    EXPECT_EQ(rotation->angle(), 400.0f);  // beyond the slider, stored as typed
    rotation->set_angle(90.0f);
    EXPECT_EQ(children_of<number_box>(angle).at(0)->value(), 90.0f);
    // A quarter turn about z takes (10, 0, 0) to (0, 10, 0). The check is approximate because the
    // cosine of 90 degrees does not come out as exactly 0 in floats.
    click(panel, rotation_editor_panel::rotate_id);
    EXPECT_TRUE(near_vector(mesh->globalization_matrix() * vector(10, 0, 0), vector(0, 10, 0)));
    EXPECT_EQ(history::instance().count(), 1);
    // An axis of length 0: nothing moves and nothing is recorded.
    for (number_box* field : vector_fields(panel, 1)) type_into(field, "0");
    // A copy to compare exactly: with no axis no arithmetic may touch the matrix, so no tolerance
    // is needed.
    const matrix before = mesh->globalization_matrix();
    click(panel, rotation_editor_panel::rotate_id);
    EXPECT_EQ(mesh->globalization_matrix(), before);
    EXPECT_EQ(history::instance().count(), 1);
    auto* with_handle = children_of<wxCheckBox>(panel).at(0);
    rotation->set_rotate_with_handle(true);
    EXPECT_TRUE(with_handle->GetValue());
}

TEST_F(option_panels_test, the_rotation_panel_shows_the_centre_of_a_selection_made_one_by_one_once_idle)
{
    model_editor_manager::instance().set_current(rotation);
    auto* panel = dynamic_cast<rotation_editor_panel*>(pane->current());
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 3; ++i) {
        matrix m;
        // The three places are (100, 0, 0), (200, 7, 0) and (300, 14, 0). They differ in x and y,
        // so fields that followed only the first or the last selection would show other numbers.
        m.translate(vector(100.0f * static_cast<float>(i + 1), 7.0f * static_cast<float>(i), 0.0f));
        polygon_mesh* mesh = add_grid_mesh();
        mesh->set_globalization_matrix(m);
        mesh->set_select(true);
    }
    // The panel may put off its update until the program is idle, so the queued calls are run
    // before the fields are read.
    wxTheApp->ProcessPendingEvents();
    const std::vector<number_box*> fields = vector_fields(panel, 0);
    // Worked out afresh from the selection, so the panel is compared with the real centre and not
    // with a value it kept.
    const vector expected = selection_center();
    EXPECT_EQ(fields.at(0)->value(), expected.x);
    EXPECT_EQ(fields.at(1)->value(), expected.y);
    EXPECT_EQ(fields.at(2)->value(), expected.z);
}

TEST_F(option_panels_test, the_scale_panel_scales_once_per_click)
{
    polygon_mesh* mesh = selected_mesh(edit_mode::elements);
    model_editor_manager::instance().set_current(scale);
    auto* panel = dynamic_cast<scale_editor_panel*>(pane->current());
    ASSERT_NE(panel, nullptr);
    screenshot("scale_editor");
    auto* ratio = children_of<slider_number_box>(panel).at(0);
    // A ratio of -1 mirrors, and it has to pass through the slider's number box unchanged.
    type_into(children_of<number_box>(ratio).at(0), "-1");
    EXPECT_EQ(scale->ratio(), -1.0f);
    // Vector box 1 says how strongly each axis takes part: x is 1 and y is 0, so only x is
    // mirrored. Vertex 1 goes from x = 0 to -5 - 5 = -10 and keeps y = -10.
    type_into(vector_fields(panel, 1)[0], "1");
    type_into(vector_fields(panel, 1)[1], "0");
    click(panel, scale_editor_panel::scale_id);
    // Mirrored across the plane x = -5 through the centre.
    EXPECT_TRUE(near_vector(mesh->vertices()[1].pos, vector(-10, -10, 0)));
    EXPECT_EQ(history::instance().count(), 1);
    scale->set_equally_scaling(true);
    EXPECT_TRUE(children_of<wxCheckBox>(panel).at(0)->GetValue());
}

TEST_F(option_panels_test, the_magnet_panel_moves_around_its_centre_per_click)
{
    polygon_mesh* mesh = selected_mesh(edit_mode::elements);
    model_editor_manager::instance().set_current(magnet);
    auto* panel = dynamic_cast<magnet_editor_panel*>(pane->current());
    ASSERT_NE(panel, nullptr);
    screenshot("magnet_editor");
    auto* types = children_of<wxChoice>(panel).at(0);
    // SetSelection changes the choice without sending an event, so the test builds the event a
    // user's pick would send and hands it to the control.
    types->SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, types->GetId());
    chosen.SetEventObject(types);
    // The event carries the index as well, since a handler may read it from there and not from the
    // control.
    chosen.SetInt(2);
    types->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(magnet->magnet_type(), magnet_type::corn);
    // Now the editor leads and the choice has to follow, to index 3.
    magnet->set_magnet_type(magnet_type::pick);
    EXPECT_EQ(types->GetSelection(), 3);
    magnet->set_magnet_type(magnet_type::corn);
    // Centre and range are given known values, so the expected positions do not depend on where
    // the selection had put the magnet.
    magnet->set_pos(vector());
    magnet->set_range(15.0f);
    type_into(vector_fields(panel, 0)[0], "10");
    click(panel, magnet_editor_panel::move_id);
    EXPECT_TRUE(near_vector(magnet->pos(), vector(10, 0, 0)));
    EXPECT_EQ(vector_fields(panel, 1)[0]->value(), 10.0f);
    // The second move starts from the centre the first one left behind: 0 to 10, then 10 to 20.
    // Each click is one undo step.
    click(panel, magnet_editor_panel::move_id);
    EXPECT_TRUE(near_vector(magnet->pos(), vector(20, 0, 0)));
    EXPECT_EQ(history::instance().count(), 2);
    (void)mesh;
}

TEST_F(option_panels_test, every_apply_button_closes_its_brackets_when_the_operation_fails)
{
    auto* bad = new failing_movable();
    document::instance().add_data(bad);
    model::root()->add_child(bad);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    // Selected after element mode is set, so the operations below work on this model's elements
    // and reach the move that throws.
    bad->set_select(true);
    // The range is made huge so that the model does not fall outside the magnet's reach.
    magnet->set_range(1e6f);
    // With an axis of length 0 the rotate button does nothing, so nothing would throw and the case
    // would prove nothing.
    rotation->set_axis(vector(0, 0, 1));
    rotation->set_angle(10.0f);
    struct apply_case {
        model_editor* editor;
        int id;
    };
    for (const apply_case& c : {apply_case{translation, translation_editor_panel::translate_id},
                                apply_case{translation, translation_editor_panel::translate_to_pos_id},
                                apply_case{rotation, rotation_editor_panel::rotate_id},
                                apply_case{scale, scale_editor_panel::scale_id},
                                apply_case{magnet, magnet_editor_panel::move_id}}) {
        model_editor_manager::instance().set_current(c.editor);
        // Set again in each round and after the switch, so these values are in force at the click.
        // The absolute translation, for one, overwrites the move vector.
        translation->set_move(vector(1, 0, 0));
        scale->set_ratio(2.0f);
        // The exception has to come out through the panel's click handler, so the panel may close
        // its brackets but must not swallow the error.
        EXPECT_THROW(click(pane->current(), c.id), std::runtime_error) << c.editor->name();
        // Suspension and grouping are checked apart, as either could be left open. One left open
        // would also spoil the rounds that follow.
        EXPECT_FALSE(history::instance().is_suspended()) << c.editor->name();
        EXPECT_FALSE(history::instance().is_grouping()) << c.editor->name();
    }
}

TEST_F(option_panels_test, the_start_up_registers_the_editors_in_order_with_the_primitive_creator_current)
{
    // The fixture's editors are removed first, since the list is compared as a whole and they
    // would show up in it.
    reset_editors();
    register_model_editors();
    std::vector<std::string> names;
    for (model_editor* e : model_editor_manager::instance().editors()) names.push_back(e->name());
    // Comparing whole vectors checks the order as well as the names, so a new editor has to be
    // entered here at its place.
    EXPECT_EQ(names, (std::vector<std::string>{"default_model_editor", "primitive_creator", "translation_editor",
                                               "rotation_editor", "scale_editor", "magnet_editor", "clay_editor",
                                               "add_vertex_editor", "knife_editor", "extrusion_editor",
                                               "merge_editor", "advanced_selector", "uv_map_editor",
                                               "joint_rotation_editor", "joint_scale_editor", "skin_weight_painter",
                                               "ik_editor"}));
    EXPECT_EQ(model_editor_manager::instance().current_editor_name(), "primitive_creator");
    EXPECT_NE(dynamic_cast<primitive_creator_panel*>(pane->current()), nullptr);
    // A second call adds nothing twice.
    register_model_editors();
    // `names` was filled before the second call, so its size is the count after the first
    // registration.
    EXPECT_EQ(model_editor_manager::instance().editors().size(), names.size());
}

} // namespace
} // namespace pelarn::test
