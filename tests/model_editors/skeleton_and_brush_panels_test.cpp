// The option panels of the clay, UV map, joint, inverse kinematics and skin weight
// painting editors in the "Model editor" pane: each is shown for its editor, its
// fields write the editor and show the value in effect, its buttons are one undo
// step each and close their brackets when the step fails, and the painter's trees
// pick the target and follow it.
#include <cmath>
#include <stdexcept>

#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/treectrl.h>

#include "app/ui/dock_windows.h"
#include "controls/number_box.h"
#include "controls/slider_number_box.h"
#include "controls/uv_box.h"
#include "controls/vector_box.h"
#include "core/document.h"
#include "core/history.h"
#include "model_editors/clay_editor.h"
#include "model_editors/editor_scene_fixture.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/ik_editor.h"
#include "model_editors/joint_rotation_editor.h"
#include "model_editors/joint_scale_editor.h"
#include "model_editors/option_panel_fixture.h"
#include "model_editors/skin_weight_painter.h"
#include "model_editors/uv_map_editor.h"
#include "model_editors/ui/clay_editor_panel.h"
#include "model_editors/ui/ik_editor_panel.h"
#include "model_editors/ui/joint_rotation_editor_panel.h"
#include "model_editors/ui/joint_scale_editor_panel.h"
#include "model_editors/ui/model_editor_property_panel.h"
#include "model_editors/ui/skin_weight_painter_panel.h"
#include "model_editors/ui/uv_map_editor_panel.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/ui/joint_tree_ctrl.h"
#include "models/ui/wx_model_tree_ctrl.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {
namespace {

class skeleton_and_brush_panels_test : public option_panel_test {
protected:
    void SetUp() override
    {
        option_panel_test::SetUp();
        // Room for the weight painter's trees.
        frame->SetSize(wxSize(420, 620));
        clay = add<clay_editor>();
        uv_map = add<uv_map_editor>();
        rotation = add<joint_rotation_editor>();
        scale = add<joint_scale_editor>();
        painter = add<skin_weight_painter>();
        ik = add<ik_editor>();
        pump_events();
    }

