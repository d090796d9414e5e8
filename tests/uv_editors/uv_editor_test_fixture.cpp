/*
 * Keeps the UV tool tests independent of each other and drives tools without a window. SetUp and
 * TearDown both return the shared singletons (tool manager, document, history) to an empty state.
 * In between, a test adds a mesh, makes a view and installs a tool, then passes a click entry to
 * drag, which writes the mouse state into the view's tracker before each call to the tool. The
 * remaining helpers read uvs and selection back as flat lists for comparison.
 */
#include "uv_editors/uv_editor_test_fixture.h"

#include <cmath>
#include <cstring>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "support/gui_test_helpers.h"
#include "uv_editors/uv_test_mesh.h"

namespace pelarn::test {

void uv_editor_test::reset_uv_editors()
{
    uv_editor_manager& m = uv_editor_manager::instance();
    m.set_current(nullptr);
    // Deletes every tool still registered, so a test hands over ownership by adding its tool. The
    // loop relies on remove_editor shrinking the list, and the removal comes before the delete so
    // the manager never lists a dead pointer.
    while (!m.editors().empty()) {
        uv_editor* e = m.editors().back();
        m.remove_editor(e);
        delete e;
    }
    m.set_snapping(false);
    m.set_snap_interval(uv_editor_manager::default_snap_interval);
}

void uv_editor_test::SetUp()
{
    fail_on_wx_asserts();
    static_object_registry& registry = static_object_registry::instance();
    // The registry outlives a single test, so the root is added only the first time.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    document::instance().init();
    history::instance().clear();
    reset_uv_editors();
}

void uv_editor_test::TearDown()
{
    reset_uv_editors();
    document::instance().init();
    history::instance().clear();
}

polygon_mesh* uv_editor_test::add_uv_mesh()
{
    polygon_mesh* mesh = add_uv_test_mesh();
    // Building the mesh must not count as a step: tests compare history's count with exact
    // numbers.
    history::instance().clear();
    return mesh;
}

polygon_mesh* uv_editor_test::add_stacked_mesh(const uv& at, int corners_selected)
{
    polygon_mesh* mesh = add_stacked_uv_mesh(at, 1, corners_selected);
    history::instance().clear();
    return mesh;
}

std::unique_ptr<uv_view> uv_editor_test::make_view()
{
    auto view = std::make_unique<uv_view>();
    view->set_client_size(256, 256);
    // 256 pixels of 1/256 uv span exactly 1 uv, and the centre at 0.5 makes that 0 to 1.
    view->set_uv_per_pixel(1.0f / 256.0f);
    view->set_center(uv(0.5f, 0.5f));
    return view;
}

void uv_editor_test::drag(uv_editor& editor, uv_view& view, screen_point from, screen_point to, int code,
                          const uv_view_click_info& pressed, int steps, int held)
{
    mouse_drag_tracker& t = view.tracker();
    t.start = t.current = t.previous = from;
    t.modifiers = code;
    t.buttons = mouse_drag_tracker::left_dragging;
    view.set_held_modifiers(held < 0 ? code : held);
    view.click_entries().assign(1, pressed);
    for (int i = 1; i <= steps; ++i) {
        t.previous = t.current;
        // Multiplying before dividing keeps the integer steps spread out and makes the last one
        // land exactly on the target: 0 to 10 in 4 steps gives 2, 5, 7, 10.
        t.current = screen_point(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        // The first move only begins the drag, so 4 steps make one on_drag_begin and three on_drag
        // calls.
        if (i == 1)
            editor.on_drag_begin(view);
        else
            editor.on_drag(view);
    }
    // The button is already up when the tool hears of the release, but the modifiers and click
    // entries stay until it has returned.
    t.buttons = 0;
    editor.on_drag_end(view);
    t.modifiers = 0;
    view.click_entries().clear();
}

uv_view_click_info uv_editor_test::mesh_entry(polygon_mesh* mesh)
{
    uv_view_click_info entry(mesh, 2);
    entry.add_id(mesh->uv_id(0, 0));
    return entry;
}

uv_view_click_info uv_editor_test::handle_entry(object* handle, int part)
{
    uv_view_click_info entry(handle, 0);
    entry.add_id(part);
    // Layer 0, one id and frozen: the same entry that uv_handle's hit test is expected to fill in.
    entry.freeze();
    return entry;
}

std::vector<uv> uv_editor_test::uvs(const polygon_mesh& mesh)
{
    std::vector<uv> list;
    for (const face& f : mesh.faces())
        for (int k = 0; k < f.angle_count; ++k) list.push_back(f.uv_list[k]);
    return list;
}

std::vector<bool> uv_editor_test::uv_selection(const polygon_mesh& mesh)
{
    std::vector<bool> list;
    for (const face& f : mesh.faces())
        for (int k = 0; k < f.angle_count; ++k) list.push_back(f.uv_selected(k));
    return list;
}

bool uv_editor_test::same_bits(const std::vector<uv>& a, const std::vector<uv>& b)
{
    // Stricter than near_uv: 0.0 and -0.0 differ here, which suits checks that undo restores the
    // exact values.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(uv)) == 0;
}

screen_point uv_test_pixel(float u, float v)
{
    // Window y grows downwards, so v is flipped: uv (0.25, 0.25) gives pixel (64, 192).
    return screen_point(static_cast<int>(std::lround(256.0f * u)), static_cast<int>(std::lround(256.0f * (1.0f - v))));
}

::testing::AssertionResult near_uv(const uv& actual, const uv& expected, float tolerance)
{
    // The bound is inclusive, so a tolerance of 0 asks for equal components.
    if (std::fabs(actual.u - expected.u) <= tolerance && std::fabs(actual.v - expected.v) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.u << ", " << actual.v << ") is not (" << expected.u << ", "
                                         << expected.v << ")";
}

} // namespace pelarn::test
