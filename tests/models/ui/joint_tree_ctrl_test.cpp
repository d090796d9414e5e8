// The joint tree: it shows one skeleton's joints, mirrors and sets the joint
// selection in linked mode, renames the right-clicked joint as one undo step, and
// forgets a skeleton that leaves the model tree with any of its ancestors.
#include <wx/sizer.h>

#include "controls/rename_dialog.h"
#include "controls/tree_ctrl_levels.h"
#include "core/history.h"
#include "models/group_model.h"
#include "models/model_tree_operations.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/ui/joint_tree_ctrl.h"
#include "models/ui/model_ui_test_fixture.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class joint_tree_ctrl_test : public model_ui_test {
protected:
    skeleton* add_bones(model* parent = nullptr)
    {
        auto* s = add<skeleton>("skeleton1", parent);
        history_suspend_scope quiet;
        skeleton_elements edit(*s);
        auto* a = new joint(*s, vector(0, 0, 0));
        a->set_name("hip");
        edit.add_root(a);
        auto* b = new joint(*s, vector(0, 10, 0));
        b->set_name("spine");
        a->add_child(b, true);
        auto* c = new joint(*s, vector(0, 20, 0));
        c->set_name("neck");
        b->add_child(c, true);
        return s;
    }
    joint_tree_ctrl* make(bool multiple, bool linked)
    {
        auto* tree = new joint_tree_ctrl(frame, multiple, linked, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tree, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
        return tree;
    }
    static std::vector<std::string> names(const std::vector<joint*>& joints)
    {
        std::vector<std::string> n;
        for (const joint* j : joints) n.push_back(j->name());
        return n;
    }
    static joint* named(skeleton* s, const std::string& n)
    {
        for (joint* j : s->joints())
            if (j->name() == n) return j;
        return nullptr;
    }
};

TEST_F(joint_tree_ctrl_test, an_empty_tree_answers_nothing)
{
    joint_tree_ctrl* single = make(false, false);
    EXPECT_EQ(nullptr, single->selection());
    EXPECT_THROW_MESSAGE(single->selection_list(), std::logic_error,
                         "joint_tree_ctrl::selection_list() called for single selection treectrl");
    auto* linked = new joint_tree_ctrl(frame, false, true, wxID_ANY);
    EXPECT_TRUE(linked->selection_list().empty());
    EXPECT_THROW_MESSAGE(linked->selection(), std::logic_error,
                         "joint_tree_ctrl::selection() called for multiple selection treectrl");
}

// A chain of joints far deeper than the toolkit's tree can nest is listed whole,
// nested down to the deepest level and listed on that level below it, and the
// tree paints and goes away.
TEST_F(joint_tree_ctrl_test, a_joint_chain_deeper_than_the_call_stack_nests_down_to_the_deepest_level)
{
    constexpr int deep = 100000;
    auto* s = add<skeleton>("long tail");
    {
        history_suspend_scope quiet;
        skeleton_elements edit(*s);
        auto* last = new joint(*s, vector());
        edit.add_root(last);
        for (int i = 1; i < deep; ++i) {
            auto* j = new joint(*s, vector(0.0f, 0.0f, 0.01f));
            last->link_child(j);
            last = j;
        }
    }
    joint_tree_ctrl* panel = make(false, false);
    panel->set_skeleton(s);
    wxTreeCtrl* tree = panel->tree();
    EXPECT_EQ(static_cast<unsigned>(deep), tree->GetCount()) << "the joints under the hidden root";
    // The last item down the last children is the chain's end, on the deepest level.
    int level = 0;
    wxTreeItemId item = tree->GetRootItem();
    for (wxTreeItemId child = tree->GetLastChild(item); child.IsOk(); child = tree->GetLastChild(item)) {
        item = child;
        ++level;
    }
    EXPECT_EQ(deepest_tree_ctrl_level, level);
    tree->SelectItem(item);
    ASSERT_NE(nullptr, panel->selection());
    EXPECT_TRUE(panel->selection()->children().empty()) << "the chain's end";
    tree->Refresh();
    tree->Update();
    pump_events();
    panel->Destroy();
    pump_events();
}

