/*
 * Checks which configured colour a model is drawn in, and that groups and the root draw nothing.
 * The colours live in the process-wide pelarn_config, which the fixture empties around each test;
 * configure fills in the keys a test needs. The parameterized test also installs an edit mode
 * source, then asks for the colour of a model under a parent that may be selected.
 */
#include <gtest/gtest.h>

#include "core/pelarn_config.h"
#include "core/recording_model_view_drawing.h"
#include "models/model_drawing_colors.h"
#include "models/model_edit_mode.h"
#include "models/model_test_fixture.h"

namespace pelarn::test {
namespace {

using color = color_t<float>;

class model_drawing_colors_test : public model_test {
protected:
    // Every test starts from a store without colours, whatever ran before it.
    void SetUp() override
    {
        model_test::SetUp();
        pelarn_config::instance().clear();
    }
    void TearDown() override
    {
        pelarn_config::instance().clear();
        model_test::TearDown();
    }

    static void configure(const char* key, const color& c) { pelarn_config::instance().set_color(key, c); }
};

// Reading a colour also writes its default to the store, hence the check that the key is absent
// before the first getter runs. Selected models and unselected elements share the same default
// blue, so defaults alone could not tell those two rules apart.
TEST_F(model_drawing_colors_test, missing_keys_get_their_defaults_stored)
{
    pelarn_config& config = pelarn_config::instance();
    ASSERT_FALSE(config.has_color("color.selected_model"));
    EXPECT_EQ(selected_model_color(), color(0, 0, 1));
    EXPECT_EQ(unselected_model_color(), color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(selected_element_color(), color(1, 0, 0));
    EXPECT_EQ(unselected_element_color(), color(0, 0, 1));
    EXPECT_EQ(editor_drawing_color(), color(0, 1, 1));
    EXPECT_TRUE(config.has_color("color.selected_model"));
    EXPECT_TRUE(config.has_color("color.editor_drawing"));
}

// parent_selected, edit_mode and element_selected are the inputs; key names the stored colour
// expected back, and element_target the expected answer of is_element_edit_target.
struct color_case {
    const char* name;
    bool parent_selected;
    int edit_mode;
    bool element_selected;
    const char* key;
    bool element_target;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of raw bytes.
void PrintTo(const color_case& c, std::ostream* os)
{
    *os << c.name;
}

class model_color_rule_test : public model_drawing_colors_test, public ::testing::WithParamInterface<color_case> {};

TEST_P(model_color_rule_test, chooses_by_selection_and_edit_mode)
{
    // Four different reds, so a wrong choice cannot match by accident: a selected element must
    // give 0.3 and an unselected one 0.4.
    configure("color.unselected_model", color(0.1f, 0, 0));
    configure("color.selected_model", color(0.2f, 0, 0));
    configure("color.selected_element", color(0.3f, 0, 0));
    configure("color.unselected_element", color(0.4f, 0, 0));
    model* parent = add_group("parent", root());
    model* m = add_group("m", parent);
    // Only the parent is ever selected, never `m`, so the cases show that selection reaches a
    // model from above.
    parent->set_select(GetParam().parent_selected);
    const int mode = GetParam().edit_mode;
    model_edit_mode::set_source([mode] { return mode; });
    EXPECT_EQ(model_drawing_color(*m, GetParam().element_selected),
              pelarn_config::instance().get_color(GetParam().key, color()));
    EXPECT_EQ(is_element_edit_target(*m), GetParam().element_target);
}

// Selection is decided first: with an unselected parent, element mode and a selected element
// change nothing. In mode 0 the element flag is ignored as well. The names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    cases, model_color_rule_test,
    ::testing::Values(color_case{"unselected_in_model_mode", false, 0, false, "color.unselected_model", false},
                      color_case{"unselected_in_element_mode", false, 1, true, "color.unselected_model", false},
                      color_case{"selected_in_model_mode", true, 0, true, "color.selected_model", false},
                      color_case{"selected_element", true, 1, true, "color.selected_element", true},
                      color_case{"unselected_element", true, 1, false, "color.unselected_element", true}),
    [](const ::testing::TestParamInfo<color_case>& info) { return std::string(info.param.name); });

// The same model is asked twice with only the store changed in between, so a colour remembered
// from the first call would fail.
TEST_F(model_drawing_colors_test, a_configuration_change_shows_at_the_next_draw)
{
    model* m = add_group("m", root());
    configure("color.unselected_model", color(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(model_drawing_color(*m, false), color(0.1f, 0.2f, 0.3f));
    configure("color.unselected_model", color(0.7f, 0.7f, 0.7f));
    EXPECT_EQ(model_drawing_color(*m, false), color(0.7f, 0.7f, 0.7f));
}

TEST_F(model_drawing_colors_test, the_root_and_groups_draw_nothing)
{
    model* g = add_group("g", root());
    recording_model_view_drawing d;
    root()->draw(d);
    g->draw(d);
    EXPECT_TRUE(d.calls.empty());
}

} // namespace
} // namespace pelarn::test
