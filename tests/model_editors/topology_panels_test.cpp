// The option panels of the topology tools in the "Model editor" pane: each panel's
// controls write its editor and follow its changes, each button is at most one undo
// step, a cleared target disables the boxes and makes the buttons do nothing, and
// every bracket a button opens closes when a model fails during it.
#include <climits>
#include <stdexcept>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/slider.h>

#include "controls/slider_number_box.h"
#include "core/document.h"
#include "core/history.h"
#include "model_editors/add_vertex_editor.h"
#include "model_editors/advanced_selector.h"
#include "model_editors/extrusion_editor.h"
#include "model_editors/knife_editor.h"
#include "model_editors/merge_editor.h"
#include "model_editors/option_panel_fixture.h"
#include "model_editors/topology_editor_fixture.h"
#include "model_editors/ui/add_vertex_editor_panel.h"
#include "model_editors/ui/advanced_selector_panel.h"
#include "model_editors/ui/extrusion_editor_panel.h"
#include "model_editors/ui/knife_editor_panel.h"
#include "model_editors/ui/merge_editor_panel.h"
#include "model_editors/ui/model_editor_property_panel.h"
#include "models/add_vertex_applyable.h"
#include "models/element_mergeable.h"
#include "models/extrudable.h"
#include "models/model.h"
#include "models/root_model.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {
namespace {

// A model whose every topology step fails, for the brackets that must close anyway.
class failing_topology_model : public model,
                               public extrudable,
                               public element_mergeable,
                               public add_vertex_applyable {
public:
    failing_topology_model* clone() const override { return new failing_topology_model(); }
    // Accepting the start matters: the failure then comes from the move, when the extrusion is
    // already under way. end_extrude does not throw, so cleaning up can finish.
    bool begin_extrude(const extrusion_settings&) override { return true; }
    void move_extrusion(const extrusion_settings&) override { throw std::runtime_error("move failed"); }
    void end_extrude(const extrusion_settings&) override {}
    void merge_selected() override { throw std::runtime_error("merge failed"); }
    void merge_near(float, bool) override { throw std::runtime_error("merge failed"); }
    bool link_vertex(int, model_view&, bool, bool) override { throw std::runtime_error("link failed"); }
    bool add_vertex(const vector&, model_view&, bool, bool) override { throw std::runtime_error("add failed"); }
    int last_vertex() const override { return -1; }
    void end_linking() override {}
};

// All five editors are installed together, so a test can hide one panel by making another editor
// current and then check what the hidden panel still does.
class topology_panels_test : public option_panel_test {
protected:
    void SetUp() override
    {
        option_panel_test::SetUp();
        adder = add<add_vertex_editor>();
        knife = add<knife_editor>();
        extrusion = add<extrusion_editor>();
        merger = add<merge_editor>();
        selector = add<advanced_selector>();
        pump_events();
    }

    // Makes the editor current and returns the panel the pane shows for it.
    template <class Panel>
    Panel* show(model_editor* editor)
    {
        model_editor_manager::instance().set_current(editor);
        auto* panel = dynamic_cast<Panel*>(pane->current());
        // A function that returns a value cannot use ASSERT, so a wrong panel type is only
        // recorded here and null is returned. Callers that go on to use the panel assert on it
        // themselves.
        EXPECT_NE(panel, nullptr);
        if (panel) {
            EXPECT_EQ(panel->target(), editor);
        }
        return panel;
    }

