/*
 * Gives each editor test the same starting state and plays mouse drags into an editor without a
 * window. SetUp and TearDown both run reset_editor_state, because the manager, the document, the
 * history and the static view settings are shared by the whole process and would carry over into
 * the next test. The drag driver writes the view's tracker, held keys and pick before it calls the
 * editor, and tests compare position snapshots taken before and after.
 */
#include "model_editors/editor_test_fixture.h"

#include <cstring>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "models/model_view_camera_impl.h"
#include "support/test_views.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "rendering/renderer_image_size.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

namespace {

void reset_editor_state()
{
    model_editor_manager& m = model_editor_manager::instance();
    m.set_current(nullptr);
    // The current editor is unset first and each editor leaves the manager before its delete, so
    // the manager keeps no pointer to a freed one. This is where editors made by install are
    // deleted.
    while (!m.editors().empty()) {
        model_editor* e = m.editors().back();
        m.remove_editor(e);
        delete e;
    }
    m.set_edit_mode(edit_mode::models);
    m.set_selectable_element(all_elements);
    m.set_snapping(false);
    m.set_snap_interval(10.0f);
    m.set_shared_handle_matrix(matrix());
    model_view::set_center(vector());
    model_view::set_mm_per_pixel(1.0f);
    model_view::set_camera_view_camera(nullptr);
    model_view::set_handle_shown(true);
    model_view::set_hide_back(false);
    model_view::set_current_pos(vector());
    model_view::set_cursor_pos(vector());
}

} // namespace

void editor_test::SetUp()
{
    fail_on_wx_asserts();
    static_object_registry& registry = static_object_registry::instance();
    // SetUp runs once per test but the registry outlives them, so the root is added only when it
    // is not there yet.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    document::instance().init();
    history::instance().clear();
    reset_editor_state();
    renderer_image_size::set_source([](int& w, int& h) {
        w = 400;
        h = 300;
    });
}

void editor_test::TearDown()
{
    reset_editor_state();
    renderer_image_size::set_source({});
    document::instance().init();
    history::instance().clear();
}

std::unique_ptr<model_view> editor_test::axis_view()
{
    auto view = std::make_unique<model_view>();
    view->set_type(model_view_type::front);
    // The scale of one unit per pixel and the centre at the origin come from reset_editor_state,
    // so SetUp must have run.
    view->set_client_size(200, 100);
    return view;
}

std::unique_ptr<model_view> editor_test::perspective_view()
{
    return test::make_perspective_test_view();
}

polygon_mesh* editor_test::add_grid_mesh()
{
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                e.vertices().emplace_back(vector(-10.0f + 10.0f * column, -10.0f + 10.0f * row, 0.0f));
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                const int v = 3 * row + column;
                e.faces().emplace_back(v, v + 1, v + 4, v + 3, nullptr, false);
            }
        mesh->build_edges({});
        for (int i : {0, 1, 3, 4}) e.vertices()[i].select = true;
        e.vertices()[4].fix = true;
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    history::instance().clear();
    return mesh;
}

void editor_test::drag(model_editor& editor, model_view& view, screen_point from, screen_point to, int code,
                       object* pressed, int part, int steps, int held)
{
    mouse_drag_tracker& t = view.tracker();
    t.start = t.current = t.previous = from;
    t.modifiers = code;
    t.buttons = mouse_drag_tracker::left_dragging;
    view.set_held_modifiers(held < 0 ? code : held);
    view.set_pressed(pressed, part);
    for (int i = 1; i <= steps; ++i) {
        t.previous = t.current;
        t.current = screen_point(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        // The first move, not the press, begins the drag: from x = 90 to 110 in 4 steps,
        // on_drag_begin sees start 90 and current 95, then on_drag sees 100, 105 and 110. `steps`
        // must be at least 1, or on_drag_end comes without a begin.
        if (i == 1)
            editor.on_drag_begin(view);
        else
            editor.on_drag(view);
    }
    // The buttons are already up at the release, while the modifiers, last position and pick stay
    // until on_drag_end has returned.
    t.buttons = 0;
    editor.on_drag_end(view);
    t.modifiers = 0;
    view.set_pressed(nullptr, 0);
}

std::vector<vector> editor_test::positions(const polygon_mesh& mesh)
{
    std::vector<vector> list;
    for (const vertex& v : mesh.vertices()) list.push_back(v.pos);
    return list;
}

bool editor_test::same_bits(const std::vector<vector>& a, const std::vector<vector>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(vector)) == 0;
}

::testing::AssertionResult near_vector(const vector& a, const vector& b, float tolerance)
{
    // A NaN in either vector makes this comparison false, so it is reported as a failure.
    if ((a - b).length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

} // namespace pelarn::test
