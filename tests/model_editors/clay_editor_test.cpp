// The clay brush driven headless through the front view (window x = 100 + x,
// y = 50 - y): a stroke of each kind moves exactly the vertices under the brush by
// the hand-computed amounts, is one undo step that restores the mesh bit for bit,
// and always closes its group; the brush resize, the mode cycle and the setter's
// refusal of unknown kinds.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/document.h"
#include "core/history.h"
#include "core/mouse_drag_tracker.h"
#include "core/recording_model_view_drawing.h"
#include "model_editors/clay_editor.h"
#include "model_editors/editor_scene_fixture.h"
#include "model_editors/editor_test_fixture.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/polygon_mesh.h"

namespace pelarn::test {
namespace {

class clay_editor_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        view = axis_view();
        mesh = add_square_grid(4, 10.0f);
        mesh->set_select(true);
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        clay = install<clay_editor>();
        history::instance().clear();
    }

    // Left to right through the centre row: window (90, 50) to (110, 50) in steps
    // that end at (100, 50), (105, 50) and (110, 50).
    void stroke(int code = 0) { drag(*clay, *view, screen_point(90, 50), screen_point(110, 50), code, mesh, -1); }

    vector start_of(float x, float y) const { return vector(x, y, 0.0f); }
    vector now_at(float x, float y) const { return mesh->vertices()[grid_index(4, 10.0f, x, y)].pos; }

    std::unique_ptr<model_view> view;
    polygon_mesh* mesh = nullptr;
    clay_editor* clay = nullptr;
};

// The move of each vertex for a brush of 20 pixels: 10 on the stroke, 5 at 10 pixels
// from it (2t^3 - 3t^2 + 1 at t = 1/2), 10 (sqrt 2 - 1/2) - a fifth of that is
// 2.0710678 - at 10 sqrt 2 pixels, nothing at 20 pixels or more.
struct clay_case {
    clay_type type;
    vector dir;  // unit direction of the move for the moving kinds
};

TEST_F(clay_editor_test, a_stroke_of_each_moving_kind_moves_only_the_vertices_under_the_brush)
{
    clay->set_dir(vector(0.0f, 3.0f, 0.0f));  // normalised by the mesh
    const clay_case cases[] = {
        {clay_type::along_normal, vector(0, 0, 1)},
        {clay_type::along_eye, vector(0, 0, 1)},
        {clay_type::along_dir, vector(0, 1, 0)},
    };
    const std::vector<vector> before = positions(*mesh);
    for (const clay_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        clay->set_clay_type(c.type);
        stroke();
        EXPECT_FALSE(history::instance().is_grouping());
        ASSERT_EQ(history::instance().count(), 1);
        EXPECT_EQ(history::instance().memento_at(0)->description(), "clay");
        const struct {
            float x, y, amount;
        } expected[] = {
            {-10, 0, 10}, {0, 0, 10},  {10, 0, 10},  {-20, 0, 5},         {20, 0, 5},          {-10, 10, 5},
            {0, 10, 5},   {10, 10, 5}, {-10, -10, 5}, {0, -10, 5},        {10, -10, 5},        {-20, 10, 2.0710678f},
            {20, 10, 2.0710678f},     {-20, -10, 2.0710678f},             {20, -10, 2.0710678f},
        };
        for (const auto& e : expected)
            EXPECT_TRUE(near_vector(now_at(e.x, e.y), start_of(e.x, e.y) + e.amount * c.dir, 1e-4f))
                << e.x << ", " << e.y;
        int moved = 0;
        const std::vector<vector> after = positions(*mesh);
        for (std::size_t i = 0; i < after.size(); ++i) moved += same_bits({after[i]}, {before[i]}) ? 0 : 1;
        EXPECT_EQ(moved, 15);
        ASSERT_TRUE(history::instance().undo());
        EXPECT_TRUE(same_bits(positions(*mesh), before));
        history::instance().clear();
    }
}

TEST_F(clay_editor_test, a_smoothing_stroke_pulls_the_rim_vertices_under_the_brush_inwards)
{
    clay->set_clay_type(clay_type::smoothing);
    const std::vector<vector> before = positions(*mesh);
    stroke();
    // Flat inner vertices have their neighbours' mean already; a rim vertex moves a
    // quarter (smooth 0.5, halved) of the brush weight towards its three neighbours'
    // mean, a third of the spacing inwards.
    EXPECT_TRUE(near_vector(now_at(-20, 0), vector(-20.0f + 0.125f * 10.0f / 3.0f, 0, 0)));
    EXPECT_TRUE(near_vector(now_at(20, 0), vector(20.0f - 0.125f * 10.0f / 3.0f, 0, 0)));
    EXPECT_TRUE(near_vector(now_at(-20, 10), vector(-20.0f + 0.25f * 0.20710678f * 10.0f / 3.0f, 10, 0)));
    int moved = 0;
    const std::vector<vector> after = positions(*mesh);
    for (std::size_t i = 0; i < after.size(); ++i) moved += same_bits({after[i]}, {before[i]}) ? 0 : 1;
    EXPECT_EQ(moved, 6);
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(same_bits(positions(*mesh), before));
}

TEST_F(clay_editor_test, nothing_happens_in_model_mode_and_a_zero_brush_moves_nothing)
{
    const std::vector<vector> before = positions(*mesh);
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    recording_model_view_drawing d(false, view.get());
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = screen_point(90, 50);
    clay->on_drag_begin(*view);
    clay->draw(d);
    EXPECT_TRUE(d.calls.empty());
    clay->on_drag_end(*view);
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_TRUE(same_bits(positions(*mesh), before));

    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    clay->set_brush_size(0);
    stroke();
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_TRUE(same_bits(positions(*mesh), before));
}

