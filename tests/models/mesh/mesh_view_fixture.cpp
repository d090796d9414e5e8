/*
 * Gives the mesh tests views with known settings. Those settings are static, so a value set in one
 * test would carry into the next; SetUp and TearDown therefore both run reset_views. A test then
 * makes its view, and axis_view changes the shared scale as it does so.
 */
#include "models/mesh/mesh_view_fixture.h"

#include "models/model_edit_mode.h"
#include "models/model_view_camera_impl.h"
#include "support/test_views.h"
#include "rendering/renderer_image_size.h"

namespace pelarn::test {

void mesh_view_test::SetUp()
{
    mesh_test::SetUp();
    reset_views();
}

void mesh_view_test::TearDown()
{
    reset_views();
    // This has to follow reset_views, which has just installed the 400 x 300 source again.
    renderer_image_size::set_source({});
    mesh_test::TearDown();
}

void mesh_view_test::reset_views()
{
    model_view::set_center(vector());
    model_view::set_mm_per_pixel(10.0f);
    model_view::set_camera_view_camera(nullptr);
    model_view::set_smooth_mode(true);
    model_view::set_hide_back(true);
    model_view::set_texture_shown(false);
    model_view::set_turn_camera_scale(1.0f);
    model_view::set_turn_focus_scale(1.0f);
    model_view::set_turn_camera_dir(model_view_turn_dir::move_scene);
    model_view::set_turn_focus_dir(model_view_turn_dir::move_scene);
    model_view::set_grid_interval_pixels(20.0f);
    model_view::set_current_pos(vector());
    model_view::set_cursor_pos(vector());
    renderer_image_size::set_source([](int& w, int& h) {
        w = 400;
        h = 300;
    });
}

std::unique_ptr<model_view> mesh_view_test::axis_view()
{
    auto view = std::make_unique<model_view>();
    view->set_type(model_view_type::front);
    view->set_client_size(200, 100);
    // Replaces the shared 10 units per pixel from reset_views, also for views made earlier.
    model_view::set_mm_per_pixel(1.0f);
    return view;
}

std::unique_ptr<model_view> mesh_view_test::perspective_view()
{
    return test::make_perspective_test_view();
}

void mesh_view_test::use_element_mode()
{
    model_edit_mode::set_source([] { return model_edit_mode::elements; });
}

std::vector<vector> centred_box_positions()
{
    std::vector<vector> positions = cube_positions();
    // Takes 0 to -10 and 1 to 1 * 20 - 10 = 10.
    for (vector& p : positions) p = p * 20.0f - vector(10, 10, 10);
    return positions;
}

void add_quad(std::vector<vector>& positions, std::vector<face>& faces, float x0, float y0, float x1, float y1,
              float z)
{
    // Indices start after the vertices already present, so repeated calls share no vertex: with 4
    // positions there, the new face is (4, 5, 6, 7).
    const int v = static_cast<int>(positions.size());
    positions.insert(positions.end(), {vector(x0, y0, z), vector(x1, y0, z), vector(x1, y1, z), vector(x0, y1, z)});
    faces.emplace_back(v, v + 1, v + 2, v + 3, nullptr, false);
}

} // namespace pelarn::test
