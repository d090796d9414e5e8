// The editor registry and the shared editing state: ownership, switching with
// activate/deactivate, the property events, grid snapping, and the values refused.
#include <limits>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "core/object.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/grid_snap.h"
#include "models/model_edit_mode.h"
#include "models/view/model_view.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// An editor that logs its activation and its name.
class logging_editor : public model_editor {
public:
    // The log is kept by reference, so the vector passed in must outlive the editor; the fixture's
    // own log does, as TearDown deletes the editors before the members go.
    logging_editor(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    std::string name() const override { return name_; }
    wxString title() const override { return name_; }
    wxString help_text() const override { return wxString(); }
    void activate() override { log_.push_back("activate " + name_); }
    void deactivate() override { log_.push_back("deactivate " + name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class model_editor_manager_test : public ::testing::Test {
protected:
    // One instance serves the whole process, so whatever a test leaves in it would reach the next
    // test; restore() exists for that reason.
    model_editor_manager& manager = model_editor_manager::instance();
    std::vector<std::string> log;
    std::vector<std::string> events;
    boost::signals2::scoped_connection connection;

    // The reset comes before the connection, so its own property events stay out of `events` and a
    // test can compare the whole list.
    void SetUp() override
    {
        restore();
        connection = manager.property_changed.connect([this](const property_event_args& e) {
            events.push_back(e.name());
        });
    }
    void TearDown() override
    {
        connection.disconnect();
        restore();
    }
    // Clearing the current editor first lets deactivate() run while the editor and its log still
    // exist. remove_editor does not free the editor, so each one is deleted here after it has left
    // the list.
    void restore()
    {
        manager.set_current(nullptr);
        while (!manager.editors().empty()) {
            model_editor* e = manager.editors().back();
            manager.remove_editor(e);
            delete e;
        }
        manager.set_edit_mode(edit_mode::models);
        manager.set_selectable_element(all_elements);
        manager.set_snapping(false);
        // Tests rely on this start value: a refused interval must leave 10, and the first snapping
        // check rounds to tens.
        manager.set_snap_interval(10.0f);
        manager.set_shared_handle_matrix(matrix());
    }
    // Registers the editor without making it current. The fixture deletes whatever is still
    // registered at the end, so a test that removes an editor must delete it itself.
    logging_editor* add(const std::string& name)
    {
        auto* e = new logging_editor(name, log);
        manager.add_editor(e);
        return e;
    }
};

TEST_F(model_editor_manager_test, switching_deactivates_the_old_editor_before_activating_the_new_one)
{
    logging_editor* a = add("a_editor");
    logging_editor* b = add("b_editor");
    std::vector<std::pair<model_editor*, model_editor*>> changes;
    boost::signals2::scoped_connection c = manager.property_changed.connect([&](const property_event_args& e) {
        // any_cast throws unless the event holds exactly a model_editor*, so this handler suits
        // only a test in which no property but the current editor changes.
        changes.emplace_back(boost::any_cast<model_editor*>(e.old_value()),
                             boost::any_cast<model_editor*>(e.new_value()));
    });
    manager.set_current(a);
    manager.set_current_by_name("b_editor");
    // b is already current, so this call adds neither a log entry nor an event: the two changes
    // are null to a and a to b.
    manager.set_current(b);
    EXPECT_EQ(log, (std::vector<std::string>{"activate a_editor", "deactivate a_editor", "activate b_editor"}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], std::make_pair(static_cast<model_editor*>(a), static_cast<model_editor*>(b)));
    EXPECT_EQ(manager.current_editor_name(), "b_editor");

    // An unknown name does not keep b or throw; it deactivates b and leaves no editor current.
    manager.set_current_by_name("no_such_editor");
    EXPECT_EQ(manager.current(), nullptr);
    EXPECT_EQ(manager.current_editor_name(), "");
    EXPECT_EQ(log.back(), "deactivate b_editor");
    EXPECT_EQ(changes.back().second, nullptr);
}

TEST_F(model_editor_manager_test, adding_and_removing_report_wrong_editors_and_keep_the_list)
{
    logging_editor* a = add("a_editor");
    EXPECT_THROW_MESSAGE(manager.add_editor(nullptr), std::invalid_argument, "null editor");
    EXPECT_THROW_MESSAGE(manager.add_editor(a), std::invalid_argument, "already added editor");
    // Lives on the stack and is never registered, so restore() cannot reach it and delete it.
    logging_editor stranger("stranger", log);
    EXPECT_THROW_MESSAGE(manager.remove_editor(&stranger), std::invalid_argument, "not added editor");
    EXPECT_EQ(manager.editors(), (std::vector<model_editor*>{a}));
    EXPECT_EQ(manager.find_editor("a_editor"), a);
    EXPECT_EQ(manager.find_editor("b_editor"), nullptr);
}

TEST_F(model_editor_manager_test, removing_the_current_editor_leaves_none_current)
{
    logging_editor* a = add("a_editor");
    manager.set_current(a);
    manager.remove_editor(a);
    EXPECT_EQ(manager.current(), nullptr);
    EXPECT_EQ(log.back(), "deactivate a_editor");
    EXPECT_TRUE(manager.editors().empty());
    // The removal took the editor out of the list, so the fixture no longer sees it and the test
    // has to free it.
    delete a;
}

// Each first call passes a value other than the one restore() set, or it would fire nothing; the
// repeated calls must stay silent.
TEST_F(model_editor_manager_test, setters_fire_once_per_change)
{
    manager.set_edit_mode(edit_mode::elements);
    manager.set_edit_mode(edit_mode::elements);
    manager.set_selectable_element(point_element);
    manager.set_snapping(true);
    manager.set_snap_interval(5.0f);
    manager.set_snap_interval(5.0f);
    matrix m;
    // Sets the x translation, which makes the matrix differ from the identity the fixture stored.
    m(0, 3) = 2.0f;
    manager.set_shared_handle_matrix(m);
    manager.set_shared_handle_matrix(m);
    EXPECT_EQ(events, (std::vector<std::string>{"edit_mode", "selectable_element", "snapping", "snap_interval",
                                                "shared_handle_matrix"}));
    // The mode set through the manager is the same one that model_edit_mode reports.
    EXPECT_EQ(model_edit_mode::current(), model_edit_mode::elements);
}

TEST_F(model_editor_manager_test, non_finite_values_are_refused)
{
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (float v : refused) {
        // The refusal is silent: no exception, no event, and the former interval stays. NaN
        // compares unequal even to itself, so a plain test for a changed value would let it
        // through.
        manager.set_snap_interval(v);
        EXPECT_FLOAT_EQ(manager.snap_interval(), 10.0f) << v;
    }
    matrix m;
    // One bad cell is enough to refuse the whole matrix, so the identity's 1 is still found here.
    m(1, 1) = std::numeric_limits<float>::quiet_NaN();
    manager.set_shared_handle_matrix(m);
    EXPECT_EQ(manager.shared_handle_matrix()(1, 1), 1.0f);
    EXPECT_TRUE(events.empty());
}

TEST_F(model_editor_manager_test, an_interval_of_zero_or_below_is_kept_and_snaps_nothing)
{
    for (float v : {0.0f, -5.0f}) {
        manager.set_snap_interval(v);
        EXPECT_EQ(manager.snap_interval(), v);
        EXPECT_EQ(manager.snap_to_grid(vector(14, -15, 5.5f)), vector(14, -15, 5.5f)) << v;
    }
    // Both values differ from the one before, 10 to 0 and 0 to -5, so each is stored and reported
    // although it switches the rounding off.
    EXPECT_EQ(events, (std::vector<std::string>{"snap_interval", "snap_interval"}));
}

TEST_F(model_editor_manager_test, the_views_snap_through_the_manager)
{
    // Halves round away from zero: 1.4 gives 10, -1.5 gives -20 and 0.5 gives 10. Snapping is
    // still off here, so snap_to_grid goes by the interval and leaves the flag to its callers.
    EXPECT_EQ(manager.snap_to_grid(vector(14, -15, 5)), vector(10, -20, 10));
    manager.set_snap_interval(4.0f);
    // The free function uses the interval just set on the manager: 1.25, -1.75 and 0.475 steps of
    // 4 round to 4, -8 and 0.
    EXPECT_EQ(grid_snap::snap_to_grid(vector(5, -7, 1.9f)), vector(4, -8, 0));
}

TEST(default_model_editor_test, does_nothing_and_is_not_made_by_name)
{
    default_model_editor e;
    EXPECT_EQ(e.name(), "default_model_editor");
    EXPECT_EQ(e.title(), "Selection only editor");
    EXPECT_TRUE(e.help_text().empty());
    EXPECT_FALSE(e.takes_empty_clicks());
    EXPECT_FALSE(e.tracks_mouse());
    ASSERT_NE(e.type(), nullptr);
    // The object reports its base class as its type. That entry has no factory and the derived
    // name has no entry, so neither name can create an editor.
    EXPECT_STREQ(e.type()->name, "model_editor");
    EXPECT_EQ(find_type("default_model_editor"), nullptr);
    ASSERT_NE(find_type("model_editor"), nullptr);
    EXPECT_EQ(find_type("model_editor")->factory, nullptr);
    // The output arguments start with recognisable values, so the checks below show that a miss
    // leaves them untouched.
    object* handle = &e;
    int part = 3, layer = 4;
    float depth = 5.0f;
    model_view view;
    EXPECT_FALSE(e.hit_test_handle(1, 2, 8, view, handle, part, layer, depth));
    EXPECT_EQ(handle, &e);
    EXPECT_EQ(part, 3);
    EXPECT_EQ(layer, 4);
    EXPECT_EQ(depth, 5.0f);
}

} // namespace
} // namespace pelarn::test