    add_vertex_editor* adder = nullptr;
    knife_editor* knife = nullptr;
    extrusion_editor* extrusion = nullptr;
    merge_editor* merger = nullptr;
    advanced_selector* selector = nullptr;
};

// Follows one chain through the panel: no target, a first vertex in the selected mesh, a second
// one joined by an edge, a third without an edge, and finally a press on the hidden panel.
TEST_F(topology_panels_test, the_add_vertex_panel_adds_at_the_typed_position_to_the_chain_or_the_selection)
{
    auto* panel = show<add_vertex_editor_panel>(adder);
    ASSERT_NE(panel, nullptr);
    screenshot("add_vertex_editor");
    // Nothing selected: the root takes no vertices.
    click(panel, add_vertex_editor_panel::add_vertex_id);
    EXPECT_EQ(history::instance().count(), 0);

    polygon_mesh* mesh = add_empty_mesh();
    // Only x and y are typed; z keeps its 0, which gives (3, 4, 0).
    type_into(vector_fields(panel, 0)[0], "3");
    type_into(vector_fields(panel, 0)[1], "4");
    EXPECT_EQ(adder->pos(), vector(3, 4, 0));
    click(panel, add_vertex_editor_panel::add_vertex_id);
    ASSERT_EQ(mesh->vertex_count(), 1);
    EXPECT_EQ(mesh->vertices()[0].pos, vector(3, 4, 0));
    EXPECT_EQ(step_names(), std::vector<std::string>{"add vertex"});
    // The first vertex opens the chain on this mesh, and the typed position stays in the editor
    // for the next press.
    EXPECT_EQ(adder->linking_target(), mesh);
    EXPECT_EQ(adder->pos(), vector(3, 4, 0));

    // While the chain is open the press adds to its mesh, whatever else is selected,
    // joined to the last vertex while "Create edges" is on.
    polygon_mesh* other = add_empty_mesh();
    // add_empty_mesh left the other mesh selected, so after this line the selection alone would
    // send the vertex there. Only the open chain explains it landing in the first mesh.
    mesh->set_select(false);
    type_into(vector_fields(panel, 0)[0], "13");
    click(panel, add_vertex_editor_panel::add_vertex_id);
    EXPECT_EQ(other->vertex_count(), 0);
    ASSERT_EQ(mesh->vertex_count(), 2);
    EXPECT_EQ(mesh->edge_count(), 1);
    auto boxes = children_of<wxCheckBox>(panel);
    ASSERT_EQ(boxes.size(), 2u);
    // SetValue changes the box without sending an event, so the checkbox event a user's click
    // would raise is built by hand. Its int of 0 carries the unchecked state to the handler.
    boxes[0]->SetValue(false);
    wxCommandEvent toggled(wxEVT_CHECKBOX, boxes[0]->GetId());
    toggled.SetEventObject(boxes[0]);
    toggled.SetInt(0);
    boxes[0]->GetEventHandler()->ProcessEvent(toggled);
    EXPECT_FALSE(adder->make_edge());
    type_into(vector_fields(panel, 0)[0], "23");
    click(panel, add_vertex_editor_panel::add_vertex_id);
    // The third vertex arrives but the edge count stays at 1, since edge making is now off.
    EXPECT_EQ(mesh->vertex_count(), 3);
    EXPECT_EQ(mesh->edge_count(), 1);
    // A vertex added by a click shows its position.
    adder->set_pos(vector(7, 8, 9));
    EXPECT_EQ(vector_fields(panel, 0)[2]->value(), 9.0f);

    // Hidden: the boxes are disabled and the button does nothing.
    model_editor_manager::instance().set_current(knife);
    EXPECT_EQ(panel->target(), nullptr);
    for (wxCheckBox* box : boxes) EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(children_of<vector_box>(panel).at(0)->IsEnabled());
    // The count is taken after hiding, so the comparison covers the press alone.
    const int steps = history::instance().count();
    click(panel, add_vertex_editor_panel::add_vertex_id);
    EXPECT_EQ(history::instance().count(), steps);
}

// Checks both directions between the radio box and the tool: a pick writes the type, and a change
// made by the tool moves the selection.
TEST_F(topology_panels_test, the_knife_panel_sets_the_type_and_follows_the_tools_own_stepping)
{
    auto* panel = show<knife_editor_panel>(knife);
    ASSERT_NE(panel, nullptr);
    screenshot("knife_editor");
    auto* types = children_of<wxRadioBox>(panel).at(0);
    EXPECT_EQ(types->GetCount(), 3u);
    EXPECT_EQ(types->GetSelection(), 0);
    pick_radio_item(types, 2);
    EXPECT_EQ(knife->knife_type(), knife_type::sequential);
    // Stepping on from the last of the three types wraps round to the first.
    knife->next_mode();
    EXPECT_EQ(types->GetSelection(), 0);
    // Picking the item already shown raises no property event.
    int events = 0;
    auto c = knife->property_changed.connect([&events](const property_event_args&) { ++events; });
    pick_radio_item(types, 0);
    EXPECT_EQ(events, 0);
    // The handler refers to the local counter, so it is disconnected before later steps can raise
    // more events.
    c.disconnect();
    model_editor_manager::instance().set_current(adder);
    EXPECT_FALSE(types->IsEnabled());
    // The same radio box pointer is used again, so this also shows that the panel is kept while
    // hidden and enabled again on return.
    show<knife_editor_panel>(knife);
    EXPECT_TRUE(types->IsEnabled());
}

// The grid has 9 vertices in z = 0. Extruding one quad adds 4, so the count goes 9, 13, 17 over
// two clicks, and the new vertices of the first click are indices 9 to 12.
TEST_F(topology_panels_test, the_extrusion_panel_runs_one_extrusion_per_click_with_the_values_shown)
{
    polygon_mesh* mesh = add_plane_grid(2);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    // Faces are selected through face_id, which turns a face index into an element id; vertices
    // elsewhere in these tests are selected by their plain index.
    mesh->select_element(mesh->face_id(0), true);
    // Read before extruding, so the expected height follows whichever way the grid's normals point
    // instead of assuming +z.
    const float normal_z = mesh->vertices()[0].normal.z;
    auto* panel = show<extrusion_editor_panel>(extrusion);
    ASSERT_NE(panel, nullptr);
    screenshot("extrusion_editor");
    auto radios = children_of<wxRadioBox>(panel);
    ASSERT_EQ(radios.size(), 2u);
    EXPECT_EQ(radios[0]->GetSelection(), 2);
    // Item 1 is picked just to see it reach the editor. Item 0 is put back before the click,
    // because the heights checked below need the move along the normal.
    pick_radio_item(radios[1], 1);
    EXPECT_EQ(extrusion->move_type(), extrusion_move_type::along_drag);
    pick_radio_item(radios[1], 0);
    auto* move = children_of<number_box>(children_of<slider_number_box>(panel).at(0)).at(0);
    // A value of 1000 must arrive unchanged; 100 is then typed as the distance for the actual
    // extrusion.
    type_into(move, "1000");
    EXPECT_EQ(extrusion->move_along_normal(), 1000.0f);
    type_into(move, "100");
    click(panel, extrusion_editor_panel::extrude_id);
    ASSERT_EQ(mesh->vertex_count(), 13);
    for (int i = 9; i < 13; ++i) EXPECT_NEAR(mesh->vertices()[i].pos.z, 100.0f * normal_z, 1e-4f) << i;
    EXPECT_EQ(step_names(), std::vector<std::string>{"extrusion"});
    // A second click extrudes the new face again.
    click(panel, extrusion_editor_panel::extrude_id);
    EXPECT_EQ(mesh->vertex_count(), 17);
    EXPECT_EQ(history::instance().count(), 2);
    // The drag's values show in the boxes.
    extrusion->set_move_vector(vector(1, 2, 3));
    EXPECT_EQ(vector_fields(panel, 0)[1]->value(), 2.0f);
    // Nothing extrudable selected: no step.
    mesh->set_select(false);
    // The mesh is deselected as a model although its face was the last thing extruded, and the
    // press must leave the history at 2.
    click(panel, extrusion_editor_panel::extrude_id);
    EXPECT_EQ(history::instance().count(), 2);
    model_editor_manager::instance().set_current(merger);
    for (wxRadioBox* r : radios) EXPECT_FALSE(r->IsEnabled());
    EXPECT_FALSE(children_of<slider_number_box>(panel).at(0)->IsEnabled());
}

// Starts from 9 vertices: merging near points leaves 7, and merging two selected vertices leaves
// 6. Each press adds one history entry under its own name.
TEST_F(topology_panels_test, the_merge_panel_shows_the_threshold_and_merges_from_both_buttons)
{
    polygon_mesh* mesh = add_plane_grid(2);
    auto* panel = show<merge_editor_panel>(merger);
    ASSERT_NE(panel, nullptr);
    screenshot("merge_editor");
    auto* threshold = children_of<number_box>(children_of<slider_number_box>(panel).at(0)).at(0);
    EXPECT_EQ(threshold->value(), 1.0f);
    type_into(threshold, "150");
    EXPECT_EQ(merger->neighbor_threshold(), 150.0f);
    // Beyond the slider: stored as typed, the slider at its right end.
    EXPECT_EQ(children_of<wxSlider>(panel).at(0)->GetValue(), 100);
    // The selected vertex 0 (-10, -10) takes in its neighbours 1 and 3, 10 away.
    type_into(threshold, "10.5");
    mesh->select_element(0, true);
    click(panel, merge_editor_panel::merge_near_points_id);
    EXPECT_EQ(mesh->vertex_count(), 7);
    // Clears whatever the first merge left selected, so that the second one joins vertices 1 and 2
    // and nothing else.
    mesh->select_all_elements(false, all_elements);
    mesh->select_element(1, true);
    mesh->select_element(2, true);
    click(panel, merge_editor_panel::merge_id);
    EXPECT_EQ(mesh->vertex_count(), 6);
    EXPECT_EQ(step_names(), (std::vector<std::string>{"merge_near_points", "merge"}));
    model_editor_manager::instance().set_current(adder);
    // Two vertices are selected so that the merge would have work to do. The unchanged count then
    // shows that the hidden panel's button is dead, not that there was nothing to merge.
    mesh->select_element(3, true);
    mesh->select_element(4, true);
    click(panel, merge_editor_panel::merge_id);
    EXPECT_EQ(history::instance().count(), 2);
}

TEST_F(topology_panels_test, the_advanced_selector_panel_sets_the_type_and_shows_the_radius_in_effect)
{
    auto* panel = show<advanced_selector_panel>(selector);
    ASSERT_NE(panel, nullptr);
    screenshot("advanced_selector");
    auto* types = children_of<wxRadioBox>(panel).at(0);
    // Radio items and select types are matched in both directions: item 3 writes
    // sequential_planes, and setting trace in the editor shows item 1.
    pick_radio_item(types, 3);
    EXPECT_EQ(selector->select_type(), advanced_select_type::sequential_planes);
    selector->set_select_type(advanced_select_type::trace);
    EXPECT_EQ(types->GetSelection(), 1);
    auto* radius = children_of<number_box>(children_of<slider_number_box>(panel).at(0)).at(0);
    EXPECT_EQ(radius->GetValue(), "20");
    struct typed_case {
        const char* text;
        int stored;
        const char* shown;
    };
    // Fractions are cut towards zero: 12.7 gives 12, not 13, and -3.9 gives -3, not -4. The box is
    // rewritten with the stored number, so it never shows a radius other than the one in effect.
    // Negative radii are stored as typed.
    for (const typed_case& c : {typed_case{"12.7", 12, "12"}, typed_case{"-3.9", -3, "-3"},
                                typed_case{"12.2", 12, "12"}, typed_case{"150", 150, "150"}}) {
        type_into(radius, c.text);
        EXPECT_EQ(selector->trace_radius(), c.stored) << c.text;
        EXPECT_EQ(radius->GetValue(), wxString::FromUTF8(c.shown)) << c.text;
    }
    // Too many digits for an int: saturated, not wrapped.
    type_into(radius, "99999999999");
    EXPECT_EQ(selector->trace_radius(), INT_MAX);
    type_into(radius, "-99999999999");
    EXPECT_EQ(selector->trace_radius(), INT_MIN);
    model_editor_manager::instance().set_current(knife);
    EXPECT_FALSE(types->IsEnabled());
    EXPECT_FALSE(children_of<slider_number_box>(panel).at(0)->IsEnabled());
}

// Each press runs into a model that throws partway. The exception must still reach the caller,
// while the history is left neither grouping nor suspended.
TEST_F(topology_panels_test, every_button_closes_its_group_when_a_model_fails)
{
    auto* bad = new failing_topology_model();
    document::instance().add_data(bad);
    model::root()->add_child(bad);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    bad->set_select(true);
    struct apply_case {
        model_editor* editor;
        int id;
    };
    // The cases share one model and one history, so a group left open by one button would also
    // show up in the cases after it.
    for (const apply_case& c : {apply_case{adder, add_vertex_editor_panel::add_vertex_id},
                                apply_case{extrusion, extrusion_editor_panel::extrude_id},
                                apply_case{merger, merge_editor_panel::merge_id},
                                apply_case{merger, merge_editor_panel::merge_near_points_id}}) {
        // Making the editor current brings up its panel, which is why the click below can go to
        // whatever the pane shows.
        model_editor_manager::instance().set_current(c.editor);
        EXPECT_THROW(click(pane->current(), c.id), std::runtime_error) << c.editor->name();
        EXPECT_FALSE(history::instance().is_grouping()) << c.editor->name();
        EXPECT_FALSE(history::instance().is_suspended()) << c.editor->name();
    }
    // begin_extrude succeeded before the move threw, so the editor had an extrusion open and must
    // have dropped it on the way out.
    EXPECT_FALSE(extrusion->extruding());
}

} // namespace
} // namespace pelarn::test
