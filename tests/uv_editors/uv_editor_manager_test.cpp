// The UV editor manager: the list of tools, the current one with activation and its
// event, grid snapping with its refusals, and the start-up registration.
#include <cmath>
#include <string>
#include <vector>

#include "commands/command_targets.h"
#include "core/history.h"
#include "support/test_helpers.h"
#include "uv_editors/uv_editor_test_fixture.h"
#include "uv_editors/uv_move_editor.h"
#include "uv_editors/uv_translation_editor.h"

namespace pelarn::test {
namespace {

// A tool that counts its activations.
class counting_uv_editor : public uv_editor {
public:
    // The name is a parameter so that a test can tell several tools apart in the manager.
    explicit counting_uv_editor(std::string name = "counting") : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    wxString title() const override { return "Counting"; }
    wxString help_text() const override { return wxString(); }
    // Just counts, so that switching tools in these tests touches no mesh or selection.
    void activate() override { ++activations; }
    void deactivate() override { ++deactivations; }
    int activations = 0;
    int deactivations = 0;

private:
    std::string name_;
};

// The names of the manager's events while it lives.
class manager_events {
public:
    // Records from construction on: a test creates it after its setup, so the events of the setup
    // are not in the list. The slot captures this, which ties the connection to the object's
    // lifetime.
    manager_events()
    {
        connection_ = uv_editor_manager::instance().property_changed.connect(
            [this](const property_event_args& e) { names.push_back(e.name()); });
    }
    // A plain connection does not disconnect when it is destroyed, so without this the manager,
    // which outlives the test, would call into a dead object.
    ~manager_events() { connection_.disconnect(); }
    std::vector<std::string> names;

private:
    boost::signals2::connection connection_;
};

using uv_editor_manager_test = uv_editor_test;

// The recorder is created after the first set_current, so an empty list shows that the second call
// raised nothing. The single activation shows that the tool was not started again either.
TEST_F(uv_editor_manager_test, making_the_current_tool_current_again_changes_nothing)
{
    auto* e = new counting_uv_editor();
    uv_editor_manager::instance().add_editor(e);
    uv_editor_manager::instance().set_current(e);
    manager_events events;
    uv_editor_manager::instance().set_current(e);
    EXPECT_TRUE(events.names.empty());
    EXPECT_EQ(e->activations, 1);
}

// The refused calls must also leave the list alone, hence the size of 1 after a null and a
// duplicate. The editor on the stack is never added, so removing it has to throw.
TEST_F(uv_editor_manager_test, adding_refuses_null_and_twice)
{
    uv_editor_manager& m = uv_editor_manager::instance();
    EXPECT_THROW_MESSAGE(m.add_editor(nullptr), std::invalid_argument, "null editor");
    auto* e = new counting_uv_editor();
    m.add_editor(e);
    EXPECT_THROW_MESSAGE(m.add_editor(e), std::invalid_argument, "already added editor");
    EXPECT_EQ(m.editors().size(), 1u);
    counting_uv_editor outside;
    EXPECT_THROW_MESSAGE(m.remove_editor(&outside), std::invalid_argument, "not added editor");
}

TEST_F(uv_editor_manager_test, removing_the_current_tool_leaves_none_current)
{
    uv_editor_manager& m = uv_editor_manager::instance();
    auto* e = new counting_uv_editor();
    m.add_editor(e);
    m.set_current(e);
    m.remove_editor(e);
    EXPECT_EQ(m.current(), nullptr);
    EXPECT_EQ(e->deactivations, 1);
    EXPECT_EQ(m.current_editor_name(), "");
    // Removing hands the tool back to the caller, so it is deleted here; tools still in the
    // manager are not deleted by their tests.
    delete e;
}

TEST_F(uv_editor_manager_test, an_unknown_name_deactivates_and_leaves_none_current)
{
    uv_editor_manager& m = uv_editor_manager::instance();
    auto* e = new counting_uv_editor();
    m.add_editor(e);
    m.set_current(e);
    // Starts out non-null, so that the null check below can pass only if an event really arrived.
    uv_editor* new_value = e;
    boost::signals2::scoped_connection c = m.property_changed.connect([&](const property_event_args& a) {
        // any_cast needs the exact stored type, so the event has to carry its null as a uv_editor
        // pointer; anything else would throw.
        new_value = boost::any_cast<uv_editor*>(a.new_value());
    });
    m.set_current_by_name("no_such_editor");
    EXPECT_EQ(e->deactivations, 1);
    EXPECT_EQ(new_value, nullptr);
    EXPECT_EQ(m.current_editor_name(), "");
}

TEST_F(uv_editor_manager_test, start_up_registers_the_five_tools_in_order_with_translation_current)
{
    register_uv_editors();
    uv_editor_manager& m = uv_editor_manager::instance();
    std::vector<std::string> names;
    for (uv_editor* e : m.editors()) names.push_back(e->name());
    EXPECT_EQ(names, (std::vector<std::string>{"default_uv_editor", "uv_translation_editor", "uv_rotation_editor",
                                               "uv_scale_editor", "uv_magnet_editor"}));
    EXPECT_EQ(m.current_editor_name(), "uv_translation_editor");
    EXPECT_EQ(m.find_editor("default_uv_editor"), m.editors().front());
    // The registered name and the type name are separate: the default tool is a plain uv_editor
    // under a name of its own.
    EXPECT_STREQ(m.find_editor("default_uv_editor")->type()->name, "uv_editor");
    EXPECT_STREQ(m.find_editor("uv_magnet_editor")->type()->name, "uv_magnet_editor");
    // The start commands reach the tools through the manager.
    ASSERT_EQ(uv_editor_switch::installed(), &m);
    uv_editor_switch::installed()->set_current_by_name("uv_scale_editor");
    EXPECT_EQ(m.current_editor_name(), "uv_scale_editor");
}

// "out" is the expected result for "in"; the test also expects -out for -in.
struct uv_snap_case {
    float interval;
    float in;
    float out;
};

// With interval 0.5, 0.25 is half a step and goes to 0.5, while -0.25 goes to -0.5; rounding
// halves to even would give 0 for both. With 0.05, 0.3516 is 7.03 steps and becomes 0.35, and
// -0.074 is -1.48 steps and becomes -0.05.
TEST_F(uv_editor_manager_test, snapping_rounds_to_the_nearest_multiple_halfway_away_from_zero)
{
    const uv_snap_case cases[] = {{0.5f, 0.2f, 0.0f},  {0.5f, 0.25f, 0.5f}, {0.5f, -0.25f, -0.5f},
                                  {0.5f, 1.3f, 1.5f},  {0.5f, 0.0f, 0.0f},  {0.05f, 0.3516f, 0.35f},
                                  {0.05f, -0.074f, -0.05f}};
    uv_editor_manager& m = uv_editor_manager::instance();
    for (const uv_snap_case& c : cases) {
        m.set_snap_interval(c.interval);
        // Feeding the negated value as v checks both signs of each row and that the two axes are
        // snapped independently.
        const uv s = m.snap_to_grid(uv(c.in, -c.in));
        EXPECT_NEAR(s.u, c.out, 1e-6) << c.interval << " " << c.in;
        EXPECT_NEAR(s.v, -c.out, 1e-6) << c.interval << " " << c.in;
    }
}

TEST_F(uv_editor_manager_test, an_interval_that_is_not_finite_is_refused)
{
    uv_editor_manager& m = uv_editor_manager::instance();
    m.set_snap_interval(0.5f);
    manager_events events;
    // The last value is finite but equal to the current interval, so it must raise no event
    // either.
    for (float bad : {std::nanf(""), INFINITY, -INFINITY, 0.5f}) m.set_snap_interval(bad);
    EXPECT_FLOAT_EQ(m.snap_interval(), 0.5f);
    EXPECT_TRUE(events.names.empty());
    // Only the first call changes the value, so just one event is expected.
    m.set_snapping(true);
    m.set_snapping(true);
    EXPECT_EQ(events.names, std::vector<std::string>{"snapping"});
}

// Unlike non-finite values, these are stored, and snapping then hands its input back. The
// comparisons are exact because no arithmetic may touch the value: rounding with -0.5 would turn
// 0.3 into 0.5.
TEST_F(uv_editor_manager_test, an_interval_of_zero_or_below_is_kept_and_snaps_nothing)
{
    uv_editor_manager& m = uv_editor_manager::instance();
    for (float v : {0.0f, -0.5f}) {
        m.set_snap_interval(v);
        EXPECT_EQ(m.snap_interval(), v);
        const uv s = m.snap_to_grid(uv(0.3f, -0.26f));
        EXPECT_EQ(s.u, 0.3f) << v;
        EXPECT_EQ(s.v, -0.26f) << v;
    }
}

// The end comes first, with no transaction open, and must neither open a group nor add a step.
TEST_F(uv_editor_manager_test, an_end_without_a_begin_changes_nothing)
{
    add_uv_mesh();
    auto* e = install<uv_translation_editor>();
    e->end_transform();
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_EQ(history::instance().count(), 0);
    // A second begin closes the open transaction first: the history stays balanced.
    e->begin_transform();
    e->begin_transform();
    // A single end answers two begins; if begins were nested, a group would still be open at the
    // check below.
    e->end_transform();
    EXPECT_FALSE(history::instance().is_grouping());
}

} // namespace
} // namespace pelarn::test