    // Makes the editor current and returns the panel the pane shows for it.
    template <class Panel>
    Panel* show(model_editor* editor)
    {
        model_editor_manager::instance().set_current(editor);
        pump_events();
        auto* panel = dynamic_cast<Panel*>(pane->current());
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    static number_box* slider_field(wxWindow* panel, std::size_t index)
    {
        return children_of<number_box>(children_of<slider_number_box>(panel).at(index)).at(0);
    }

    // A skeleton (0, 0, 0) - (0, 10, 0) - (0, 20, 0), selected with its given joint.
    skeleton* posed_skeleton(int selected_joint)
    {
        skeleton* s = add_joint_chain({vector(0, 0, 0), vector(0, 10, 0), vector(0, 20, 0)});
        s->set_select(true);
        s->select_element(s->joints()[selected_joint]->id(), true);
        history::instance().clear();
        return s;
    }

    clay_editor* clay = nullptr;
    uv_map_editor* uv_map = nullptr;
    joint_rotation_editor* rotation = nullptr;
    joint_scale_editor* scale = nullptr;
    skin_weight_painter* painter = nullptr;
    ik_editor* ik = nullptr;
};

TEST_F(skeleton_and_brush_panels_test, each_editor_shows_its_own_panel_with_itself_as_target)
{
    EXPECT_EQ(show<clay_editor_panel>(clay)->target(), clay);
    screenshot("clay_editor");
    EXPECT_EQ(show<uv_map_editor_panel>(uv_map)->target(), uv_map);
    screenshot("uv_map_editor");
    EXPECT_EQ(show<joint_rotation_editor_panel>(rotation)->target(), rotation);
    screenshot("joint_rotation_editor");
    EXPECT_EQ(show<joint_scale_editor_panel>(scale)->target(), scale);
    screenshot("joint_scale_editor");
    EXPECT_EQ(show<ik_editor_panel>(ik)->target(), ik);
    screenshot("ik_editor");
    auto* painter_panel = show<skin_weight_painter_panel>(painter);
    EXPECT_EQ(painter_panel->target(), painter);
    // The painter's panel alone grows with the pane: its trees take the room.
    EXPECT_GT(painter_panel->GetSize().GetHeight(), 400);
    screenshot("skin_weight_painter");
    // The panel left behind is disabled and no longer bound.
    auto* clay_panel = dynamic_cast<clay_editor_panel*>(pane->FindWindowByName("panel", pane));
    (void)clay_panel;
    model_editor_manager::instance().set_current(clay);
    model_editor_manager::instance().set_current(ik);
    for (wxRadioBox* box : children_of<wxRadioBox>(show<clay_editor_panel>(clay))) EXPECT_TRUE(box->IsEnabled());
    auto* ik_panel = show<ik_editor_panel>(ik);
    model_editor_manager::instance().set_current(clay);
    EXPECT_EQ(ik_panel->target(), nullptr);
    for (vector_box* box : children_of<vector_box>(ik_panel)) EXPECT_FALSE(box->IsEnabled());
}

TEST_F(skeleton_and_brush_panels_test, the_clay_panel_edits_and_follows_its_editor)
{
    auto* panel = show<clay_editor_panel>(clay);
    auto* types = children_of<wxRadioBox>(panel).at(0);
    EXPECT_EQ(types->GetSelection(), 0);
    EXPECT_EQ(slider_field(panel, 0)->GetValue(), "10.00");
    EXPECT_EQ(slider_field(panel, 1)->GetValue(), "0.50");
    EXPECT_EQ(slider_field(panel, 2)->GetValue(), "20");
    pick_radio_item(types, 3);
    EXPECT_EQ(clay->clay_type(), clay_type::smoothing);
    clay->next_mode();
    EXPECT_EQ(types->GetSelection(), 0);
    // Fractions typed into the brush size are cut towards zero; the field shows the
    // value stored.
    const struct {
        const char* text;
        int stored;
        const char* shown;
    } sizes[] = {{"12.7", 12, "12"}, {"-0.5", 0, "0"}, {"99999999999", 2147483647, nullptr}};
    for (const auto& c : sizes) {
        type_into(slider_field(panel, 2), c.text);
        EXPECT_EQ(clay->brush_size(), c.stored) << c.text;
        // The field shows numbers as floats: the largest int is not exact there.
        if (c.shown) {
            EXPECT_EQ(slider_field(panel, 2)->GetValue(), c.shown) << c.text;
        }
    }
    type_into(slider_field(panel, 0), "250");
    EXPECT_EQ(clay->move(), 250.0f);
    type_into(vector_fields(panel, 0)[0], "1");
    EXPECT_EQ(clay->dir(), vector(1, 1, 0));
    // A resize in the view shows at once, beyond the slider's end as well.
    clay->set_brush_size(350);
    EXPECT_EQ(slider_field(panel, 2)->GetValue(), "350");
    EXPECT_EQ(children_of<wxSlider>(panel).at(2)->GetValue(), children_of<wxSlider>(panel).at(2)->GetMax());
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(skeleton_and_brush_panels_test, the_uv_map_panel_sets_options_and_runs_its_two_buttons)
{
    polygon_mesh* mesh = add_square_grid(2, 250.0f);
    mesh->set_select(true);
    mesh->select_all_elements(true, 7);
    history::instance().clear();
    auto* panel = show<uv_map_editor_panel>(uv_map);
    auto radios = children_of<wxRadioBox>(panel);
    pick_radio_item(radios.at(0), 2);
    EXPECT_EQ(uv_map->map_type(), uv_map_type::sphere);
    pick_radio_item(radios.at(1), 1);
    EXPECT_EQ(uv_map->setting_mode(), uv_map_setting_mode::rotate);
    uv_map->next_mode();
    EXPECT_EQ(radios.at(1)->GetSelection(), 2);
    pick_radio_item(radios.at(0), 0);
    // Typing U of the lower end writes both fields at once.
    auto low = children_of<number_box>(children_of<uv_box>(panel).at(0));
    EXPECT_EQ(low.at(0)->GetValue(), "0.000");
    type_into(low.at(0), "0.5");
    EXPECT_EQ(uv_map->uv_min(), uv(0.5f, 0.0f));
    type_into(low.at(0), "0");

    click(panel, uv_map_editor_panel::set_uv_id);
    EXPECT_EQ(history::instance().count(), 1);
    // The corner (250, 250, 0) of the top right face is (0.5, 0.5) in the projector.
    const face& f = mesh->faces()[3];
    EXPECT_NEAR(f.uv_list[2].u, 0.75f, 1e-6f);
    EXPECT_NEAR(f.uv_list[2].v, 0.75f, 1e-6f);

    matrix moved = uv_map_editor::default_projector();
    moved.translate(vector(10, 0, 0));
    uv_map->set_projector_matrix(moved);
    click(panel, uv_map_editor_panel::reset_projector_id);
    EXPECT_EQ(uv_map->projector_matrix(), uv_map_editor::default_projector());

    // Without a target both buttons do nothing.
    panel->set_target(nullptr);
    uv_map->set_projector_matrix(moved);
    click(panel, uv_map_editor_panel::set_uv_id);
    click(panel, uv_map_editor_panel::reset_projector_id);
    EXPECT_EQ(uv_map->projector_matrix(), moved);
    EXPECT_EQ(history::instance().count(), 1);
    for (wxRadioBox* box : radios) EXPECT_FALSE(box->IsEnabled());
}

TEST_F(skeleton_and_brush_panels_test, the_joint_rotation_panel_turns_once_per_press_and_closes_on_failure)
{
    skeleton* s = posed_skeleton(1);
    auto* panel = show<joint_rotation_editor_panel>(rotation);
    type_into(slider_field(panel, 0), "45");
    EXPECT_EQ(rotation->angle(), 45.0f);
    EXPECT_EQ(vector_fields(panel, 0)[2]->GetValue(), "1.00");
    click(panel, joint_rotation_editor_panel::rotate_id);
    click(panel, joint_rotation_editor_panel::rotate_id);
    // Two presses of 45 degrees about the joint's own z: the tip (0, 20) turns about
    // (0, 10) onto (-10, 10).
    EXPECT_TRUE(near_vector(s->joints()[2]->pos(), vector(-10, 10, 0), 1e-4f));
    ASSERT_EQ(history::instance().count(), 2);
    EXPECT_EQ(history::instance().memento_at(1)->description(), "Joint rotation");
    // A skeleton already in an edit makes the begin fail: nothing stays open.
    s->begin_joint_edit();
    EXPECT_THROW(click(panel, joint_rotation_editor_panel::rotate_id), std::logic_error);
    s->end_joint_edit(false);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_FALSE(rotation->transforming());
    rotation->set_angle(-90.0f);
    EXPECT_EQ(slider_field(panel, 0)->GetValue(), "-90.00");
}

TEST_F(skeleton_and_brush_panels_test, the_joint_scale_panel_scales_once_per_press_and_refuses_zero)
{
    skeleton* s = posed_skeleton(1);
    auto* panel = show<joint_scale_editor_panel>(scale);
    auto fields = vector_fields(panel, 0);
    type_into(fields[1], "2");
    EXPECT_EQ(scale->ratio(), vector(1, 2, 1));
    // A zero component is refused and the field shows the ratio in effect.
    type_into(fields[0], "0");
    EXPECT_EQ(scale->ratio(), vector(1, 2, 1));
    EXPECT_EQ(fields[0]->GetValue(), "1.00");
    type_into(fields[0], "nan");
    EXPECT_EQ(scale->ratio(), vector(1, 2, 1));
    click(panel, joint_scale_editor_panel::scale_id);
    click(panel, joint_scale_editor_panel::scale_id);
    EXPECT_TRUE(near_vector(s->joints()[1]->transform().scale, vector(1, 4, 1)));
    EXPECT_TRUE(near_vector(s->joints()[2]->pos(), vector(0, 50, 0), 1e-4f));
    ASSERT_EQ(history::instance().count(), 2);
    EXPECT_EQ(history::instance().memento_at(0)->description(), "Joint scale");
    history::instance().undo();
    history::instance().undo();
    EXPECT_TRUE(near_vector(s->joints()[2]->pos(), vector(0, 20, 0)));
}

TEST_F(skeleton_and_brush_panels_test, the_ik_panel_shows_the_depth_in_effect_and_moves_once_per_press)
{
    skeleton* s = posed_skeleton(2);
    s->set_select(false);  // the skeleton itself need not be selected
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    auto* panel = show<ik_editor_panel>(ik);
    // Activation puts the goal on the joint.
    EXPECT_EQ(vector_fields(panel, 0)[1]->GetValue(), "20.00");
    number_box* depth = slider_field(panel, 0);
    const struct {
        const char* text;
        int stored;
        const char* shown;
    } cases[] = {{"2.7", 2, "2"},  {"0", 1, "1"},      {"-3", 1, "1"},           {"25", 25, "25"},
                 {"1e12", 2147483647, nullptr}};
    for (const auto& c : cases) {
        type_into(depth, c.text);
        EXPECT_EQ(ik->ancestor_depth(), c.stored) << c.text;
        // The field shows numbers as floats: the largest int is not exact there.
        if (c.shown) {
            EXPECT_EQ(depth->GetValue(), c.shown) << c.text;
        }
    }
    type_into(depth, "1");
    type_into(vector_fields(panel, 0)[0], "6");
    type_into(vector_fields(panel, 0)[1], "18");
    EXPECT_EQ(ik->current_pos(), vector(6, 18, 0));
    click(panel, ik_editor_panel::move_id);
    EXPECT_LT((s->joints()[2]->pos() - vector(6, 18, 0)).length(), 0.1f);
    ASSERT_EQ(history::instance().count(), 1);
    EXPECT_EQ(history::instance().memento_at(0)->description(), "inverse kinematics");
    // The goal shows where the joint went.
    EXPECT_NEAR(vector_fields(panel, 0)[0]->value(), s->joints()[2]->pos().x, 0.01f);
    // In model mode the button does nothing.
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    click(panel, ik_editor_panel::move_id);
    EXPECT_EQ(history::instance().count(), 1);
}

class painter_panel_test : public skeleton_and_brush_panels_test {
protected:
    void SetUp() override
    {
        skeleton_and_brush_panels_test::SetUp();
        bones = posed_skeleton(0);
        mesh = add_square_grid(2, 10.0f);
        panel = show<skin_weight_painter_panel>(painter);
    }

    static wxTreeItemId find(wxTreeCtrl* tree, const wxTreeItemId& from, const std::function<bool(wxTreeItemData*)>& is)
    {
        if (!from.IsOk()) return wxTreeItemId();
        if (is(tree->GetItemData(from))) return from;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk(); c = tree->GetNextChild(from, cookie)) {
            const wxTreeItemId found = find(tree, c, is);
            if (found.IsOk()) return found;
        }
        return wxTreeItemId();
    }

    // Selects the model in the skeleton tree as a click would (the tree lets only
    // the user's and its owner's selections through).
    void pick_model(model* m)
    {
        panel->skeleton_tree()->select_model(m, true);
        pump_events();
    }
    void pick_joint(int id)
    {
        wxTreeCtrl* tree = panel->joint_tree()->tree();
        const wxTreeItemId item = find(tree, tree->GetRootItem(), [id](wxTreeItemData* d) {
            auto* data = dynamic_cast<joint_tree_item_data*>(d);
            return data && data->joint_id == id;
        });
        ASSERT_TRUE(item.IsOk());
        tree->SelectItem(item);
        pump_events();
    }
    int joint_items() const { return static_cast<int>(panel->joint_tree()->tree()->GetCount()); }

    skeleton* bones = nullptr;
    polygon_mesh* mesh = nullptr;
    skin_weight_painter_panel* panel = nullptr;
};

TEST_F(painter_panel_test, picking_a_skeleton_and_then_a_joint_sets_the_target)
{
    pick_model(bones);
    EXPECT_EQ(painter->target_skeleton(), bones);
    EXPECT_EQ(painter->target_joint_id(), -1);
    // The joint tree shows the three joints below its hidden root, none selected.
    EXPECT_EQ(joint_items(), 3);
    EXPECT_EQ(panel->joint_tree()->selection(), nullptr);
    const int second = bones->joints()[1]->id();
    pick_joint(second);
    EXPECT_EQ(painter->target_skeleton(), bones);
    EXPECT_EQ(painter->target_joint_id(), second);
    EXPECT_EQ(bones->highlighted_joint_id(), second);
    screenshot("skin_weight_painter_target");
    pick_joint(bones->joints()[2]->id());
    EXPECT_EQ(painter->target_joint_id(), bones->joints()[2]->id());
    // Picking a mesh clears the target and the joint tree.
    pick_model(mesh);
    EXPECT_EQ(painter->target_skeleton(), nullptr);
    EXPECT_EQ(painter->target_joint_id(), -1);
    EXPECT_EQ(joint_items(), 0);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(painter_panel_test, the_trees_follow_target_changes_made_elsewhere_and_tree_rebuilds_change_nothing)
{
    const int second = bones->joints()[1]->id();
    painter->set_target(bones, second);
    pump_events();
    EXPECT_EQ(panel->skeleton_tree()->get_selection(), bones);
    ASSERT_NE(panel->joint_tree()->selection(), nullptr);
    EXPECT_EQ(panel->joint_tree()->selection()->id(), second);
    // The model tree rebuilds on every insertion; the painter keeps its target.
    add_square_grid(1, 10.0f);
    pump_events();
    EXPECT_EQ(painter->target_skeleton(), bones);
    EXPECT_EQ(painter->target_joint_id(), second);
    // A structure change of the skeleton rebuilds the joint tree: the report of the
    // cleared tree names no joint and is ignored; the painter drops the joint.
    {
        skeleton_elements edit(*bones);
        bones->find_joint(second)->add_child(new joint(*bones, vector(10, 10, 0)), true);
    }
    pump_events();
    EXPECT_EQ(painter->target_skeleton(), bones);
    EXPECT_EQ(painter->target_joint_id(), -1);
    EXPECT_EQ(joint_items(), 4);
    // Deleting the skeleton empties both.
    history::instance().clear();
    model::root()->remove_child(bones);
    pump_events();
    EXPECT_EQ(painter->target_skeleton(), nullptr);
    EXPECT_EQ(joint_items(), 0);
    model::root()->add_child(bones);
}

TEST_F(painter_panel_test, the_options_are_bound_and_picks_without_a_target_change_nothing)
{
    auto* types = children_of<wxRadioBox>(panel).at(0);
    pick_radio_item(types, 2);
    EXPECT_EQ(painter->paint_type(), skin_weight_paint_type::smooth);
    type_into(slider_field(panel, 0), "2.5");
    EXPECT_EQ(painter->density(), 2.5f);
    type_into(slider_field(panel, 0), "-3");
    EXPECT_EQ(painter->density(), -3.0f);
    model_editor_manager::instance().set_current(clay);
    pump_events();
    EXPECT_EQ(panel->target(), nullptr);
    pick_model(bones);
    EXPECT_EQ(painter->target_skeleton(), nullptr);
}

} // namespace
} // namespace pelarn::test
