// The head-light of the model views: its turn and the OpenGL light it sets up.
#include <gtest/gtest.h>

#include <cmath>

#include "core/value_test_helpers.h"
#include "models/default_model_view_light.h"
#include "models/model_view_services.h"
#include "models/view/model_view.h"

namespace pelarn::test {
namespace {

// The static lives until the program ends, so the address handed to a setting stays valid in every
// test.
model_view& some_view()
{
    static model_view view;
    return view;
}

class camera_view_light_test : public ::testing::Test {
protected:
    void SetUp() override { light().reset(); }
    void TearDown() override
    {
        // The tests turn one shared light, so its direction must not carry over into the next.
        light().reset();
        // An empty set of functions replaces the stub, which would otherwise stay installed for
        // later tests.
        model_view_services::install(model_view_services::functions());
    }
    static default_model_view_light& light() { return *default_model_view_light::instance(); }
};

TEST_F(camera_view_light_test, turning_far_up_stops_short_of_the_pole_with_a_unit_direction)
{
    light().turn(-10.0f, 0.5f);
    const vector d = light().direction();
    EXPECT_NEAR(d.length(), 1.0f, 1e-6f);
    // For a unit vector, acos of y is its angle from the +y axis, so the stop shows up as exactly
    // the margin.
    EXPECT_NEAR(std::acos(d.y), default_model_view_light::pole_margin, 1e-4f);
    light().turn(20.0f, 0.0f);
    EXPECT_NEAR(std::acos(light().direction().y), 3.1415927f - default_model_view_light::pole_margin, 1e-4f);
}

TEST_F(camera_view_light_test, the_light_comes_from_the_upper_right_on_the_viewers_side)
{
    model_view_services::functions f;
    // A view turned a quarter about y: its camera x axis is the world's -z.
    f.inverse_view_matrix = [](model_view&) {
        matrix m;
        m.rotate_zx(-90.0f);
        return m;
    };
    model_view_services::install(f);
    model_view_light_setting setting(0, &some_view());
    // Cleared first, so that the check below proves setup_light sets it.
    setting.set_directional(false);
    light().setup_light(setting);
    EXPECT_TRUE(setting.directional());
    matrix turn;
    turn.rotate_zx(-90.0f);
    // With x going to -z, the quarter turn takes z to x: (1, 1, 1) becomes (1, 1, -1). A light
    // that ignored the view would stay at (1, 1, 1).
    EXPECT_VECTOR_NEAR(setting.pos(), turn.linear_transform(vector(1, 1, 1)));
    EXPECT_EQ(setting.diffuse(), color_t<float>(0.7f, 0.7f, 0.7f));
    EXPECT_EQ(setting.ambient(), color_t<float>(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(setting.specular(), color_t<float>::white());
    EXPECT_FALSE(setting.disabled());
}

} // namespace
} // namespace pelarn::test
