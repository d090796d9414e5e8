// The point a tool keeps on the selection, worked out once after a step: 200 meshes
// at distinct places selected one by one (models in model mode, one vertex of each in
// element mode) with the tool current. The panel hears of the point once, when it is
// read or when the program is idle, and it is then what a fresh computation gives; a
// point set by hand, or left when the tool stopped being current, stays as it was; a
// drawing pass draws the handle where the selection stands. A translation drag of
// many models moves the handle once a step, not once a model.
#include <cmath>
#include <functional>
#include <vector>

#include <boost/any.hpp>
#include <wx/app.h>

#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/magnet_editor.h"
#include "model_editors/rotation_editor.h"
#include "model_editors/scale_editor.h"
#include "model_editors/translation_editor.h"
#include "models/model_selection_operations.h"
#include "support/selection_follower_checks.h"

namespace pelarn::test {
namespace {

constexpr int mesh_count = 200;

struct follow_case {
    const char* name;
    bool elements;
    // The point's property name and its getter.
    const char* property;
    std::function<model_editor*()> make;
    std::function<vector(model_editor*)> point;
    std::function<void(model_editor*, const vector&)> set_point;
    // The handle stands on the point (the translation tool draws it at the selection
    // centre itself).
    bool handle_on_point = true;
};

void PrintTo(const follow_case& c, std::ostream* os)
{
    *os << c.name;
}

template <class Editor>
follow_case centre_case(const char* name, bool elements)
{
    return {name, elements, "center", [] { return new Editor(); },
            [](model_editor* e) { return static_cast<Editor*>(e)->center(); },
            [](model_editor* e, const vector& p) { static_cast<Editor*>(e)->set_center(p); }};
}

template <class Editor>
follow_case pos_case(const char* name, bool elements)
{
    return {name, elements, "pos", [] { return new Editor(); },
            [](model_editor* e) { return static_cast<Editor*>(e)->pos(); },
            [](model_editor* e, const vector& p) { static_cast<Editor*>(e)->set_pos(p); }};
}

follow_case translation_case()
{
    follow_case c = pos_case<translation_editor>("translation_elements", true);
    c.handle_on_point = false;
    return c;
}

class selection_follower_test : public editor_test, public ::testing::WithParamInterface<follow_case> {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        // Idle calls left by earlier tests run now, not in the middle of this one.
        wxTheApp->ProcessPendingEvents();
        model_editor_manager::instance().set_edit_mode(GetParam().elements ? edit_mode::elements
                                                                           : edit_mode::models);
        for (int i = 0; i < mesh_count; ++i) {
            polygon_mesh* mesh = add_grid_mesh();
            matrix m;
            m.translate(vector(static_cast<float>(i), static_cast<float>(i % 7), 0.0f));
            mesh->set_globalization_matrix(m);
            // Element mode: every mesh is selected and the step selects its vertices.
            mesh->select_all_elements(false, all_elements);
            mesh->set_select(GetParam().elements);
            meshes_.push_back(mesh);
        }
        editor_ = GetParam().make();
        model_editor_manager::instance().add_editor(editor_);
        model_editor_manager::instance().set_current(editor_);
        connection_ = editor_->property_changed.connect([this](const property_event_args& e) {
            if (e.matches(GetParam().property)) heard_.push_back(boost::any_cast<vector>(e.new_value()));
        });
    }

    // Selects the meshes [from, to) one by one, as a Shift+click range or a script.
    void select_meshes(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            if (GetParam().elements)
                meshes_[i]->select_element(0, true);
            else
                meshes_[i]->set_select(true);
        }
    }

    vector point() { return GetParam().point(editor_); }

    follower_subject<vector> subject()
    {
        follower_subject<vector> s;
        s.item_count = mesh_count;
        s.select = [this](int from, int to) { select_meshes(from, to); };
        s.point = [this] { return point(); };
        s.set_point = [this](const vector& p) { GetParam().set_point(editor_, p); };
        s.fresh = [] { return selection_center(); };
        s.stop_following = [] { model_editor_manager::instance().set_current(nullptr); };
        return s;
    }

