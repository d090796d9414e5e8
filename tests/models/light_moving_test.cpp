// Moving the elements of every light kind as the move editors do: the points follow
// the mover from where they stood at the start, and the whole drag is one undo step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/history.h"
#include "models/ambient_light.h"
#include "models/light_base.h"
#include "models/light_test_fixture.h"
#include "models/line_light.h"

namespace pelarn::test {
namespace {

struct move_case {
    const char* name;
    const char* kind;
    // Selects what the case moves.
    std::function<void(model*)> select;
    bool selected_only;
    // For each element id in order, the share of the mover's offset by which it moves.
    std::vector<float> moves;
};

void PrintTo(const move_case& c, std::ostream* os)
{
    *os << c.name;
}

// The global points of a light, in element order (the line light's segment stands
// for its midpoint).
std::vector<vector> points_of(const model* m)
{
    std::vector<vector> points;
    const int count = dynamic_cast<const line_light*>(m) ? 4 : dynamic_cast<const ambient_light*>(m) ? 1 : 2;
    for (int id = 1; id <= count; ++id)
        points.push_back(m->element_position(id));
    return points;
}

class light_moving_test : public light_test, public ::testing::WithParamInterface<move_case> {};

TEST_P(light_moving_test, a_drag_moves_from_the_start_and_is_one_undo_step)
{
    matrix local;
    local.rotate(vector::z_dir(), 90.0f);
    local.translate(vector(5, 6, 7));
    model* light = new_light(GetParam().kind);
    document::instance().add_data(light);
    root()->add_child(light);
    light->set_transform_matrix(local);
    GetParam().select(light);
    auto* movable = dynamic_cast<element_movable*>(light);
    ASSERT_NE(movable, nullptr);
    const std::vector<vector> start = points_of(light);
    hist().clear();

    // As the move editors run a drag: a group, the history suspended while moving.
    hist().begin_grouping("move (elements)");
    movable->begin_move();
    hist().suspend();
    light_test_mover halfway(vector(5, 0, 0));
    light_test_mover whole_way(vector(10, 0, 0));
    movable->move_elements(halfway, GetParam().selected_only);
    movable->move_elements(whole_way, GetParam().selected_only);
    hist().resume();
    movable->end_move();
    hist().end_grouping();

    // The mover works in the light's local coordinates, which its matrix turns.
    const vector offset = local.linear_transform(vector(10, 0, 0));
    const std::vector<vector> moved = points_of(light);
    const std::vector<float>& moves = GetParam().moves;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const vector expected = start[i] + offset * moves[i];
        EXPECT_NEAR((moved[i] - expected).length(), 0.0f, 1e-3f) << "element " << i + 1;
    }
    EXPECT_EQ(hist().count(), 1);
    ASSERT_TRUE(hist().undo());
    const std::vector<vector> undone = points_of(light);
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR((undone[i] - start[i]).length(), 0.0f, 1e-3f) << "element " << i + 1;
    ASSERT_TRUE(hist().redo());
    const std::vector<vector> redone = points_of(light);
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR((redone[i] - moved[i]).length(), 0.0f, 1e-3f) << "element " << i + 1;
}

auto select_ids(std::vector<int> ids)
{
    return [ids](model* m) {
        for (int id : ids)
            m->select_element(id, true);
    };
}

INSTANTIATE_TEST_SUITE_P(
    kinds, light_moving_test,
    ::testing::Values(move_case{"directional_position", "directional_light", select_ids({1}), true, {1, 0}},
                      move_case{"point_everything", "point_light", select_ids({}), false, {1, 1}},
                      move_case{"plane_focus", "plane_light", select_ids({2}), true, {0, 1}},
                      move_case{"ambient_position", "ambient_light", select_ids({1}), true, {1}},
                      move_case{"ambient_unselected", "ambient_light", select_ids({}), true, {0}},
                      move_case{"line_segment", "line_light", select_ids({3}), true, {1, 1, 1, 0}},
                      move_case{"line_first_end", "line_light", select_ids({1}), true, {1, 0, 0.5f, 0}},
                      move_case{"line_focus", "line_light", select_ids({4}), true, {0, 0, 0, 1}},
                      move_case{"line_everything", "line_light", select_ids({}), false, {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<move_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelarn::test