TEST_F(joint_tree_ctrl_test, linked_mode_mirrors_and_sets_the_joint_selection)
{
    skeleton* s = add_bones();
    joint_tree_ctrl* tree = make(true, true);
    tree->set_skeleton(s);
    EXPECT_EQ(3u, tree->tree()->GetCount()) << "three joints under the hidden root";
    s->select_element(named(s, "spine")->id(), true);
    EXPECT_EQ(std::vector<std::string>{"spine"}, names(tree->selection_list()));
    tree->select_joint(named(s, "hip")->id(), true);
    tree->select_joint(named(s, "neck")->id(), true);
    pump_events();
    EXPECT_TRUE(named(s, "hip")->select());
    EXPECT_TRUE(named(s, "neck")->select());
    EXPECT_EQ(0, undo_steps()) << "joint selection is no undo step";
}

TEST_F(joint_tree_ctrl_test, rename_names_the_right_clicked_joint_as_one_step)
{
    skeleton* s = add_bones();
    joint_tree_ctrl* tree = make(true, true);
    tree->set_skeleton(s);
    s->select_element(named(s, "hip")->id(), true);
    s->select_element(named(s, "neck")->id(), true);
    // Right-click on "neck" inside the selection.
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree->tree()->GetFirstChild(tree->tree()->GetRootItem(), cookie);
    item = tree->tree()->GetFirstChild(item, cookie);
    item = tree->tree()->GetFirstChild(item, cookie);
    ASSERT_EQ("neck", tree->tree()->GetItemText(item));
    tree->point_at(item);
    dialog_answers answers;
    answers.answer = [](wxDialog* d) {
        static_cast<rename_dialog*>(d)->set_name("head");
        return wxID_OK;
    };
    tree->rename();
    EXPECT_NE(nullptr, named(s, "head"));
    EXPECT_NE(nullptr, named(s, "hip")) << "not the first selected joint";
    EXPECT_EQ(1, undo_steps());
    // The same name again records nothing.
    answers.answer = [](wxDialog* d) {
        static_cast<rename_dialog*>(d)->set_name("hip");
        return wxID_OK;
    };
    tree->rename();
    EXPECT_EQ(1, undo_steps());
    // A name no document can carry, reaching the rename past the dialog's own check,
    // is told in an error box and changes nothing: before, the refusal left the event
    // handler and ended the program.
    answers.answer = [](wxDialog* d) {
        static_cast<rename_dialog*>(d)->set_name("he\xef\xbf\xbe"
                                                 "ad");
        return wxID_OK;
    };
    EXPECT_NO_THROW(tree->rename());
    ASSERT_EQ(1u, answers.messages.size());
    EXPECT_NE(std::string::npos, answers.messages[0].find("U+FFFE or U+FFFF")) << answers.messages[0];
    EXPECT_EQ(1, undo_steps());
    EXPECT_NE(nullptr, named(s, "head"));
    history::instance().undo();
    EXPECT_NE(nullptr, named(s, "neck"));
    EXPECT_EQ(3u, tree->tree()->GetCount());
}

TEST_F(joint_tree_ctrl_test, removing_the_skeleton_or_an_ancestor_empties_the_tree)
{
    auto* g = add<group_model>("g");
    skeleton* inner = add_bones(g);
    skeleton* outer = add_bones();
    joint_tree_ctrl* tree = make(false, false);
    tree->set_skeleton(inner);
    delete_model(g);
    EXPECT_EQ(nullptr, tree->shown_skeleton());
    EXPECT_EQ(0u, tree->tree()->GetCount());
    tree->set_skeleton(outer);
    delete_model(outer);
    EXPECT_EQ(nullptr, tree->shown_skeleton());
    history::instance().undo();
    EXPECT_EQ(0u, tree->tree()->GetCount()) << "undo does not bring the joints back by itself";
}

} // namespace
} // namespace pelarn::test