TEST_F(clay_editor_test, a_change_to_model_mode_during_a_stroke_still_closes_it)
{
    const std::vector<vector> before = positions(*mesh);
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(90, 50);
    t.modifiers = 0;
    clay->on_drag_begin(*view);
    t.current = screen_point(110, 50);
    clay->on_drag(*view);
    EXPECT_TRUE(history::instance().is_grouping());
    EXPECT_TRUE(mesh->is_being_edited());
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    clay->on_drag_end(*view);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_FALSE(mesh->is_being_edited());
    EXPECT_FALSE(clay->stroking());
    // The stroke is one step that undoes completely.
    ASSERT_EQ(history::instance().count(), 1);
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(same_bits(positions(*mesh), before));
}

TEST_F(clay_editor_test, ctrl_shift_resizes_the_brush_and_touches_nothing_else)
{
    const std::vector<vector> before = positions(*mesh);
    std::vector<int> sizes;
    auto c = clay->property_changed.connect([&](const property_event_args& e) {
        if (e.name() == "brush_size") sizes.push_back(clay->brush_size());
    });
    drag(*clay, *view, screen_point(90, 50), screen_point(120, 90), mouse_drag_tracker::ctrl_key | mouse_drag_tracker::shift_key,
         nullptr, -1);
    c.disconnect();
    // 0 at the press, then the truncated distance from it: 25 (7.5, 10), 37 (15, 20),
    // 50 (30, 40) pixels.
    EXPECT_EQ(sizes, (std::vector<int>{0, 25, 37, 50}));
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_TRUE(same_bits(positions(*mesh), before));

    // With Alt as well the drag sculpts.
    clay->set_brush_size(20);
    stroke(mouse_drag_tracker::ctrl_key | mouse_drag_tracker::shift_key | mouse_drag_tracker::alt_key);
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_TRUE(near_vector(now_at(0, 0), vector(0, 0, 10)));
}

TEST_F(clay_editor_test, the_brush_circle_is_drawn_only_during_a_drag_in_its_view)
{
    recording_model_view_drawing idle(false, view.get());
    clay->draw(idle);
    EXPECT_TRUE(idle.calls.empty());
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(100, 50);
    clay->on_drag_begin(*view);
    recording_model_view_drawing here(false, view.get());
    clay->draw(here);
    int vertices = 0;
    for (const std::string& call : here.calls) vertices += call.rfind("vertex", 0) == 0 ? 1 : 0;
    EXPECT_EQ(vertices, paint_editor_base::circle_points);
    // The first point lies brush_size pixels right of the pointer: world (20, 0).
    const auto first = std::find_if(here.calls.begin(), here.calls.end(),
                                    [](const std::string& s) { return s.rfind("vertex", 0) == 0; });
    ASSERT_NE(first, here.calls.end());
    EXPECT_EQ(first->substr(0, 11), "vertex 20 0");
    auto other = axis_view();
    recording_model_view_drawing elsewhere(false, other.get());
    clay->draw(elsewhere);
    EXPECT_TRUE(elsewhere.calls.empty());
    clay->on_drag_end(*view);
}

TEST_F(clay_editor_test, the_kind_cycles_with_its_help_text_and_unknown_kinds_are_refused)
{
    int modes = 0;
    auto c = clay->property_changed.connect([&](const property_event_args& e) { modes += e.name() == "mode"; });
    const wxString tail = "  Ctrl+Shift+LeftDrag: Resize range";
    const char* lines[] = {"LeftDrag: Move traced vertices along eye direction.",
                           "LeftDrag: Move traced vertices along assigned direction.", "LeftDrag: Smoothing.",
                           "LeftDrag: Move traced vertices along their normals."};
    for (int i = 0; i < 4; ++i) {
        clay->next_mode();
        EXPECT_EQ(static_cast<int>(clay->clay_type()), (i + 1) % 4);
        EXPECT_EQ(clay->help_text(), wxString(lines[i]) + tail);
    }
    EXPECT_EQ(modes, 4);
    try {
        clay->set_clay_type(static_cast<clay_type>(4));
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find(": invalid clay type"), std::string::npos);
    }
    EXPECT_THROW(clay->set_clay_type(static_cast<clay_type>(-1)), std::logic_error);
    EXPECT_EQ(clay->clay_type(), clay_type::along_normal);
    EXPECT_EQ(modes, 4);
    c.disconnect();
}

TEST_F(clay_editor_test, a_stroke_sculpts_every_selected_mesh_and_the_descendants_of_a_selected_model)
{
    polygon_mesh* second = add_square_grid(4, 10.0f, mesh);
    polygon_mesh* unselected = add_square_grid(4, 10.0f);
    mesh->set_select(true);
    const std::vector<vector> untouched = positions(*unselected);
    clay->set_clay_type(clay_type::along_eye);
    stroke();
    EXPECT_TRUE(near_vector(now_at(0, 0), vector(0, 0, 10)));
    EXPECT_TRUE(near_vector(second->vertices()[12].pos, vector(0, 0, 10)));
    EXPECT_TRUE(same_bits(positions(*unselected), untouched));
    EXPECT_EQ(history::instance().count(), 1);
}

} // namespace
} // namespace pelarn::test
