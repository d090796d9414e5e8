/*
 * Checks the base class of document items: ids, names and selection, how a property setter stores,
 * records and announces a change, and the order in which listeners hear it. An event goes out
 * whenever the value changes, while an undo record also needs the item to be in the document and
 * history not to be suspended. Adding an item is itself a recorded step, so tests that count
 * records clear the history after add_data. Items in the document are made with new and handed
 * over, while free ones live on the stack.
 */
#include "core/document_data.h"

#include <gtest/gtest.h>

#include "core/test_item.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class document_data_test : public core_test {
protected:
    void watch(document_data& item)
    {
        // Assigning to the scoped connection drops the one it held, so a fixture watches one item
        // at a time.
        connection_ = item.property_changed.connect([this](property_event_args e) { events.push_back(e); });
    }
    std::vector<property_event_args> events;

private:
    // Declared after events and therefore destroyed before it, so the slot cannot write into a
    // vector that is gone.
    boost::signals2::scoped_connection connection_;
};

TEST_F(document_data_test, ids_count_up_and_copies_take_a_fresh_one)
{
    test_item a;
    test_item b;
    // The ids must be consecutive, so no other item may be created between these two.
    EXPECT_EQ(b.id(), a.id() + 1);
    a.set_name("box");
    a.set_select(true);
    test_item copy(a);
    EXPECT_EQ(copy.id(), b.id() + 1);
    EXPECT_EQ(copy.name(), "box");
    EXPECT_TRUE(copy.select());
}

TEST_F(document_data_test, assignment_copies_name_and_selection_but_keeps_id_and_handlers)
{
    test_item a, b;
    a.set_name("source");
    int calls = 0;
    boost::signals2::scoped_connection c = b.property_changed.connect([&](property_event_args) { ++calls; });
    const int id = b.id();
    b = a;
    EXPECT_EQ(b.name(), "source");
    EXPECT_EQ(b.id(), id);
    b.set_name("after");
    // The single call covers the assignment too: copying the name raised no event, and the handler
    // connected before it still hears the later rename.
    EXPECT_EQ(calls, 1);
}

TEST_F(document_data_test, a_new_item_is_unnamed_and_unselected)
{
    test_item item;
    EXPECT_EQ(item.name(), "no name");
    EXPECT_FALSE(item.select());
}

