// The model picker tree: it lists the model tree with class icons, mirrors the
// expand states, rebuilds after every tree change and answers the picked models.
#include <functional>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "controls/tree_ctrl_levels.h"
#include "models/camera.h"
#include "models/group_model.h"
#include "models/model_tree_operations.h"
#include "models/root_model.h"
#include "models/ui/model_ui_test_fixture.h"
#include "models/ui/wx_model_tree_ctrl.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class wx_model_tree_ctrl_test : public model_ui_test {
protected:
    wx_model_tree_ctrl* make(bool multiple)
    {
        auto* picker = new wx_model_tree_ctrl(frame, multiple, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(picker, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
        return picker;
    }
};

TEST_F(wx_model_tree_ctrl_test, a_fresh_document_shows_the_root_alone)
{
    wx_model_tree_ctrl* picker = make(false);
    wxTreeCtrl* tree = picker->tree();
    EXPECT_EQ(1u, tree->GetCount());
    EXPECT_EQ(wxString::FromUTF8(static_cast<model*>(model::root())->name()), tree->GetItemText(tree->GetRootItem()));
    EXPECT_EQ(wx_model_tree_ctrl::image_index_of(model::root()), tree->GetItemImage(tree->GetRootItem()));
    EXPECT_GE(tree->GetItemImage(tree->GetRootItem()), 0);
    EXPECT_EQ(nullptr, picker->get_selection()) << "nothing picked yet";
}

TEST_F(wx_model_tree_ctrl_test, items_follow_the_tree_and_the_expand_state_at_the_last_rebuild)
{
    auto* g = add<group_model>("g");
    auto* h = add<group_model>("h");
    add<camera>("cam", g);
    add<camera>("cam2", h);
    {
        history_suspend_scope quiet;
        h->set_expand(false);
    }
    wx_model_tree_ctrl* picker = make(false);
    wxTreeCtrl* tree = picker->tree();
    EXPECT_EQ(5u, tree->GetCount());
    picker->select_model(g, true);
    EXPECT_EQ(g, picker->get_selection());
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
    const wxTreeItemId second = tree->GetNextChild(tree->GetRootItem(), cookie);
    EXPECT_TRUE(tree->IsExpanded(first));
    EXPECT_FALSE(tree->IsExpanded(second));
    // Two trees share the image indices of a class.
    EXPECT_EQ(tree->GetItemImage(first), wx_model_tree_ctrl::image_index_of(h));

    delete_model(h);
    EXPECT_EQ(3u, picker->tree()->GetCount());
    EXPECT_EQ(nullptr, picker->get_selection()) << "a rebuild drops the selection";
}

// A rename is shown without a change of the tree, the root's too (named when the
// document is made, after the panels that list it), and the pick stays.
TEST_F(wx_model_tree_ctrl_test, renamed_models_show_their_new_names_and_stay_picked)
{
    auto* g = add<group_model>("g");
    wx_model_tree_ctrl* picker = make(false);
    picker->select_model(g, true);
    const int builds = picker->rebuild_count();
    {
        history_suspend_scope quiet;
        g->set_name("renamed");
        model::root()->set_name("scene");
    }
    pump_events();
    wxTreeCtrl* tree = picker->tree();
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "scene");
    EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "renamed");
    EXPECT_EQ(picker->get_selection(), g);
    EXPECT_EQ(picker->rebuild_count(), builds);
}

// An import adds models one by one: the tree is built once for the whole burst, not
// once per model (which grows with the square of the models); a pick made before
// the burst is dropped at its first change. A long chain of nested models is listed
// whole.
TEST_F(wx_model_tree_ctrl_test, a_burst_of_added_models_rebuilds_once)
{
    auto* g = add<group_model>("g");
    wx_model_tree_ctrl* picker = make(false);
    picker->select_model(g, true);
    const int before = picker->rebuild_count();
    model* parent = g;
    constexpr int deep = 10000;
    for (int i = 0; i < deep; ++i) parent = add<group_model>("deep", parent);
    EXPECT_EQ(nullptr, picker->get_selection());
    pump_events();
    EXPECT_EQ(picker->rebuild_count() - before, 1);
    EXPECT_EQ(picker->tree()->GetCount(), 2u + deep);
    picker->select_model(parent, true);
    EXPECT_EQ(parent, picker->get_selection());
}

// A picker that is not on screen (the panel of a tool not in use) lets the changes
// of the tree and the renames wait, each of which walks every model, and catches up
// once it is shown again, or at once when it is asked for its items.
TEST_F(wx_model_tree_ctrl_test, a_hidden_picker_catches_up_once_it_is_shown_or_asked)
{
    auto* g = add<group_model>("g");
    wx_model_tree_ctrl* picker = make(false);
    const int before = picker->rebuild_count();
    for (const bool ask : {false, true}) {
        picker->Hide();
        pump_events();
        add<group_model>("added", g);
        {
            history_suspend_scope quiet;
            g->set_name(ask ? "asked" : "shown");
        }
        pump_events();
        EXPECT_EQ(picker->rebuild_count(), before + (ask ? 1 : 0)) << "nothing listed while hidden";
        wxTreeCtrl* tree = nullptr;
        if (ask) {
            tree = picker->tree();
        } else {
            picker->Show();
            pump_until([&] { return picker->rebuild_count() > before; });
            tree = picker->tree();
        }
        EXPECT_EQ(picker->rebuild_count(), before + (ask ? 2 : 1));
        EXPECT_EQ(tree->GetCount(), ask ? 4u : 3u);
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
        EXPECT_EQ(tree->GetItemText(first), ask ? "asked" : "shown");
    }
    // A rename alone, while hidden, is written once the tree is asked.
    {
        history_suspend_scope quiet;
        g->set_name("renamed while hidden");
    }
    pump_events();
    wxTreeCtrl* tree = picker->tree();
    wxTreeItemIdValue cookie;
    EXPECT_EQ(tree->GetItemText(tree->GetFirstChild(tree->GetRootItem(), cookie)), "renamed while hidden");
    EXPECT_EQ(picker->rebuild_count(), before + 2);
}

