// The skeleton panel and its joint panel: the options edit the skeleton without undo
// steps, the joint panel shows the first selected joint in the skeleton's order,
// edits its flexibility as one undo step, follows undo, and is disabled without a
// joint.
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "controls/slider_number_box.h"
#include "core/history.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/ui/joint_panel.h"
#include "models/ui/joint_tree_ctrl.h"
#include "models/ui/model_ui_test_fixture.h"
#include "models/ui/skeleton_panel.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {
namespace {

// Shows a skeleton of two joints in a panel: first at the origin with flexibility 0.25, and its
// child second at y = 10 with 0.75. The values differ so that a test can tell from the number
// alone which joint is shown. The panel gets no target here; each test sets it.
class skeleton_panel_test : public model_ui_test {
protected:
    void SetUp() override
    {
        model_ui_test::SetUp();
        bones = add<skeleton>("skeleton1");
        {
            // Keeps the setup out of the history, so the tests can compare undo_steps() with plain
            // 0 and 1. It is declared before edit and so destroyed after it: whatever edit does on
            // its way out is still unrecorded.
            history_suspend_scope quiet;
            skeleton_elements edit(*bones);
            auto* a = new joint(*bones, vector(0, 0, 0));
            a->set_flexibility(0.25f);
            edit.add_root(a);
            auto* b = new joint(*bones, vector(0, 10, 0));
            b->set_flexibility(0.75f);
            a->add_child(b, true);
            first = a->id();
            second = b->id();
        }
        panel = new skeleton_panel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
    }
    slider_number_box* flexibility() const { return panel->joint_panel()->flexibility_box(); }

    skeleton* bones = nullptr;
    skeleton_panel* panel = nullptr;
    // The joints are kept as ids and looked up again with find_joint() when needed. -1 is also
    // what the joint panel reports when it has no joint.
    int first = -1, second = -1;
};

TEST_F(skeleton_panel_test, the_joint_panel_shows_the_first_selected_joint_in_skeleton_order)
{
    panel->set_target(bones);
    EXPECT_EQ(-1, panel->joint_panel()->joint_id());
    EXPECT_FALSE(flexibility()->IsEnabled()) << "no joint: nothing to edit";
    bones->select_element(second, true);
    EXPECT_EQ(second, panel->joint_panel()->joint_id());
    EXPECT_FLOAT_EQ(0.75f, flexibility()->value());
    // Adds to the selection instead of replacing it, as the count of 2 below confirms. The panel
    // moves from second to first although second was picked earlier.
    bones->select_element(first, true);
    EXPECT_EQ(first, panel->joint_panel()->joint_id()) << "skeleton order, not click order";
    EXPECT_TRUE(flexibility()->IsEnabled());
    EXPECT_EQ(2u, panel->joint_tree()->selection_list().size());
}

TEST_F(skeleton_panel_test, flexibility_is_one_undo_step_and_follows_undo)
{
    panel->set_target(bones);
    bones->select_element(second, true);
    // The value goes from the box to the joint, and undo has to bring it back the other way: 0.75
    // to 0.5 and back to 0.75, in the joint and in the box. No events are pumped in between, so
    // the box must follow at once.
    flexibility()->set_value(0.5f);
    EXPECT_FLOAT_EQ(0.5f, bones->find_joint(second)->flexibility());
    EXPECT_EQ(1, undo_steps());
    history::instance().undo();
    EXPECT_FLOAT_EQ(0.75f, bones->find_joint(second)->flexibility());
    EXPECT_FLOAT_EQ(0.75f, flexibility()->value());
}

TEST_F(skeleton_panel_test, the_options_edit_the_skeleton_without_undo_steps)
{
    panel->set_target(bones);
    // Options are found by their creation order among the panel's direct children. A slider or
    // check box created ahead of them in the panel shifts these indices.
    children_of<slider_number_box>(panel)[0]->set_value(42.0f);
    EXPECT_FLOAT_EQ(42.0f, bones->draw_joint_size());
    wxCheckBox* fix = children_of<wxCheckBox>(panel)[1];
    fix->SetValue(true);
    // wxCheckBox::SetValue() sends no event, so the click is completed by hand. The int of 1 is
    // what IsChecked() reads from the event.
    wxCommandEvent e(wxEVT_CHECKBOX, fix->GetId());
    e.SetEventObject(fix);
    e.SetInt(1);
    fix->GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(bones->fix_child_joints());
    EXPECT_EQ(0, undo_steps());
}

TEST_F(skeleton_panel_test, without_a_skeleton_the_joint_panel_is_disabled_and_records_nothing)
{
    panel->set_target(bones);
    // Selected before the target is taken away, so that the panel has a joint to let go of.
    bones->select_element(first, true);
    panel->set_target(nullptr);
    EXPECT_EQ(-1, panel->joint_panel()->joint_id());
    EXPECT_FALSE(flexibility()->IsEnabled());
    EXPECT_EQ(0u, panel->joint_tree()->tree()->GetCount());
    // An id without a skeleton is not kept: 5 goes in and -1 is read back.
    panel->joint_panel()->set_joint(nullptr, 5);
    EXPECT_EQ(-1, panel->joint_panel()->joint_id());
    flexibility()->set_value(0.1f);
    EXPECT_EQ(0, undo_steps());
}

// Kept up for a screenshot taken from outside (run by hand with the filter).
TEST_F(skeleton_panel_test, DISABLED_show_for_screenshot)
{
    panel->set_target(bones);
    bones->select_element(second, true);
    frame->SetSize(420, 500);
    for (int i = 0; i < 60; ++i) pump_events(10);
}

} // namespace
} // namespace pelarn::test