TEST_F(document_data_test, renaming_to_the_same_name_does_nothing)
{
    auto* item = new test_item;
    doc().add_data(item);
    hist().clear();
    watch(*item);
    // This is the name a new item already has, so the setter must compare before it records or
    // announces anything.
    item->set_name("no name");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(document_data_test, renaming_outside_the_document_fires_but_records_nothing)
{
    test_item item;
    watch(item);
    item.set_name("free");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name(), "name");
    EXPECT_EQ(boost::any_cast<std::string>(events[0].old_value()), "no name");
    EXPECT_EQ(boost::any_cast<std::string>(events[0].new_value()), "free");
    // any_cast needs the exact stored type. The sender is kept as a pointer to the base class, so
    // asking for a test_item pointer would throw.
    EXPECT_EQ(boost::any_cast<document_data*>(events[0].sender()), &item);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(document_data_test, renaming_inside_the_document_records_one_property_change)
{
    auto* item = new test_item;
    doc().add_data(item);
    hist().clear();
    watch(*item);
    item->set_name("chair");
    ASSERT_EQ(hist().count(), 1);
    // rfind with position 0 can match only at the start, so a result of 0 means the description
    // begins with this text.
    EXPECT_EQ(hist().memento_at(0)->description().rfind("Change property ", 0), 0u);
    EXPECT_NE(hist().memento_at(0)->description().find("document_data::name"), std::string::npos);
    hist().undo();
    EXPECT_EQ(item->name(), "no name");
    // Undo announces the restored value like an ordinary change, which makes the second event. The
    // count stays at 1 because the undone record is kept for redo and undoing adds none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(boost::any_cast<std::string>(events[1].new_value()), "no name");
    EXPECT_EQ(hist().count(), 1);
}

// A document file holds every character but NUL, U+FFFE and U+FFFF (control
// characters make it XML 1.1): a name with one of those is refused where it is set,
// before it can make every later save fail, and the item stays as it was.
TEST_F(document_data_test, a_name_a_document_cannot_hold_is_refused_and_changes_nothing)
{
    auto* item = new test_item;
    doc().add_data(item);
    item->set_name("chair");
    hist().clear();
    watch(*item);
    // The explicit length of 3 keeps the NUL inside the first name; built from the bare literal,
    // the string would end after the first letter.
    for (const std::string& name : {std::string("a\0b", 3), std::string(1, '\0'), std::string("tab\xEF\xBF\xBE"),
                                    std::string("\xEF\xBF\xBF end")}) {
        SCOPED_TRACE(testing::PrintToString(name));
        try {
            item->set_name(name);
            // Reached only if set_name returns normally. The try block stands in for EXPECT_THROW
            // so that the message can be checked as well.
            ADD_FAILURE() << "the name was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(message_of(e), "a name cannot hold NUL, U+FFFE or U+FFFF, which a document cannot carry");
        }
        EXPECT_EQ(item->name(), "chair");
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(hist().count(), 0);
    // Every other character goes in: C0 controls, U+FFFD and the characters near
    // the refused ones.
    for (const std::string& name : {std::string("\x01\x1f\x7f"), std::string("\xEF\xBF\xBD\xEF\xBF\xBC"),
                                    std::string("\xEF\xBE\xBF\xF0\x9F\x98\x80")}) {
        item->set_name(name);
        EXPECT_EQ(item->name(), name);
    }
}

TEST_F(document_data_test, renaming_while_suspended_fires_and_records_nothing)
{
    auto* item = new test_item;
    doc().add_data(item);
    hist().clear();
    watch(*item);
    {
        // Recording resumes when this object is destroyed at the closing brace.
        history_suspend_scope suspended;
        item->set_name("quiet");
    }
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(document_data_test, selection_is_never_recorded)
{
    auto* item = new test_item;
    doc().add_data(item);
    hist().clear();
    watch(*item);
    item->set_select(true);
    // The second call changes nothing, so one event is expected from the two.
    item->set_select(true);
    EXPECT_EQ(hist().count(), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name(), "select");
    EXPECT_FALSE(boost::any_cast<bool>(events[0].old_value()));
    EXPECT_TRUE(boost::any_cast<bool>(events[0].new_value()));
}

TEST_F(document_data_test, clone_is_a_new_item_outside_the_document)
{
    auto* item = new test_item;
    item->set_value(4.0f);
    doc().add_data(item);
    // clone hands back an owning raw pointer, and since the copy is not in the document, nothing
    // else would free it.
    std::unique_ptr<document_data> copy(item->clone());
    EXPECT_NE(copy->id(), item->id());
    EXPECT_FALSE(copy->is_in_document());
    EXPECT_TRUE(item->is_in_document());
    EXPECT_EQ(static_cast<test_item*>(copy.get())->value(), 4.0f);
}

TEST_F(document_data_test, a_throwing_listener_stops_the_event_after_the_value_is_stored)
{
    auto* item = new test_item;
    doc().add_data(item);
    hist().clear();
    boost::signals2::scoped_connection c =
        item->property_changed.connect([](property_event_args) { throw std::runtime_error("listener failed"); });
    EXPECT_THROW(item->set_value(9.0f), std::runtime_error);
    // The value and its undo record are both in place when the exception comes out, so the history
    // still agrees with the item.
    EXPECT_EQ(item->value(), 9.0f);
    EXPECT_EQ(hist().count(), 1);
}

// A value that counts its copies: the setter protocol copies a value into an event
// and an undo record only when someone will use them.
struct counted_value {
    int number = 0;
    static int copies;
    counted_value() = default;
    explicit counted_value(int n) : number(n) {}
    // Declaring this constructor suppresses the implicit move constructor, so moves are counted as
    // copies as well. Assignment is defaulted and leaves the counter alone, which means that
    // storing into an existing value costs nothing here.
    counted_value(const counted_value& other) : number(other.number) { ++copies; }
    counted_value& operator=(const counted_value& other) = default;
    bool operator==(const counted_value& other) const { return number == other.number; }
};
int counted_value::copies = 0;

class counted_item : public document_data {
public:
    // Returning by value raises the counter too, so a read that falls between the reset and the
    // return of copies_of_setting would be counted.
    counted_value value() const { return value_; }
    void set_value(const counted_value& v)
    {
        set_property(this, value_, v, "value", &counted_item::value, &counted_item::set_value);
    }
    document_data* clone() const override { return new counted_item(*this); }

private:
    counted_value value_;
};

// Copies made by one call of the setter.
int copies_of_setting(counted_item& item, int number)
{
    // Resetting right before the call keeps earlier reads of value() out of the result. The
    // temporary passed below is built from an int and adds nothing.
    counted_value::copies = 0;
    item.set_value(counted_value(number));
    return counted_value::copies;
}

TEST_F(document_data_test, a_change_nobody_hears_or_records_copies_its_value_only_into_the_item)
{
    auto* item = new counted_item;
    doc().add_data(item);
    hist().clear();
    {
        history_suspend_scope suspended;
        // The setter's own working copy; no event, no record.
        EXPECT_EQ(copies_of_setting(*item, 1), 1);
        EXPECT_EQ(item->value().number, 1);
        // Someone listening gets the old and new values as before.
        std::vector<std::pair<int, int>> heard;
        const boost::signals2::scoped_connection c =
            doc().data_property_changed.connect([&](const property_event_args& e) {
                heard.emplace_back(boost::any_cast<counted_value>(e.old_value()).number,
                                   boost::any_cast<counted_value>(e.new_value()).number);
            });
        // The handler's own any_casts copy values as well, so only a lower bound is checked.
        EXPECT_GT(copies_of_setting(*item, 2), 1);
        EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 2}}));
    }
    // Recorded, unheard: the record copies the old value, no event copies anything.
    const int recorded = copies_of_setting(*item, 3);
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    // The record holds what the item contained just before the change, here the 2 that was set
    // while recording was suspended, and not the last recorded value.
    EXPECT_EQ(item->value().number, 2);
    EXPECT_LE(recorded, 3) << "recorded copies";
}

