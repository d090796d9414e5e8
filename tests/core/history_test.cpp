#include "core/history.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

#include "core/group_memento.h"
#include "core/test_item.h"
#include "python/python_interpreter.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class history_test : public core_test {
protected:
    void SetUp() override
    {
        core_test::SetUp();
        changed_ = hist().changed.connect([this](event_args) { ++changed_count; });
        undoen_ = hist().undoen.connect([this](event_args) { ++undoen_count; });
        redoen_ = hist().redoen.connect([this](event_args) { ++redoen_count; });
        doc().add_data(&item);
        hist().clear();
        changed_count = 0;
    }
    void TearDown() override
    {
        {
            // The item lives in the fixture: taken out while suspended, no record owns it.
            history_suspend_scope suspended;
            doc().remove_data(&item);
        }
        hist().clear();
        core_test::TearDown();
    }

    // n changes 1, 2, ... n of the item's value, each one entry.
    void make_changes(int n)
    {
        for (int i = 1; i <= n; ++i) item.set_value(item.value() + 1.0f);
    }

    test_item item;
    int changed_count = 0;
    int undoen_count = 0;
    int redoen_count = 0;

private:
    boost::signals2::scoped_connection changed_, undoen_, redoen_;
};

TEST_F(history_test, a_new_change_after_undos_drops_the_redo_branch)
{
    make_changes(5);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(hist().undo());
    changed_count = 0;
    item.set_value(100.0f);
    EXPECT_EQ(hist().count(), 3);
    EXPECT_EQ(hist().index(), 2);
    EXPECT_EQ(changed_count, 1);
}

TEST_F(history_test, a_change_at_capacity_drops_the_oldest_and_fires_twice)
{
    make_changes(30);
    changed_count = 0;
    make_changes(1);
    EXPECT_EQ(hist().count(), 30);
    EXPECT_EQ(hist().index(), 29);
    EXPECT_EQ(changed_count, 2);
}

struct capacity_case {
    int index_before;
    int new_capacity;
    int count_after;
    int index_after;
};
void PrintTo(const capacity_case& c, std::ostream* os)
{
    *os << "index " << c.index_before << " capacity " << c.new_capacity;
}

class history_capacity_test : public history_test, public ::testing::WithParamInterface<capacity_case> {};

TEST_P(history_capacity_test, lowering_the_capacity_trims_or_clears)
{
    make_changes(30);
    hist().set_index(GetParam().index_before);
    hist().set_capacity(GetParam().new_capacity);
    EXPECT_EQ(hist().count(), GetParam().count_after);
    EXPECT_EQ(hist().index(), GetParam().index_after);
}

INSTANTIATE_TEST_SUITE_P(cases, history_capacity_test, ::testing::Values(
    capacity_case{5, 10, 0, -1},    // entries to drop are still undone: everything goes
    capacity_case{25, 10, 10, 5},   // the first 20 entries go
    capacity_case{29, 30, 30, 29},  // unchanged
    capacity_case{29, 0, 0, -1}));

TEST_F(history_test, capacity_zero_keeps_nothing)
{
    hist().set_capacity(0);
    make_changes(3);
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(item.value(), 3.0f);
}

TEST_F(history_test, nested_groups_make_one_entry_named_after_the_outer_group)
{
    hist().begin_grouping("A");
    hist().begin_grouping("B");
    make_changes(1);
    hist().end_grouping();
    EXPECT_EQ(changed_count, 0);
    hist().end_grouping();
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "A");
    EXPECT_EQ(changed_count, 1);
}

TEST_F(history_test, an_empty_group_leaves_no_trace)
{
    hist().begin_grouping("empty");
    hist().end_grouping();
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(changed_count, 0);
}

TEST_F(history_test, a_change_made_while_suspended_inside_a_group_is_dropped)
{
    hist().begin_grouping("g");
    hist().suspend();
    make_changes(1);
    hist().resume();
    hist().end_grouping();
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(item.value(), 1.0f);
}

// An undo or redo while a group is open: the group's records so far are the newest
// change, so they become a step of their own that the undo takes back first, and the
// group stays open for what follows. Each case starts from one recorded addition of a
// fresh item (which owns it while undone) and ends with the group closed; the item
// must be exactly where the steps say, and walking the whole list back and forth
// afterwards must reach only live objects (run under the address checker too).
struct open_group_case {
    const char* name;
    // b begin, e end, 5 or 7 the item's value, x a change of another item, u undo,
    // r redo, i set_index to the index, j set_index to the last step
    const char* ops;
    bool in_document;
    float value;
    int count;
    int index;
};
void PrintTo(const open_group_case& c, std::ostream* os) { *os << c.name; }

