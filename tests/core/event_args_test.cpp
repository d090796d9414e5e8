/*
 * Pins down what event objects carry and how signals and their connections behave. A property
 * event is built from the sender, the property name, and then either the new value alone or the
 * old one followed by the new. The tests read values back through boost::any_cast, which throws
 * unless the exact stored type is named. The signal tests record handler calls in captured locals,
 * so those must outlive the firing.
 */
#include "core/event_args.h"

#include <gtest/gtest.h>

#include "support/test_helpers.h"
#include "util/disconnector.h"

namespace pelarn {
namespace {

TEST(property_event_args, all_matches_every_name)
{
    // The name "all" acts as a wildcard, so matches says yes to names the event was not built
    // with.
    const property_event_args all(0, "all");
    EXPECT_TRUE(all.is_all());
    EXPECT_TRUE(all.matches("visible"));
    EXPECT_TRUE(all.matches("name"));

    const property_event_args visible(0, "visible", true, false);
    EXPECT_FALSE(visible.is_all());
    EXPECT_TRUE(visible.matches("visible"));
    EXPECT_FALSE(visible.matches("name"));
}

TEST(property_event_args, missing_values_hold_int_zero)
{
    // A single value is taken as the new one. The absent old value still holds an int 0, so a cast
    // to int succeeds where an empty boost::any would throw; has_old_value tells absence from a
    // real 0.
    const property_event_args only_new(0, "matrix", 2.5f);
    EXPECT_FALSE(only_new.has_old_value());
    EXPECT_TRUE(only_new.has_new_value());
    EXPECT_EQ(boost::any_cast<int>(only_new.old_value()), 0);
    EXPECT_EQ(boost::any_cast<float>(only_new.new_value()), 2.5f);

    const property_event_args none(0, "element_selection");
    EXPECT_FALSE(none.has_old_value());
    EXPECT_FALSE(none.has_new_value());
    EXPECT_EQ(boost::any_cast<int>(none.new_value()), 0);

    const property_event_args both(0, "name", std::string("a"), std::string("b"));
    EXPECT_TRUE(both.has_old_value());
    EXPECT_TRUE(both.has_new_value());
}

TEST(property_event_args, copies_keep_every_field)
{
    int sender_object = 0;
    const property_event_args original(&sender_object, "value", 1.0f, 2.0f);
    const property_event_args copy(original);
    // The sender keeps its pointer type inside the any, so the cast must ask for int* exactly.
    EXPECT_EQ(boost::any_cast<int*>(copy.sender()), &sender_object);
    EXPECT_EQ(copy.name(), "value");
    EXPECT_EQ(boost::any_cast<float>(copy.old_value()), 1.0f);
    EXPECT_EQ(boost::any_cast<float>(copy.new_value()), 2.0f);
}

// A signal's slot may pass its event on with std::move; the event it came from
// still reads whole, for whoever holds it next.
TEST(property_event_args, a_moved_event_keeps_every_field)
{
    int sender_object = 0;
    property_event_args original(&sender_object, "value", 1.0f, 2.0f);
    const property_event_args taken(std::move(original));
    property_event_args assigned(0, "other");
    assigned = std::move(taken);
    // original was moved from and assigned ends the chain, so both must read the same.
    for (const property_event_args* e : {&original, &assigned}) {
        EXPECT_EQ(boost::any_cast<int*>(e->sender()), &sender_object);
        EXPECT_EQ(e->name(), "value");
        EXPECT_TRUE(e->matches("value"));
        EXPECT_EQ(boost::any_cast<float>(e->old_value()), 1.0f);
        EXPECT_EQ(boost::any_cast<float>(e->new_value()), 2.0f);
    }
}

TEST(collection_change, tells_additions_from_removals)
{
    // The number that is -1 decides the kind: {-1, 1} is a removal, {3, -1} an addition.
    const collection_change<int*> removal{nullptr, -1, 1};
    const collection_change<int*> addition{nullptr, 3, -1};
    EXPECT_TRUE(removal.is_removal());
    EXPECT_FALSE(removal.is_addition());
    EXPECT_TRUE(addition.is_addition());
    EXPECT_FALSE(addition.is_removal());
}

TEST(signals, handlers_run_in_connection_order_and_a_throw_stops_the_firing)
{
    event_signal signal;
    std::vector<int> calls;
    signal.connect([&](event_args) { calls.push_back(1); });
    signal.connect([&](event_args) {
        calls.push_back(2);
        throw std::runtime_error("stop");
    });
    signal.connect([&](event_args) { calls.push_back(3); });
    // The exception leaves through the signal call itself, so the third handler is not reached.
    EXPECT_THROW(signal(event_args(0)), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(disconnector, cuts_its_connections_when_it_dies)
{
    event_signal signal;
    int calls = 0;
    {
        disconnector d;
        d.add(signal.connect([&](event_args) { ++calls; }));
        d.add(signal.connect([&](event_args) { ++calls; }));  // same signal, another connection: kept
        EXPECT_EQ(d.size(), 2u);
        signal(event_args(0));
        EXPECT_EQ(calls, 2);
    }
    // The end of the block destroyed d, so this firing reaches no handler and the count stays at
    // 2.
    signal(event_args(0));
    EXPECT_EQ(calls, 2);
}

TEST(disconnector, refuses_the_same_connection_twice)
{
    event_signal signal;
    disconnector d;
    const auto c = signal.connect([](event_args) {});
    d.add(c);
    EXPECT_THROW_MESSAGE(d.add(c), std::logic_error, "already added connection");
    EXPECT_EQ(d.size(), 1u);
}

} // namespace
} // namespace pelarn
