#include "core/document_data_list_of.h"

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "core/test_item.h"

namespace pelarn::test {
namespace {

class document_data_list_test : public core_test {
protected:
    void SetUp() override
    {
        core_test::SetUp();
        list = std::make_unique<document_data_list_of<test_item>>("material_list");
        connection_ = list->collection_changed.connect(
            [this](const collection_changed_args<test_item*>& e) { events.push_back(e.changes()); });
    }
    void TearDown() override
    {
        connection_.disconnect();
        core_test::TearDown();  // clears the document before the list goes
        list.reset();
    }

    test_item* add_to_document()
    {
        auto* item = new test_item;
        doc().add_data(item);
        return item;
    }

    std::unique_ptr<document_data_list_of<test_item>> list;
    std::vector<std::vector<collection_change<test_item*>>> events;

private:
    boost::signals2::scoped_connection connection_;
};

TEST_F(document_data_list_test, insert_and_erase_announce_their_indices)
{
    test_item* a = add_to_document();
    test_item* b = add_to_document();
    test_item* c = add_to_document();
    list->push_back(a);
    list->push_back(c);
    list->insert(observable_list<test_item>::iterator(list.get(), 1), b);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2][0].item, b);
    EXPECT_EQ(events[2][0].new_index, 1);
    list->erase(observable_list<test_item>::iterator(list.get(), 0));
    EXPECT_EQ(events[3][0].item, a);
    EXPECT_EQ(events[3][0].new_index, -1);
    EXPECT_EQ(events[3][0].old_index, 0);
    EXPECT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0), b);
}

TEST_F(document_data_list_test, an_addition_undoes_without_a_new_record_and_redoes_at_its_index)
{
    test_item* a = add_to_document();
    test_item* b = add_to_document();
    list->push_back(a);
    hist().clear();
    list->insert(list->begin(), b);
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description().rfind("add an element to the list, id:" + std::to_string(b->id()) + "  (", 0), 0u);
    hist().undo();
    EXPECT_EQ(list->size(), 1);
    EXPECT_EQ(hist().count(), 1);
    hist().redo();
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0), b);
}

TEST_F(document_data_list_test, deleting_an_item_from_the_document_takes_it_out_of_the_list)
{
    test_item* a = add_to_document();
    list->push_back(a);
    hist().clear();
    doc().remove_data(a);
    EXPECT_EQ(list->size(), 0);
    // the list records its removal while the document announces it, the document after
    ASSERT_EQ(hist().count(), 2);
    EXPECT_EQ(hist().memento_at(0)->description().rfind("remove an  element from the list, id:" + std::to_string(a->id()), 0), 0u);
    hist().undo();
    hist().undo();
    EXPECT_EQ(list->size(), 1);
    EXPECT_TRUE(doc().contains(a));
}

// Only a list that holds items listens to the document's removals: one emptied and
// filled again listens again.
TEST_F(document_data_list_test, a_list_emptied_and_filled_again_still_loses_what_the_document_deletes)
{
    test_item* a = add_to_document();
    test_item* b = add_to_document();
    list->push_back(a);
    list->erase(list->begin());
    list->push_back(b);
    doc().remove_data(b);
    EXPECT_EQ(list->size(), 0);
    doc().remove_data(a);
    EXPECT_EQ(list->size(), 0);
}

TEST_F(document_data_list_test, relays_the_property_events_of_its_elements)
{
    test_item* a = add_to_document();
    list->push_back(a);
    std::vector<std::string> names;
    boost::signals2::scoped_connection c =
        list->element_property_changed.connect([&](property_event_args e) { names.push_back(e.name()); });
    a->set_value(3.0f);
    list->erase(list->begin());
    a->set_value(4.0f);
    EXPECT_EQ(names, (std::vector<std::string>{"value"}));
}

TEST_F(document_data_list_test, clearing_the_document_empties_the_list)
{
    // A clear is one change of every item: a small one is scanned, a large one looked
    // up; both must reach the list.
    for (const int items : {2, 40}) {
        for (int i = 0; i < items; ++i) {
            test_item* item = add_to_document();
            if (i % 3 == 0 || i == items - 1) list->push_back(item);
        }
        ASSERT_GT(list->size(), 1) << items << " items";
        doc().init();
        EXPECT_EQ(list->size(), 0) << items << " items";
        EXPECT_EQ(hist().count(), 0) << items << " items";
    }
}