// Who hears one event of an item, in order: its own listeners and the document's relay.
class listener_order_test : public core_test {
protected:
    void SetUp() override
    {
        core_test::SetUp();
        // Connected to the document and not to an item, so the entry "document" marks the point at
        // which the relay ran among the item's own listeners.
        relay_ = doc().data_property_changed.connect([this](property_event_args) { heard.push_back("document"); });
    }
    boost::signals2::connection listen(document_data& item, const std::string& who)
    {
        // The name is captured by copy because the argument is often a temporary that is gone
        // before the first event.
        return item.property_changed.connect([this, who](property_event_args) { heard.push_back(who); });
    }

    std::vector<std::string> heard;

private:
    boost::signals2::scoped_connection relay_;
};

TEST_F(listener_order_test, an_item_nobody_listens_to_reaches_the_document_while_it_holds_it)
{
    auto* item = new test_item;
    EXPECT_EQ(item->property_changed.num_slots(), 0u);
    item->set_value(1.0f);
    EXPECT_TRUE(heard.empty());
    doc().add_data(item);
    item->set_value(2.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"document"}));
    // Unrecorded, so that no undo record owns the item meanwhile.
    history_suspend_scope suspended;
    doc().remove_data(item);
    item->set_value(3.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"document"}));
    doc().add_data(item);
    item->set_value(4.0f);
    // One more entry and not two: removing the item and adding it again leaves a single relay.
    EXPECT_EQ(heard, (std::vector<std::string>{"document", "document"}));
}

