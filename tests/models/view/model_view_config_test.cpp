// The model view settings in the configuration store: slot types with their defaults,
// class-wide settings read with clamping, and the sash position text.
#include "models/view/model_view_config.h"

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/pelarn_config.h"

namespace pelarn {
namespace {

// These tests put raw values into a configuration store, pass them through model_view_config and
// check what comes back or what reaches model_view. The model_view settings are class-wide, so
// they outlive a single test and are shared by all of them. The fixture therefore sets a known
// baseline before and after each test, and several expected values are simply that baseline left
// untouched.
class model_view_config_test : public ::testing::Test {
protected:
    // The rows and events below rely on these values: 20 and 1 are what a rejected float must
    // leave behind, and a stored 20 counts as unchanged.
    void SetUp() override
    {
        model_view::set_grid_shown(true);
        model_view::set_grid_interval_pixels(20.0f);
        model_view::set_turn_camera_scale(1.0f);
        model_view::set_turn_focus_scale(1.0f);
        model_view::set_turn_camera_dir(model_view_turn_dir::move_scene);
        model_view::set_turn_focus_dir(model_view_turn_dir::move_scene);
        model_view::set_do_hittest_by_opengl(true);
    }
    void TearDown() override { SetUp(); }

    // GoogleTest builds a new fixture object for each test, so defaults recorded by a read in one
    // test are not seen by the next.
    pelarn_config config{""};
};

TEST_F(model_view_config_test, slots_default_to_top_camera_front_right_and_ignore_unknown_types)
{
    // The two digits are the slot's indices in argument order, so (1, 0) is stored under
    // "model_view.10.type".
    EXPECT_EQ(model_view_config::slot_type_key(0, 1), "model_view.01.type");
    EXPECT_EQ(model_view_config::read_slot_type(config, 0, 0), model_view_type::top);
    EXPECT_EQ(model_view_config::read_slot_type(config, 0, 1), model_view_type::camera);
    EXPECT_EQ(model_view_config::read_slot_type(config, 1, 0), model_view_type::front);
    EXPECT_EQ(model_view_config::read_slot_type(config, 1, 1), model_view_type::right);
    // The first read records the default, as every read of a missing key does.
    EXPECT_EQ(config.get_int("model_view.11.type", -1), 1);

    model_view_config::write_slot_type(config, 1, 1, model_view_type::perspective);
    // The fallback of -1 differs from the expected number, so a key that was never written fails
    // here.
    EXPECT_EQ(config.get_int("model_view.11.type", -1), 6);
    EXPECT_EQ(model_view_config::read_slot_type(config, 1, 1), model_view_type::perspective);
    // A type no view knows would make every paint throw: the slot's default instead.
    for (const int bad : {-1, 8, 1000, INT_MIN}) {
        config.set_int("model_view.10.type", bad);
        EXPECT_EQ(model_view_config::read_slot_type(config, 1, 0), model_view_type::front) << bad;
    }
}

TEST_F(model_view_config_test, float_settings_are_clamped_and_non_finite_ones_keep_the_current_value)
{
    // One stored number goes to all three float settings, but the grid and the scales have their
    // own limits, hence two expected columns. Infinity is not clamped to the maximum as 1e30 is;
    // like NaN it leaves the baseline.
    const struct {
        float stored, grid, scale;
    } cases[] = {
        {50.0f, 50.0f, 50.0f},
        {0.0f, model_view_config::min_grid_interval_pixels, model_view_config::min_turn_scale},
        {-3.0f, model_view_config::min_grid_interval_pixels, model_view_config::min_turn_scale},
        {1e30f, model_view_config::max_grid_interval_pixels, model_view_config::max_turn_scale},
        {std::numeric_limits<float>::quiet_NaN(), 20.0f, 1.0f},
        {std::numeric_limits<float>::infinity(), 20.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // Without this the NaN row would find the maxima left by the 1e30 row instead of 20 and 1.
        SetUp();
        config.set_float("model_view.grid_interval_pixels", c.stored);
        config.set_float("model_view.turn_camera_scale", c.stored);
        config.set_float("model_view.turn_focus_scale", c.stored);
        model_view_config::load_class_settings(config);
        EXPECT_FLOAT_EQ(model_view::grid_interval_pixels(), c.grid) << c.stored;
        EXPECT_FLOAT_EQ(model_view::turn_camera_scale(), c.scale) << c.stored;
        EXPECT_FLOAT_EQ(model_view::turn_focus_scale(), c.scale) << c.stored;
    }
}

TEST_F(model_view_config_test, loading_fires_one_event_per_changed_setting_and_saving_writes_them_back)
{
    config.set_int("model_view.grid_shown", 0);
    config.set_float("model_view.grid_interval_pixels", 20.0f); // unchanged: no event
    config.set_int("model_view.turn_camera_dir", 0);
    config.set_int("model_view.turn_focus_dir", 7); // neither direction: kept
    config.set_int("model_view.do_hittest_by_opengl", 0);
    std::vector<std::string> names;
    // The signal is class-wide and the lambda holds a reference to the local names, so the
    // connection must end with this test.
    boost::signals2::scoped_connection c =
        model_view::class_property_changed.connect([&](const property_event_args& e) { names.push_back(e.name()); });
    model_view_config::load_class_settings(config);
    // The comparison includes the order of the events. The hit test setting changes too, as
    // checked below, but adds no name here.
    EXPECT_EQ(names, (std::vector<std::string>{"grid_shown", "turn_camera_dir"}));
    EXPECT_FALSE(model_view::grid_shown());
    EXPECT_EQ(model_view::turn_focus_dir(), model_view_turn_dir::move_scene);
    EXPECT_FALSE(model_view::do_hittest_by_opengl());

    // A second store shows only what saving wrote, not the values set by hand above.
    pelarn_config saved("");
    model_view::set_turn_focus_scale(2.5f);
    model_view_config::save_class_settings(saved);
    EXPECT_EQ(saved.get_int("model_view.grid_shown", -1), 0);
    EXPECT_EQ(saved.get_int("model_view.turn_camera_dir", -1), 0);
    // Loading rejected the 7, so move_scene is still current and is saved as 1.
    EXPECT_EQ(saved.get_int("model_view.turn_focus_dir", -1), 1);
    EXPECT_EQ(saved.get_int("model_view.do_hittest_by_opengl", -1), 0);
    EXPECT_FLOAT_EQ(saved.get_float("model_view.turn_focus_scale", -1.0f), 2.5f);
    // This counts integer and float entries together, so saving one more or one fewer such setting
    // changes the total.
    EXPECT_EQ(saved.all_ints().size() + saved.all_floats().size(), 11u);
}

TEST_F(model_view_config_test, split_positions_parse_blank_separated_integers_and_unparsed_ones_are_zero)
{
    // Parsing stops at the first word that is no number: "abc 200" gives 0 for both, not 200 for
    // y. An overflowing number becomes INT_MAX and parsing goes on, so the 1 after it is still
    // read.
    const struct {
        const char* text;
        int x, y;
    } cases[] = {
        {"300 200", 300, 200}, {"  300   200  ", 300, 200}, {"300", 300, 0},       {"", 0, 0},
        {"abc 200", 0, 0},     {"300 abc", 300, 0},         {"-5 7", -5, 7},        {"99999999999 1", INT_MAX, 1},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that the parser itself writes the zeros.
        int x = -1, y = -1;
        model_view_config::parse_split_position(c.text, x, y);
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
    }
    EXPECT_EQ(model_view_config::split_position_text(300, 200), "300 200");
}

} // namespace
} // namespace pelarn
