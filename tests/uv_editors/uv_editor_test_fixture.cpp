#include "uv_editors/uv_editor_test_fixture.h"

#include <cmath>
#include <cstring>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

void uv_editor_test::reset_uv_editors()
{
    uv_editor_manager& m = uv_editor_manager::instance();
    m.set_current(nullptr);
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
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (int y = 0; y <= 1; ++y)
            for (int x = 0; x <= 2; ++x) e.vertices().emplace_back(vector(static_cast<float>(x), static_cast<float>(y), 0));
        e.faces().emplace_back(0, 1, 4, 3, nullptr, false);
        e.faces().emplace_back(1, 2, 5, 4, nullptr, false);
        const uv face_uvs[2][4] = {{uv(0, 0), uv(0.5f, 0), uv(0.5f, 0.5f), uv(0, 0.5f)},
                                   {uv(0.5f, 0.5f), uv(1, 0.5f), uv(1, 1), uv(0.5f, 1)}};
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 4; ++k) {
                e.faces()[f].uv_list[k].uv = face_uvs[f][k];
                e.faces()[f].uv_list[k].select = f == 0;
            }
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    history::instance().clear();
    return mesh;
}

polygon_mesh* uv_editor_test::add_stacked_mesh(const uv& at, int corners_selected)
{
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (int i = 0; i < 4; ++i) e.vertices().emplace_back(vector(static_cast<float>(i % 2), static_cast<float>(i / 2), 0));
        e.faces().emplace_back(0, 1, 3, 2, nullptr, false);
        for (int k = 0; k < 4; ++k) {
            e.faces()[0].uv_list[k].uv = at;
            e.faces()[0].uv_list[k].select = k < corners_selected;
        }
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    history::instance().clear();
    return mesh;
}

std::unique_ptr<uv_view> uv_editor_test::make_view()
{
    auto view = std::make_unique<uv_view>();
    view->set_client_size(256, 256);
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
        t.current = screen_point(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        if (i == 1)
            editor.on_drag_begin(view);
        else
            editor.on_drag(view);
    }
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
    entry.freeze();
    return entry;
}

std::vector<uv> uv_editor_test::uvs(const polygon_mesh& mesh)
{
    std::vector<uv> list;
    for (const face& f : mesh.faces())
        for (int k = 0; k < f.angle_count; ++k) list.push_back(f.uv_list[k].uv);
    return list;
}

std::vector<bool> uv_editor_test::uv_selection(const polygon_mesh& mesh)
{
    std::vector<bool> list;
    for (const face& f : mesh.faces())
        for (int k = 0; k < f.angle_count; ++k) list.push_back(f.uv_list[k].select);
    return list;
}

bool uv_editor_test::same_bits(const std::vector<uv>& a, const std::vector<uv>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(uv)) == 0;
}

screen_point uv_test_pixel(float u, float v)
{
    return screen_point(static_cast<int>(std::lround(256.0f * u)), static_cast<int>(std::lround(256.0f * (1.0f - v))));
}

::testing::AssertionResult near_uv(const uv& actual, const uv& expected, float tolerance)
{
    if (std::fabs(actual.u - expected.u) <= tolerance && std::fabs(actual.v - expected.v) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.u << ", " << actual.v << ") is not (" << expected.u << ", "
                                         << expected.v << ")";
}

} // namespace pelarn::test