class history_open_group_test : public history_test, public ::testing::WithParamInterface<open_group_case> {};

TEST_P(history_open_group_test, undo_inside_a_group_takes_back_the_groups_records_first)
{
    const open_group_case& c = GetParam();
    const int live = test_item::live_count;
    auto* made = new test_item;
    doc().add_data(made);
    for (const char* op = c.ops; *op; ++op) {
        switch (*op) {
        case 'b': hist().begin_grouping("left open"); break;
        case 'e': hist().end_grouping(); break;
        case '5': made->set_value(5.0f); break;
        case '7': made->set_value(7.0f); break;
        case 'u': hist().undo(); break;
        case 'r': hist().redo(); break;
        case 'x': item.set_value(item.value() + 1.0f); break;
        case 'i': hist().set_index(hist().index()); break;
        case 'j': hist().set_index(hist().count() - 1); break;
        }
    }
    ASSERT_FALSE(hist().is_grouping());
    const auto& items = doc().data_list();
    const bool in_document = std::find(items.begin(), items.end(), made) != items.end();
    ASSERT_EQ(in_document, c.in_document);
    if (in_document || test_item::live_count > live) {
        EXPECT_EQ(made->value(), c.value);
    }
    EXPECT_EQ(hist().count(), c.count);
    EXPECT_EQ(hist().index(), c.index);

    hist().set_index(-1);
    hist().set_index(hist().count() - 1);
    hist().set_index(-1);
    EXPECT_EQ(doc().data_list().size(), 1u) << "only the fixture's item";
    hist().clear();
    EXPECT_EQ(test_item::live_count, live);
}

INSTANTIATE_TEST_SUITE_P(cases, history_open_group_test, ::testing::Values(
    // The smallest script of the crash: the undo takes back the change, not the creation.
    open_group_case{"undo", "b5ue", true, 0.0f, 2, 0},
    open_group_case{"undo_then_redo", "b5ure", true, 5.0f, 2, 1},
    open_group_case{"undo_redo_undo", "b5urue", true, 0.0f, 2, 0},
    open_group_case{"undo_past_the_group", "b5uue", false, 0.0f, 2, -1},
    // What follows the undo lands in the group's next step, which drops the undone one.
    open_group_case{"nested", "bb5ue7e", true, 7.0f, 2, 1},
    // The group's change drops the undone creation, and the item with it.
    open_group_case{"redo_after_a_change_in_the_group", "ubxre", false, 0.0f, 1, 0},
    open_group_case{"set_index_to_the_current_step", "b5ie", true, 0.0f, 2, 0},
    open_group_case{"set_index_into_a_dropped_branch", "ubxje", false, 0.0f, 1, 0}),
    [](const ::testing::TestParamInfo<open_group_case>& info) { return std::string(info.param.name); });