// The list keeps where its first selected element stands instead of looking for it
// at every question. A window follows it by asking at every change of the list and
// of a selection; each answer is checked against a walk from the start.
class first_selected_test : public document_data_list_test {
protected:
    void SetUp() override
    {
        document_data_list_test::SetUp();
        followers_.emplace_back(list->collection_changed.connect(
            [this](const collection_changed_args<test_item*>&) { check_kept("while the list changes"); }));
        followers_.emplace_back(list->element_property_changed.connect([this](const property_event_args& e) {
            if (e.matches("select")) check_kept("while a selection changes");
        }));
    }

    // Items named by the letters of `layout`, those followed by '*' selected.
    void fill(const std::string& layout)
    {
        const history_suspend_scope quiet;
        for (char c : layout) {
            if (c == '*') {
                list->at(list->size() - 1)->set_select(true);
            } else if (c != ' ') {
                test_item* item = add_to_document();
                item->set_name(std::string(1, c));
                list->push_back(item);
            }
        }
        hist().clear();
    }

    test_item* item(char name) const
    {
        for (test_item* i : *list)
            if (i->name() == std::string(1, name)) return i;
        return nullptr;
    }

    test_item* new_item(char name, bool selected)
    {
        test_item* made = add_to_document();
        made->set_name(std::string(1, name));
        made->set_select(selected);
        return made;
    }

    void insert_at(int index, test_item* element)
    {
        list->insert(observable_list<test_item>::iterator(list.get(), index), element);
    }

    void erase_at(int index) { list->erase(observable_list<test_item>::iterator(list.get(), index)); }

    // The name of the first selected element as the list answers, "-" for none;
    // every answer that disagrees with a walk from the start is a failure.
    std::string check_kept(const std::string& when)
    {
        int expected = -1;
        for (int i = 0; i < list->size() && expected < 0; ++i)
            if (list->at(i)->select()) expected = i;
        int index = -1;
        test_item* found = list->first_selected(&index);
        if (expected < 0) {
            EXPECT_EQ(found, nullptr) << when;
            return "-";
        }
        EXPECT_EQ(found, list->at(expected)) << when;
        EXPECT_EQ(index, expected) << when;
        return found ? found->name() : "?";
    }

    // No more questions at every change, as when no window follows the list.
    void stop_following() { followers_.clear(); }

private:
    std::vector<boost::signals2::scoped_connection> followers_;
};

struct first_selected_case {
    const char* what;
    const char* layout;
    std::function<void()> change;
    const char* first_after;
};

TEST_F(first_selected_test, follows_additions_removals_and_selections_through_undo_and_redo)
{
    const first_selected_case cases[] = {
        {"an item added before the selection", "a b c* d", [this] { insert_at(1, new_item('x', false)); }, "c"},
        {"an item added after the selection", "a b* c", [this] { insert_at(3, new_item('x', false)); }, "b"},
        {"a selected item added before it", "a b c* d", [this] { insert_at(1, new_item('x', true)); }, "x"},
        {"a selected item added after it", "a b* c", [this] { insert_at(2, new_item('x', true)); }, "b"},
        {"a selected item added at its place", "a b* c", [this] { insert_at(1, new_item('x', true)); }, "x"},
        {"a selected item added to none selected", "a b c", [this] { insert_at(2, new_item('x', true)); }, "x"},
        {"an item removed before the selection", "a b c* d*", [this] { erase_at(0); }, "c"},
        {"an item removed after the selection", "a b* c d*", [this] { erase_at(2); }, "b"},
        {"the selected item removed, another after it", "a b* c d*", [this] { erase_at(1); }, "d"},
        {"the only selected item removed", "a b c* d", [this] { erase_at(2); }, "-"},
        {"the document deletes the selected item", "a b* c* d",
         [this] { doc().remove_data(item('b')); }, "c"},
        {"the selected item deselected", "a b* c d*", [this] { item('b')->set_select(false); }, "d"},
        {"an item before the selection selected", "a b c* d", [this] { item('a')->set_select(true); }, "a"},
        {"an item after the selection selected", "a b* c d", [this] { item('d')->set_select(true); }, "b"},
        {"an item selected where none was", "a b c d", [this] { item('c')->set_select(true); }, "c"},
        {"select only a later item", "a* b c* d", [this] { list->select_only(item('d')); }, "d"},
        {"the selected items deleted", "a b* c d* e", [this] { list->delete_selected(); }, "-"},
        {"the selected items copied", "a b* c d*", [this] { list->copy_selected(); }, "b"},
        {"the selected items moved to the front", "a b c* d e*", [this] {
             const history_grouping_scope group("move");
             list->move_selected(0);
         }, "c"},
    };
    for (const first_selected_case& c : cases) {
        SCOPED_TRACE(c.what);
        doc().init();
        hist().clear();
        fill(c.layout);
        check_kept("before");
        c.change();
        EXPECT_EQ(check_kept("after"), c.first_after);
        // Undo and redo put the elements back where they were; the flags stay as they
        // are now, selections not being recorded.
        const std::string after = check_kept("after");
        while (hist().undo()) check_kept("after an undo");
        while (hist().redo()) check_kept("after a redo");
        EXPECT_EQ(check_kept("redone"), after);
    }
}