TEST_F(listener_order_test, listeners_from_before_the_document_took_the_item_hear_before_it)
{
    auto* item = new test_item;
    const boost::signals2::scoped_connection before = listen(*item, "before");
    doc().add_data(item);
    const boost::signals2::scoped_connection after = listen(*item, "after");
    item->set_value(1.0f);
    // The relay takes its place in the order when add_data runs, between the two connections.
    EXPECT_EQ(heard, (std::vector<std::string>{"before", "document", "after"}));
}

TEST_F(listener_order_test, the_first_listener_of_an_item_in_the_document_hears_after_the_document)
{
    auto* item = new test_item;
    doc().add_data(item);
    item->set_value(1.0f);
    const boost::signals2::scoped_connection first = listen(*item, "first");
    item->set_value(2.0f);
    // The first entry comes from the change to 1, when the item had no listener of its own; the
    // other two come from the change to 2.
    EXPECT_EQ(heard, (std::vector<std::string>{"document", "document", "first"}));
}

TEST_F(listener_order_test, an_item_taken_back_is_relayed_after_its_listeners)
{
    auto* item = new test_item;
    doc().add_data(item);
    const boost::signals2::scoped_connection own = listen(*item, "own");
    history_suspend_scope suspended;
    doc().remove_data(item);
    doc().add_data(item);
    item->set_value(1.0f);
    // Removal gives up the relay's earlier place. Without it the document would be heard first,
    // since it had the item before "own" was connected.
    EXPECT_EQ(heard, (std::vector<std::string>{"own", "document"}));
}

TEST_F(listener_order_test, a_listener_may_take_the_item_out_of_the_document_during_an_event)
{
    auto* item = new test_item;
    doc().add_data(item);
    // The slot removes the item while that item's own signal is still calling its listeners. The
    // item itself must outlive the event, so the slot does not delete it.
    const boost::signals2::scoped_connection remover =
        item->property_changed.connect([this, item](property_event_args) {
            heard.push_back("remover");
            history_suspend_scope suspended;
            doc().remove_data(item);
        });
    item->set_value(1.0f);
    // The relay came first; the item is out for the next event.
    EXPECT_EQ(heard, (std::vector<std::string>{"document", "remover"}));
    EXPECT_FALSE(item->is_in_document());
    // With recording suspended no undo record took the item over, so the test has to free it. The
    // connection above ends later, but it holds only a weak reference to the signal's slot.
    delete item;
}

TEST_F(listener_order_test, code_written_for_the_plain_signal_type_delivers_the_same)
{
    auto* item = new test_item;
    doc().add_data(item);
    // Going through a reference to the plain type checks that connecting and raising events this
    // way still includes the document's relay.
    property_signal& plain = item->property_changed;
    const boost::signals2::scoped_connection own =
        plain.connect([this](property_event_args) { heard.push_back("own"); });
    // Raised by hand, without the setter. It gives the first "document", "own" pair, and set_value
    // gives the second.
    plain(property_event_args(static_cast<document_data*>(item), "value"));
    item->set_value(1.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"document", "own", "document", "own"}));
}

TEST_F(listener_order_test, a_copy_starts_without_the_listeners_of_its_source)
{
    test_item source;
    const boost::signals2::scoped_connection own = listen(source, "source");
    EXPECT_EQ(source.property_changed.num_slots(), 1u);
    test_item copy(source);
    // Listeners belong to one object and are not part of what a copy takes over, so the change to
    // the copy below must not reach the source's listener.
    EXPECT_EQ(copy.property_changed.num_slots(), 0u);
    EXPECT_TRUE(copy.property_changed.empty());
    copy.set_value(5.0f);
    EXPECT_TRUE(heard.empty());
}

} // namespace
} // namespace pelarn::test
