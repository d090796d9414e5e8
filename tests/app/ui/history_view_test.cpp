/*
 * Checks that the tree in the history view follows the process-wide history: which entries it
 * lists, which one it selects, and what activating an entry does. The fixture starts from an empty
 * history and puts a fresh view in its own frame. The tests then change the history directly or
 * send the tree an activation event, and read the outcome from the tree, the history's index and a
 * counter that the steps move.
 */
#include "app/ui/history_view.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include "core/group_memento.h"
#include "core/history.h"
#include "core/memento.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// A step that moves one shared counter, so undo and redo are visible.
class counter_step : public memento {
public:
    counter_step(int& counter, std::string name) : counter_(counter), name_(std::move(name))
    {
        // Building a step already applies it, so adding three steps leaves the counter at 3
        // without any redo.
        ++counter_;
    }
    void undo() override { --counter_; }
    void redo() override { ++counter_; }
    std::string description() const override { return name_; }

private:
    int& counter_;
    std::string name_;
};

class history_view_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        // The history is shared by the whole process, so steps left in it would show up as extra
        // entries here.
        history::instance().clear();
        frame_ = new wxFrame(nullptr, wxID_ANY, "history", wxDefaultPosition, wxSize(300, 300));
        view_ = new history_view(frame_);
        frame_->Show();
        test::pump_events();
    }
    void TearDown() override
    {
        // Destroy only queues a frame for deletion, so events are pumped to let it and its child
        // view go before the history is cleared.
        frame_->Destroy();
        test::pump_events();
        history::instance().clear();
    }

    void add_steps(const std::vector<std::string>& names)
    {
        for (const auto& name : names) history::instance().add(new counter_step(counter_, name));
    }

    std::vector<wxTreeItemId> top_entries() const
    {
        // Holds direct children of the root only, so a group counts as one entry; a tree without a
        // root gives an empty list.
        std::vector<wxTreeItemId> items;
        wxTreeCtrl* tree = view_->tree();
        const wxTreeItemId root = tree->GetRootItem();
        if (!root.IsOk()) return items;
        wxTreeItemIdValue cookie;
        for (auto item = tree->GetFirstChild(root, cookie); item.IsOk();
             item = tree->GetNextChild(root, cookie))
            items.push_back(item);
        return items;
    }

    std::string text(const wxTreeItemId& item) const
    {
        // The UTF-8 buffer is a temporary that lives just long enough for the returned string to
        // copy it.
        return view_->tree()->GetItemText(item).utf8_str().data();
    }

    void activate(const wxTreeItemId& item)
    {
        // The event is processed synchronously, so callers can check the result at once without
        // pumping events.
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, view_->tree(), item);
        view_->tree()->GetEventHandler()->ProcessEvent(event);
    }

    int counter_ = 0;
    wxFrame* frame_ = nullptr;
    history_view* view_ = nullptr;
};

TEST_F(history_view_test, lists_steps_and_nests_the_records_of_a_group)
{
    add_steps({"first", "second"});
    {
        history_grouping_scope group("both");
        add_steps({"inner a", "inner b"});
    }
    const auto items = top_entries();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(text(items[0]), "first");
    EXPECT_EQ(text(items[1]), "second");
    EXPECT_EQ(text(items[2]), "both");
    // Passing false counts direct children only, not deeper descendants.
    EXPECT_EQ(view_->tree()->GetChildrenCount(items[2], false), 2u);
    wxTreeItemIdValue cookie;
    EXPECT_EQ(text(view_->tree()->GetFirstChild(items[2], cookie)), "inner a");
}

TEST_F(history_view_test, undo_selects_the_entry_before_and_an_empty_history_keeps_the_selection)
{
    add_steps({"a", "b", "c"});
    history::instance().undo();
    // Items are fetched again after each change, so no check relies on the tree keeping its old
    // ids.
    auto items = top_entries();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(view_->tree()->GetSelection(), items[1]);
    history::instance().redo();
    items = top_entries();
    EXPECT_EQ(view_->tree()->GetSelection(), items[2]);

    history::instance().undo();
    history::instance().undo();
    items = top_entries();
    const wxTreeItemId before_last = view_->tree()->GetSelection();
    EXPECT_EQ(before_last, items[0]);
    history::instance().undo();  // no step applied any more
    EXPECT_EQ(history::instance().index(), -1);
    // The selection stays on "a" although that step is undone too; only the index of -1 tells the
    // two states apart.
    EXPECT_EQ(view_->tree()->GetSelection(), top_entries()[0]);
}

TEST_F(history_view_test, activating_an_entry_undoes_or_redoes_to_it)
{
    add_steps({"a", "b", "c"});
    ASSERT_EQ(counter_, 3);
    activate(top_entries()[0]);
    EXPECT_EQ(history::instance().index(), 0);
    // Going from index 2 to 0 undoes "c" and "b" but keeps "a" applied: 3 - 2 = 1.
    EXPECT_EQ(counter_, 1);
    activate(top_entries()[2]);
    EXPECT_EQ(history::instance().index(), 2);
    EXPECT_EQ(counter_, 3);
}

TEST_F(history_view_test, activating_a_record_inside_a_group_does_nothing)
{
    add_steps({"a"});
    {
        history_grouping_scope group("pair");
        add_steps({"x", "y"});
    }
    ASSERT_EQ(counter_, 3);
    const auto items = top_entries();
    wxTreeItemIdValue cookie;
    activate(view_->tree()->GetFirstChild(items[1], cookie));
    // The group is a single step, so "a" has index 0 and "pair" index 1, while the counter holds
    // all three increments.
    EXPECT_EQ(history::instance().index(), 1);
    EXPECT_EQ(counter_, 3);
}

} // namespace
} // namespace pelarn