// A listener of an element itself, connected before the element came into the list
// (or back into it: a move, an undo, a redo), hears the element's flag after the list
// has noted it, as one connected later does.
TEST_F(first_selected_test, an_elements_own_listener_connected_before_it_came_back_sees_the_flag_noted)
{
    struct coming_back_case {
        const char* what;
        std::function<void(test_item* b)> bring_back;
    };
    const coming_back_case cases[] = {
        {"moved to the end",
         [this](test_item* b) {
             const history_grouping_scope group("move");
             erase_at(list->index_of(b));
             insert_at(list->size(), b);
         }},
        {"its removal undone",
         [this](test_item* b) {
             erase_at(list->index_of(b));
             hist().undo();
         }},
        {"its addition redone",
         [this](test_item* b) {
             erase_at(list->index_of(b));
             hist().clear();
             insert_at(1, b);
             hist().undo();
             hist().redo();
         }},
    };
    for (const coming_back_case& c : cases) {
        SCOPED_TRACE(c.what);
        doc().init();
        hist().clear();
        fill("a b c");
        test_item* b = item('b');
        std::string seen;
        const boost::signals2::scoped_connection own = b->property_changed.connect([&](const property_event_args& e) {
            if (e.matches("select")) seen = check_kept("in b's own listener");
        });
        c.bring_back(b);
        check_kept("with nothing selected");
        b->set_select(true);
        EXPECT_EQ(seen, "b");
        b->set_select(false);
        EXPECT_EQ(seen, "-");
    }
}

// A long series of every kind of change, with the answer checked at each: what the
// list keeps may never drift from what a walk finds. A list no window follows (a
// script's, with the dock window closed) is asked only now and then, after several
// changes: it must keep up without a question between them.
TEST_F(first_selected_test, stays_right_through_a_long_series_of_changes)
{
    for (const int asked_every : {1, 3}) {
        SCOPED_TRACE("asked every " + std::to_string(asked_every) + " steps");
        if (asked_every > 1) stop_following();
        doc().init();
        hist().clear();
        std::mt19937 random(99);
        const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        fill("a b c d e f g h");
        for (int step = 0; step < 3000; ++step) {
            const std::string when = "step " + std::to_string(step);
            const int size = list->size();
            switch (below(7)) {
            case 0:
            case 1:
                if (size < 40) insert_at(below(size + 1), new_item('n', below(4) == 0));
                break;
            case 2:
                if (size > 0) erase_at(below(size));
                break;
            case 3:
            case 4:
                if (size > 0) list->at(below(size))->set_select(below(3) != 0);
                break;
            case 5:
                hist().undo();
                break;
            default:
                hist().redo();
                break;
            }
            if (step % asked_every != 0) continue;
            check_kept(when);
            if (HasFailure()) FAIL() << "first wrong at " << when;
        }
    }
}

} // namespace
} // namespace pelarn::test
