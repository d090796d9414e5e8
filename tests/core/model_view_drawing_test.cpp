#include <gtest/gtest.h>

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

} // namespace
} // namespace pelarn::test