// The toolkit's tree recurses once per level of nesting, far short of a chain of a
// hundred thousand models: every model is listed in order, nested down to the
// deepest level and listed on that level below it, and the tree paints, picks the
// deepest model and goes away.
TEST_F(wx_model_tree_ctrl_test, a_chain_deeper_than_the_call_stack_nests_down_to_the_deepest_level)
{
    constexpr int deep = 100000;
    std::vector<model*> chain;
    chain.reserve(deep);
    for (int i = 0; i < deep; ++i) chain.push_back(add<group_model>("deep", i > 0 ? chain.back() : nullptr));
    wx_model_tree_ctrl* picker = make(false);
    wxTreeCtrl* tree = picker->tree();
    EXPECT_EQ(tree->GetCount(), 1u + deep);
    const auto level_of = [tree](wxTreeItemId item) {
        int level = 0;
        for (item = tree->GetItemParent(item); item.IsOk(); item = tree->GetItemParent(item)) ++level;
        return level;
    };
    picker->select_model(chain.back(), true);
    EXPECT_EQ(chain.back(), picker->get_selection());
    EXPECT_EQ(deepest_tree_ctrl_level, level_of(tree->GetSelection()));
    picker->select_model(chain[deepest_tree_ctrl_level - 1], true);
    const wxTreeItemId deepest_nested = tree->GetSelection();
    EXPECT_EQ(deepest_tree_ctrl_level, level_of(deepest_nested));
    const wxTreeItemId after = tree->GetNextSibling(deepest_nested);
    ASSERT_TRUE(after.IsOk());
    EXPECT_EQ(chain[deepest_tree_ctrl_level], dynamic_cast<wx_model_tree_item_data*>(tree->GetItemData(after))->target);
    picker->select_model(chain[deepest_tree_ctrl_level - 2], true);
    EXPECT_EQ(deepest_tree_ctrl_level - 1, level_of(tree->GetSelection()));
    tree->Refresh();
    tree->Update();
    pump_events();
    picker->Destroy();
    pump_events();
}

// However the user picks an item it is picked: a tap, whose press and release reach
// the tree in one burst (the button is up again before the tree sees the press), a
// click held down for a while, or a key. The tree's own pick at idle stays refused.
TEST_F(wx_model_tree_ctrl_test, a_tap_a_held_click_and_a_key_each_pick_an_item)
{
    auto* first = add<group_model>("first");
    auto* second = add<group_model>("second");
    wx_model_tree_ctrl* picker = make(false);
    frame->Raise();
    wxTreeCtrl* tree = picker->tree();
    wxUIActionSimulator hand;
    const auto press_on = [&](const model* m, int held_ms) {
        tree->SetFocus();
        wxTreeItemIdValue cookie;
        wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
        if (m == second) item = tree->GetNextChild(tree->GetRootItem(), cookie);
        wxRect label;
        ASSERT_TRUE(tree->GetBoundingRect(item, label, true));
        hand.MouseMove(tree->ClientToScreen(label.GetPosition() + wxPoint(label.width / 2, label.height / 2)));
        test::pump_events();
        hand.MouseDown();
        if (held_ms > 0) test::pump_until([] { return false; }, held_ms);
        hand.MouseUp();
    };
    const struct {
        const char* way;
        std::function<void()> pick;
        model* picked;
    } ways[] = {
        {"a tap", [&] { press_on(second, 0); }, second},
        {"a held click", [&] { press_on(first, 400); }, first},
        {"the down key", [&] { tree->SetFocus(); hand.Char(WXK_DOWN); }, second},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.pick();
        EXPECT_TRUE(test::pump_until([&] { return picker->get_selection() == way.picked; }, 2000));
        test::pump_events();
        EXPECT_EQ(picker->get_selection(), way.picked);
    }
    // Nothing picked: the idle pass of the tree picks nothing of its own.
    picker->unselect_all();
    test::pump_events();
    EXPECT_EQ(picker->get_selection(), nullptr);
}

TEST_F(wx_model_tree_ctrl_test, the_getters_refuse_the_wrong_selection_mode)
{
    auto* a = add<group_model>("a");
    auto* b = add<group_model>("b");
    wx_model_tree_ctrl* picker = make(true);
    EXPECT_THROW_MESSAGE(picker->get_selection(), std::logic_error,
                         "wx_model_tree_ctrl::get_selection() called for multiple selection treectrl");
    picker->select_model(a, true);
    picker->select_model(b, true);
    EXPECT_EQ((std::vector<model*>{a, b}), picker->get_selections());
    picker->unselect_all();
    EXPECT_TRUE(picker->get_selections().empty());
}

TEST_F(wx_model_tree_ctrl_test, the_single_tree_refuses_the_list_getter)
{
    wx_model_tree_ctrl* picker = make(false);
    EXPECT_THROW_MESSAGE(picker->get_selections(), std::logic_error,
                         "wx_model_tree_ctrl:getselecions() called for single selection treectrl");
}

} // namespace
} // namespace pelarn::test
