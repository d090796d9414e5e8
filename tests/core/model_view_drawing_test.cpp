#include <gtest/gtest.h>

#include "core/pelarn_config.h"
#include "core/recording_model_view_drawing.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

TEST(model_view_drawing_test, a_primitive_opens_and_closes_once)
{
    recording_model_view_drawing d;
    EXPECT_FALSE(d.in_primitive());
    d.begin(model_view_drawing::line_loop);
    EXPECT_EQ(d.primitive(), model_view_drawing::line_loop);
    d.vertex(vector(1, 2, 3));
    d.end();
    EXPECT_FALSE(d.in_primitive());
    EXPECT_EQ(d.calls, (std::vector<std::string>{"begin 2", "vertex 1 2 3", "end"}));
}

TEST(model_view_drawing_test, nested_begin_and_lone_end_fail_without_reaching_the_implementation)
{
    recording_model_view_drawing d;
    EXPECT_THROW_MESSAGE(d.end(), std::logic_error, "not begun");
    d.begin(model_view_drawing::points);
    EXPECT_THROW_MESSAGE(d.begin(model_view_drawing::lines), std::logic_error, "alread begun");
    EXPECT_EQ(d.primitive(), model_view_drawing::points);
    EXPECT_EQ(d.calls, std::vector<std::string>{"begin 0"});
}

// A pass reads each drawing colour from the settings once, at its first use: a scene
// of many models then looks none up by name per model. The next pass sees a change.
TEST(model_view_drawing_test, a_pass_reads_each_configured_colour_once_and_the_next_pass_sees_a_change)
{
    pelarn_config& config = pelarn_config::instance();
    const color_t<float> red(1.0f, 0.0f, 0.0f), green(0.0f, 1.0f, 0.0f);
    config.set_color("color.selected_model", red);
    config.set_color("color.unselected_model", red);
    recording_model_view_drawing first;
    EXPECT_EQ(first.configured_color(config_color::selected_model), red);
    config.set_color("color.selected_model", green);
    config.set_color("color.unselected_model", green);
    EXPECT_EQ(first.configured_color(config_color::selected_model), red);
    // Another colour is read at its own first use.
    EXPECT_EQ(first.configured_color(config_color::unselected_model), green);
    recording_model_view_drawing next;
    EXPECT_EQ(next.configured_color(config_color::selected_model), green);
    for (const config_color c : {config_color::selected_model, config_color::unselected_model})
        config.set_color(config_color_of(c).key, config_color_of(c).default_value);
}

} // namespace
} // namespace pelarn::test
