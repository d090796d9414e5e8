#include "core/document_data_list_of.h"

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

} // namespace
} // namespace pelarn::test