    std::vector<polygon_mesh*> meshes_;
    model_editor* editor_ = nullptr;
    std::vector<vector> heard_;
    boost::signals2::scoped_connection connection_;
};

TEST_P(selection_follower_test, a_step_on_many_items_is_worked_out_once_when_read_or_when_idle)
{
    expect_worked_out_once_when_read_or_idle(subject(), heard_);
}

TEST_P(selection_follower_test, a_point_set_by_hand_or_left_by_the_tool_stays)
{
    expect_set_by_hand_or_left_stays(subject(), vector(1000.0f, 2000.0f, 3000.0f));
}

TEST_P(selection_follower_test, a_drawing_pass_draws_the_point_of_the_selection_as_it_stands)
{
    if (!GetParam().handle_on_point) GTEST_SKIP() << "the handle does not stand on the point";
    select_meshes(0, mesh_count / 2);
    auto view = axis_view();
    recording_model_view_drawing d(false, view.get());
    editor_->draw(d);
    auto* tool = dynamic_cast<handle_move_editor*>(editor_);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->handle().position(), selection_center());
}

// The axis view maps world (x, y) to window (100 + x, 50 - y). The selection's new
// centre lies some 60 pixels right of the point before the step, where the old
// handle's x arm would be hit: only a handle at the new centre is hit there in its box.
TEST_P(selection_follower_test, a_hit_test_right_after_a_step_finds_the_handle_at_the_new_point)
{
    const vector before = point();
    select_meshes(60, 100);
    const vector centre = selection_center();
    ASSERT_GT((centre - before).length(), 40.0f);
    auto view = axis_view();
    object* hit = nullptr;
    int part = -1;
    int layer = 0;
    float depth = 0.0f;
    ASSERT_TRUE(editor_->hit_test_handle(static_cast<int>(std::lround(100.0f + centre.x)),
                                         static_cast<int>(std::lround(50.0f - centre.y)), 1, *view, hit, part,
                                         layer, depth));
    EXPECT_EQ(hit, &dynamic_cast<handle_move_editor*>(editor_)->handle());
    EXPECT_EQ(part, xyz_handle::center_part);
}

INSTANTIATE_TEST_SUITE_P(tools, selection_follower_test,
                         ::testing::Values(centre_case<rotation_editor>("rotation_models", false),
                                           centre_case<scale_editor>("scale_elements", true),
                                           pos_case<magnet_editor>("magnet_models", false),
                                           translation_case()),
                         [](const ::testing::TestParamInfo<follow_case>& info) { return info.param.name; });

class translation_follow_test : public editor_test {};

TEST_F(translation_follow_test, a_drag_of_many_models_moves_the_handle_once_a_step)
{
    for (int i = 0; i < mesh_count; ++i) {
        polygon_mesh* mesh = add_grid_mesh();
        matrix m;
        m.translate(vector(static_cast<float>(i), 0.0f, 0.0f));
        mesh->set_globalization_matrix(m);
        mesh->set_select(true);
    }
    auto* editor = install<translation_editor>();
    int heard = 0;
    boost::signals2::scoped_connection counting =
        editor->property_changed.connect([&heard](const property_event_args& e) {
            if (e.matches("pos")) ++heard;
        });
    const vector before = selection_center();
    auto view = axis_view();
    constexpr int steps = 4;
    drag(*editor, *view, screen_point(100, 50), screen_point(120, 50), 0, model::root()->first_child(), 0, steps);
    EXPECT_LE(heard, steps);
    EXPECT_TRUE(near_vector(editor->pos(), before + vector(20.0f, 0.0f, 0.0f), 1e-3f));
    EXPECT_EQ(editor->pos(), selection_center());
}

} // namespace
} // namespace pelarn::test