// Picking a step beyond the current one while a group holds records: the group
// becomes the newest step and drops the steps that were undone, the picked one with
// them, so the walk ends at the group's step. Run in a child with a bound on its
// life: a walk that went on looking for the dropped steps would never return.
TEST_F(history_test, set_index_to_a_step_the_open_group_dropped_ends_at_the_groups_step)
{
    make_changes(3);
    ASSERT_TRUE(hist().undo());
    ASSERT_TRUE(hist().undo());
    hist().begin_grouping("left open");
    make_changes(1);
    EXPECT_EXIT(
        {
            ::alarm(60);
            hist().set_index(2);
            const bool at_the_group = hist().count() == 2 && hist().index() == 1 && hist().is_grouping();
            std::_Exit(at_the_group ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "a set_index that does not return within 60 s ends the child with SIGALRM";
    hist().end_grouping();
}

// A group closed while the history is suspended is dropped with the records it
// holds, as a single record would be; the changes stay.
TEST_F(history_test, a_group_closed_while_suspended_leaves_no_step)
{
    hist().begin_grouping("g");
    make_changes(2);
    hist().suspend();
    hist().end_grouping();
    hist().resume();
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(hist().index(), -1);
    EXPECT_EQ(item.value(), 2.0f);
}

// The document clears its modified flag and asks to hear of the next record: one
// emission per request, however many records follow, inside a group or not, and
// none when a group closes (its records were heard of as they were kept).
TEST_F(history_test, recorded_fires_once_per_announcement)
{
    int recorded = 0;
    boost::signals2::scoped_connection c = hist().recorded.connect([&](event_args) { ++recorded; });
    make_changes(1);
    EXPECT_EQ(recorded, 0) << "nothing asked for";
    hist().announce_next_record();
    hist().begin_grouping("g");
    make_changes(3);
    EXPECT_EQ(recorded, 1);
    hist().end_grouping();
    make_changes(2);
    EXPECT_EQ(recorded, 1);
    hist().announce_next_record();
    make_changes(2);
    EXPECT_EQ(recorded, 2);
}

TEST_F(history_test, undo_and_redo_at_the_ends_return_false_and_fire_nothing)
{
    EXPECT_FALSE(hist().undo());
    EXPECT_FALSE(hist().redo());
    make_changes(1);
    EXPECT_FALSE(hist().redo());
    EXPECT_EQ(undoen_count + redoen_count, 0);
}

TEST_F(history_test, undo_and_redo_fire_their_own_signals_not_changed)
{
    make_changes(2);
    changed_count = 0;
    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(item.value(), 1.0f);
    ASSERT_TRUE(hist().redo());
    EXPECT_EQ(item.value(), 2.0f);
    EXPECT_EQ(undoen_count, 1);
    EXPECT_EQ(redoen_count, 1);
    EXPECT_EQ(changed_count, 0);
    EXPECT_EQ(hist().count(), 2);  // the setter's records during undo/redo were dropped
}

TEST_F(history_test, set_index_moves_both_ways)
{
    make_changes(4);
    hist().set_index(3);
    EXPECT_EQ(undoen_count + redoen_count, 0);
    hist().set_index(-1);
    EXPECT_EQ(item.value(), 0.0f);
    EXPECT_EQ(undoen_count, 4);
    hist().set_index(2);
    EXPECT_EQ(item.value(), 3.0f);
    EXPECT_THROW_MESSAGE(hist().set_index(4), std::out_of_range, "invalid history index");
    EXPECT_THROW_MESSAGE(hist().set_index(-2), std::out_of_range, "invalid history index");
}

TEST_F(history_test, misuse_errors)
{
    EXPECT_THROW_MESSAGE(hist().end_grouping(), std::logic_error, "not grouping");
    EXPECT_THROW_MESSAGE(hist().resume(), std::logic_error, "not suspended");
    EXPECT_THROW_MESSAGE(hist().add(nullptr), std::invalid_argument, "null memento");
    EXPECT_THROW_MESSAGE(hist().set_capacity(-1), std::invalid_argument, "negative capacity");
    EXPECT_EQ(hist().capacity(), 30);
    EXPECT_THROW(hist().memento_at(0), std::out_of_range);
}

TEST_F(history_test, clearing_an_empty_history_fires_nothing)
{
    hist().clear();
    EXPECT_EQ(changed_count, 0);
    make_changes(1);
    changed_count = 0;
    hist().clear();
    EXPECT_EQ(changed_count, 1);
    EXPECT_EQ(hist().index(), -1);
}

TEST_F(history_test, a_script_run_closes_groups_left_open)
{
    hist().begin_grouping("begin grouping from python");
    hist().begin_grouping("begin grouping from python");
    make_changes(1);
    python_interpreter::instance().raise_run_finished();
    EXPECT_FALSE(hist().is_grouping());
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(history_test, a_grouping_scope_closes_its_group_while_an_exception_unwinds)
{
    try {
        history_grouping_scope scope("failing edit");
        make_changes(2);
        throw std::runtime_error("edit failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(hist().is_grouping());
    ASSERT_EQ(hist().count(), 1);
    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(item.value(), 0.0f);
}

class failing_memento : public memento {
public:
    void undo() override { throw std::runtime_error("undo failed"); }
    void redo() override { throw std::runtime_error("redo failed"); }
    std::string description() const override { return "failing"; }
};

TEST_F(history_test, a_failing_record_resumes_and_clears_the_undoing_flag)
{
    hist().add(new failing_memento);
    EXPECT_THROW(hist().undo(), std::runtime_error);
    EXPECT_FALSE(hist().is_suspended());
    EXPECT_FALSE(hist().is_undoing_or_redoing());
    EXPECT_EQ(hist().index(), -1);
    EXPECT_EQ(undoen_count, 0);

    EXPECT_THROW(hist().redo(), std::runtime_error);
    EXPECT_FALSE(hist().is_suspended());
    EXPECT_FALSE(hist().is_undoing_or_redoing());
    EXPECT_EQ(hist().index(), 0);
    EXPECT_EQ(redoen_count, 0);
}

TEST_F(history_test, the_flag_is_set_only_while_a_record_runs)
{
    bool seen_during_undo = false;
    boost::signals2::scoped_connection c =
        item.property_changed.connect([&](property_event_args) { seen_during_undo = hist().is_undoing_or_redoing(); });
    make_changes(1);
    EXPECT_FALSE(seen_during_undo);
    hist().undo();
    EXPECT_TRUE(seen_during_undo);
    EXPECT_FALSE(hist().is_undoing_or_redoing());
}

// A long random run of changes, groups, undo, redo (inside groups too) and capacity
// changes, checked step by step against a plain model of what the history must hold.
TEST_F(history_test, random_sequence_matches_a_simple_model)
{
    struct change {
        int item;
        float old_value;
        float new_value;
    };
    using entry = std::vector<change>;

    std::vector<std::unique_ptr<test_item>> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(std::make_unique<test_item>());
        doc().add_data(items.back().get());
    }
    hist().clear();

    std::vector<entry> entries;
    int index = -1;
    int capacity = 30;
    int depth = 0;
    entry group;
    std::vector<float> values(items.size(), 0.0f);

    auto trim = [&] {
        const int excess = static_cast<int>(entries.size()) - capacity;
        if (excess <= 0) return;
        if (index < excess - 1) {
            entries.clear();
            index = -1;
        } else {
            entries.erase(entries.begin(), entries.begin() + excess);
            index -= excess;
        }
    };
    auto record = [&](entry e) {
        entries.resize(static_cast<std::size_t>(index + 1));
        entries.push_back(std::move(e));
        ++index;
        trim();
    };
    // An undo or redo inside an open group first makes what the group holds a step.
    auto seal = [&] {
        if (group.empty()) return;
        record(group);
        group.clear();
    };

    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> op_dist(0, 99);
    for (int step = 0; step < 20000; ++step) {
        const int op = op_dist(random);
        if (op < 45) {
            const int i = static_cast<int>(random() % items.size());
            const float v = static_cast<float>(random() % 1000) + 1.0f;
            if (v == values[static_cast<std::size_t>(i)]) continue;
            const change c{i, values[static_cast<std::size_t>(i)], v};
            items[static_cast<std::size_t>(i)]->set_value(v);
            values[static_cast<std::size_t>(i)] = v;
            if (depth > 0)
                group.push_back(c);
            else
                record({c});
        } else if (op < 55 && depth < 3) {
            hist().begin_grouping("group");
            ++depth;
        } else if (op < 65 && depth > 0) {
            hist().end_grouping();
            if (--depth == 0 && !group.empty()) {
                record(group);
                group.clear();
            }
        } else if (op < 80) {
            seal();
            const bool done = hist().undo();
            EXPECT_EQ(done, index >= 0);
            if (index >= 0) {
                const entry& e = entries[static_cast<std::size_t>(index--)];
                for (auto it = e.rbegin(); it != e.rend(); ++it) values[static_cast<std::size_t>(it->item)] = it->old_value;
            }
        } else if (op < 95) {
            seal();
            const bool done = hist().redo();
            EXPECT_EQ(done, index < static_cast<int>(entries.size()) - 1);
            if (done) {
                const entry& e = entries[static_cast<std::size_t>(++index)];
                for (const change& c : e) values[static_cast<std::size_t>(c.item)] = c.new_value;
            }
        } else if (op >= 95) {
            const int n = static_cast<int>(random() % 40);
            hist().set_capacity(n);
            if (n != capacity) {
                capacity = n;
                trim();
            }
        }
        ASSERT_EQ(hist().count(), static_cast<int>(entries.size())) << "step " << step;
        ASSERT_EQ(hist().index(), index) << "step " << step;
        for (std::size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i]->value(), values[i]) << "step " << step;
    }

    hist().end_all_groupings();
    history_suspend_scope suspended;
    for (auto& item_ptr : items) doc().remove_data(item_ptr.get());
}

} // namespace
} // namespace pelarn::test
