// The UV tools' point on the selection, worked out once after a step: 200 meshes with
// their uvs at distinct places selected one by one with the tool current. The panel
// hears of the point once, when it is read or when the program is idle, and it is
// then the mean a fresh computation gives; a point set by hand stays; a drawing pass
// draws the handle where the selection stands.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <wx/app.h>

#include "models/view/uv_view_drawing.h"
#include "support/selection_follower_checks.h"
#include "uv_editors/uv_editor_test_fixture.h"
#include "uv_editors/uv_magnet_editor.h"
#include "uv_editors/uv_operations.h"
#include "uv_editors/uv_rotation_editor.h"
#include "uv_editors/uv_scale_editor.h"

namespace pelarn::test {
namespace {

constexpr int mesh_count = 200;

struct uv_follow_case {
    const char* name;
    const char* property;
    std::function<uv_editor*()> make;
    std::function<uv(uv_editor*)> point;
    std::function<void(uv_editor*, const uv&)> set_point;
    std::function<uv_handle&(uv_editor*)> handle;
};

void PrintTo(const uv_follow_case& c, std::ostream* os)
{
    *os << c.name;
}

template <class Editor>
uv_follow_case centre_case(const char* name)
{
    return {name, "center", [] { return new Editor(); },
            [](uv_editor* e) { return static_cast<Editor*>(e)->center(); },
            [](uv_editor* e, const uv& p) { static_cast<Editor*>(e)->set_center(p); },
            [](uv_editor* e) -> uv_handle& { return static_cast<Editor*>(e)->handle(); }};
}

uv_follow_case magnet_case()
{
    return {"magnet", "pos", [] { return new uv_magnet_editor(); },
            [](uv_editor* e) { return static_cast<uv_magnet_editor*>(e)->pos(); },
            [](uv_editor* e, const uv& p) { static_cast<uv_magnet_editor*>(e)->set_pos(p); },
            [](uv_editor* e) -> uv_handle& { return static_cast<uv_magnet_editor*>(e)->handle(); }};
}

// A drawing pass that keeps nothing: the handle's place is read from the handle.
class null_uv_drawing : public uv_view_drawing {
public:
    explicit null_uv_drawing(uv_view* view) : uv_view_drawing(view) {}
    bool is_picking() const override { return false; }
    void set_layer(int) override {}
    int layer() const override { return default_layer; }
    void set_color(const color_t<float>&) override {}
    void set_point_size(float) override {}
    void set_line_width(float) override {}
    void set_drawn_object(object*, int) override {}
    void vertex(const uv&) override {}

protected:
    void begin_primitive(int) override {}
    void end_primitive() override {}
};

class uv_selection_follower_test : public uv_editor_test, public ::testing::WithParamInterface<uv_follow_case> {
protected:
    void SetUp() override
    {
        uv_editor_test::SetUp();
        // Idle calls left by earlier tests run now, not in the middle of this one.
        wxTheApp->ProcessPendingEvents();
        for (int i = 0; i < mesh_count; ++i) {
            const uv at(static_cast<float>(i) / mesh_count, static_cast<float>(i % 7) / 7.0f);
            polygon_mesh* mesh = add_stacked_mesh(at, 4);
            mesh->set_select(false);
            meshes_.push_back(mesh);
        }
        editor_ = GetParam().make();
        uv_editor_manager::instance().add_editor(editor_);
        uv_editor_manager::instance().set_current(editor_);
        connection_ = editor_->property_changed.connect([this](const property_event_args& e) {
            if (e.matches(GetParam().property)) heard_.push_back(boost::any_cast<uv>(e.new_value()));
        });
    }

    void select_meshes(int from, int to)
    {
        for (int i = from; i < to; ++i) meshes_[i]->set_select(true);
    }

    uv point() { return GetParam().point(editor_); }

    follower_subject<uv> subject()
    {
        follower_subject<uv> s;
        s.item_count = mesh_count;
        s.select = [this](int from, int to) { select_meshes(from, to); };
        s.point = [this] { return point(); };
        s.set_point = [this](const uv& p) { GetParam().set_point(editor_, p); };
        s.fresh = [] { return selected_uv_center(); };
        s.stop_following = [] { uv_editor_manager::instance().set_current(nullptr); };
        return s;
    }

    std::vector<polygon_mesh*> meshes_;
    uv_editor* editor_ = nullptr;
    std::vector<uv> heard_;
    boost::signals2::scoped_connection connection_;
};

TEST_P(uv_selection_follower_test, a_step_on_many_items_is_worked_out_once_when_read_or_when_idle)
{
    expect_worked_out_once_when_read_or_idle(subject(), heard_);
}

TEST_P(uv_selection_follower_test, a_point_set_by_hand_or_left_by_the_tool_stays)
{
    expect_set_by_hand_or_left_stays(subject(), uv(5.0f, 6.0f));
}

TEST_P(uv_selection_follower_test, a_drawing_pass_draws_the_point_of_the_selection_as_it_stands)
{
    select_meshes(0, mesh_count / 2);
    auto view = make_view();
    null_uv_drawing d(view.get());
    editor_->draw(d);
    EXPECT_TRUE(near_uv(GetParam().handle(editor_).position, selected_uv_center(), 0.0f));
    EXPECT_EQ(heard_.size(), 1u);
}

// The view maps uv (u, v) to window (256 u, 256 (1 - v)). The selection's new mean
// lies far from the point before the step: only a handle at the new mean is hit
// there in its centre.
TEST_P(uv_selection_follower_test, a_hit_test_right_after_a_step_finds_the_handle_at_the_new_point)
{
    const uv before = point();
    select_meshes(mesh_count / 2, mesh_count);
    const uv mean = selected_uv_center();
    ASSERT_GT(std::hypot(mean.u - before.u, mean.v - before.v), 0.5f);
    auto view = make_view();
    uv_view_click_info entry;
    ASSERT_TRUE(editor_->hit_test_handle(uv_test_pixel(mean.u, mean.v), 1, *view, entry));
    EXPECT_EQ(entry.clicked(), &GetParam().handle(editor_));
    EXPECT_EQ(entry.ids(), std::vector<int>{uv_handle::center_part});
}

INSTANTIATE_TEST_SUITE_P(tools, uv_selection_follower_test,
                         ::testing::Values(centre_case<uv_rotation_editor>("rotation"),
                                           centre_case<uv_scale_editor>("scale"), magnet_case()),
                         [](const ::testing::TestParamInfo<uv_follow_case>& info) { return info.param.name; });

} // namespace
} // namespace pelarn::test
