/*
 * Tests undo records, alone and in groups. A property record keeps one value and exchanges it with
 * the live one on undo and on redo, so the same record can go back and forth repeatedly. A group
 * owns the records added to it, undoes them from last to first and redoes them from first to last.
 * Records point to owners and logs that belong to the test, which therefore have to outlive them.
 */
#include "core/group_memento.h"
#include "core/property_memento.h"

#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace pelarn {
namespace {

struct owner {
    float value = 0.0f;
    int sets = 0;
    float get() const { return value; }
    void set(const float& v)
    {
        if (v == value) return;
        value = v;
        ++sets;
    }
};

// Has to be called before the change, because the record saves the value it finds at construction.
// The caller owns the result: a test wraps it in a unique_ptr or hands it to a group. The unary
// plus turns each captureless lambda into a plain function pointer.
property_memento<owner, float>* make_record(owner& o)
{
    return new property_memento<owner, float>(
        &o, +[](const owner* x) { return x->get(); }, +[](owner* x, const float& v) { x->set(v); }, "owner::value");
}

TEST(property_memento, undo_and_redo_exchange_saved_and_live_values)
{
    owner o;
    o.value = 1.0f;
    std::unique_ptr<property_memento<owner, float>> record(make_record(o));
    o.set(2.0f);

    record->undo();
    EXPECT_EQ(o.value, 1.0f);
    EXPECT_EQ(record->saved_value(), 2.0f);
    record->redo();
    EXPECT_EQ(o.value, 2.0f);
    EXPECT_EQ(record->saved_value(), 1.0f);
    EXPECT_EQ(record->description(), "Change property owner::value");
}

// Counts calls into a shared log so a test can read the order.
class logging_memento : public memento {
public:
    // The flag is optional; when given, the destructor sets it, so a test can see the deletion
    // after the object is gone.
    logging_memento(std::vector<std::string>& log, std::string tag, bool* deleted = nullptr)
        : log_(log), tag_(std::move(tag)), deleted_(deleted)
    {
    }
    ~logging_memento() override
    {
        if (deleted_) *deleted_ = true;
    }
    void undo() override { log_.push_back("undo " + tag_); }
    void redo() override { log_.push_back("redo " + tag_); }
    std::string description() const override { return tag_; }

private:
    std::vector<std::string>& log_;
    std::string tag_;
    bool* deleted_;
};

TEST(group_memento, undoes_newest_first_and_redoes_in_order)
{
    std::vector<std::string> log;
    group_memento group("move");
    group.add(new logging_memento(log, "a"));
    group.add(new logging_memento(log, "b"));
    group.add(new logging_memento(log, "c"));
    group.undo();
    group.redo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo c", "undo b", "undo a", "redo a", "redo b", "redo c"}));
    EXPECT_EQ(group.description(), "move");
}

TEST(group_memento, three_property_changes_survive_repeated_undo_and_redo)
{
    owner a, b, c;
    group_memento group("three");
    for (owner* o : {&a, &b, &c}) {
        // Record first, then change: each record saves 0 and the live value becomes 5.
        group.add(make_record(*o));
        o->set(o->value + 5.0f);
    }
    // The second round works only if redo left the old value 0 in each record again.
    for (int round = 0; round < 2; ++round) {
        group.undo();
        EXPECT_EQ(a.value + b.value + c.value, 0.0f);
        group.redo();
    }
    EXPECT_EQ(a.value, 5.0f);
    EXPECT_EQ(b.value, 5.0f);
    EXPECT_EQ(c.value, 5.0f);
}

TEST(group_memento, refuses_null_and_owns_its_children)
{
    bool deleted = false;
    std::vector<std::string> log;
    {
        group_memento group("g");
        EXPECT_THROW_MESSAGE(group.add(nullptr), std::invalid_argument, "null memento");
        EXPECT_TRUE(group.empty());
        group.add(new logging_memento(log, "a", &deleted));
    }
    // Leaving the inner scope destroyed the group, and with it the child.
    EXPECT_TRUE(deleted);
}

class throwing_memento : public memento {
public:
    void undo() override { throw std::runtime_error("undo failed"); }
    void redo() override { throw std::runtime_error("redo failed"); }
    std::string description() const override { return "throws"; }
};

TEST(group_memento, a_failing_child_stops_the_loop)
{
    std::vector<std::string> log;
    group_memento group("g");
    group.add(new logging_memento(log, "a"));
    group.add(new throwing_memento);
    group.add(new logging_memento(log, "c"));
    EXPECT_THROW(group.undo(), std::runtime_error);
    // Undo starts at the end: c runs, the middle child throws, and a is not reached.
    EXPECT_EQ(log, (std::vector<std::string>{"undo c"}));
}

} // namespace
} // namespace pelarn
