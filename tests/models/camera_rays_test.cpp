// Eye rays and view matrices of the cameras that a render or a view looks through:
// the camera model and the view camera, perspective and orthogonal, through the film
// corners and centre of images of even and odd size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "core/value_test_helpers.h"
#include "models/camera.h"
#include "models/default_model_view_camera.h"
#include "models/model_test_fixture.h"
#include "models/model_view_camera_impl.h"

namespace pelarn::test {
namespace {

// The film point at a corner (sx, sy each -1 or 1) or the centre (0, 0) of a
// width x height image: the film is 24 high and 24 x width / height wide.
struct film_point {
    float x;
    float y;
};

film_point film_at(int width, int height, int sx, int sy)
{
    const float half_width = 12.0f * static_cast<float>(width) / static_cast<float>(height);
    return film_point{half_width * static_cast<float>(sx), 12.0f * static_cast<float>(sy)};
}

// A camera at (10, 0, 0) looking at the origin with zoom 35 and no roll: it looks
// along -x, up is +y and right is -z. A film point (x, y) thus goes, in perspective,
// along (-35, y, -x), and an orthogonal ray starts at (10, 0, 0) + (10 / 35) x (0, y, -x).
struct ray_case {
    std::string name;
    int width;
    int height;
    int sx;
    int sy;
    bool orthogonal;
};

void PrintTo(const ray_case& c, std::ostream* os)
{
    *os << c.name;
}

vector expected_direction(const ray_case& c)
{
    const film_point f = film_at(c.width, c.height, c.sx, c.sy);
    return c.orthogonal ? vector(-1, 0, 0) : vector(-35.0f, f.y, -f.x).get_normalized();
}

vector expected_origin(const ray_case& c)
{
    const film_point f = film_at(c.width, c.height, c.sx, c.sy);
    return c.orthogonal ? vector(10.0f, 10.0f * f.y / 35.0f, -10.0f * f.x / 35.0f) : vector(10, 0, 0);
}

class camera_rays_test : public model_test, public ::testing::WithParamInterface<ray_case> {};

TEST_P(camera_rays_test, the_camera_model_sends_the_hand_computed_ray)
{
    const ray_case& c = GetParam();
    camera cam;
    cam.set_pos_local(vector(10, 0, 0));
    cam.set_orthogonal(c.orthogonal);
    cam.update();
    const film_point f = film_at(c.width, c.height, c.sx, c.sy);
    EXPECT_VECTOR_NEAR(cam.ray_direction(f.x, f.y), expected_direction(c));
    EXPECT_VECTOR_NEAR(cam.ray_origin(f.x, f.y), expected_origin(c));
}

TEST_P(camera_rays_test, the_view_camera_sends_the_same_ray)
{
    const ray_case& c = GetParam();
    model_view_camera_impl cam;
    cam.set_pos(vector(10, 0, 0));
    cam.set_orthogonal(c.orthogonal);
    cam.update();
    const film_point f = film_at(c.width, c.height, c.sx, c.sy);
    EXPECT_VECTOR_NEAR(cam.ray_direction(f.x, f.y), expected_direction(c));
    EXPECT_VECTOR_NEAR(cam.ray_origin(f.x, f.y), expected_origin(c));
}

std::vector<ray_case> ray_cases()
{
    std::vector<ray_case> cases;
    const struct {
        const char* name;
        int width;
        int height;
    } sizes[] = {{"400x300", 400, 300}, {"5x3", 5, 3}, {"7x9", 7, 9}};
    const struct {
        const char* name;
        int sx;
        int sy;
    } points[] = {{"centre", 0, 0},         {"upper_left", -1, 1},  {"upper_right", 1, 1},
                  {"lower_left", -1, -1},   {"lower_right", 1, -1}};
    for (bool orthogonal : {false, true})
        for (const auto& s : sizes)
            for (const auto& p : points)
                cases.push_back(ray_case{std::string(orthogonal ? "orthogonal_" : "perspective_") + s.name + "_" +
                                             p.name,
                                         s.width, s.height, p.sx, p.sy, orthogonal});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(film, camera_rays_test, ::testing::ValuesIn(ray_cases()),
                         [](const ::testing::TestParamInfo<ray_case>& info) { return info.param.name; });

class camera_views_test : public model_test {};

TEST_F(camera_views_test, rays_are_global_under_a_turned_and_moved_parent)
{
    // The parent turns +z onto +x and moves by (0, 5, 0): a camera at local (0, 0, 10)
    // looking at the local origin stands at (10, 5, 0) looking along -x.
    matrix parent_matrix;
    parent_matrix.rotate_zx(90.0f);
    parent_matrix.translate(vector(0, 5, 0));
    model* parent = add_group("parent", root(), parent_matrix);
    auto* cam = new camera();
    doc().add_data(cam);
    parent->add_child(cam);
    cam->set_transform_matrix(matrix());
    cam->set_pos_local(vector(0, 0, 10));
    cam->update();
    EXPECT_VECTOR_NEAR(cam->ray_origin(3, 4), vector(10, 5, 0));
    EXPECT_VECTOR_NEAR(cam->ray_direction(0, 0), vector(-1, 0, 0));
    EXPECT_VECTOR_NEAR(cam->ray_direction(0, 12), vector(-35, 12, 0).get_normalized());
    EXPECT_MATRIX_NEAR(cam->view_matrix() * cam->inverse_view_matrix(), matrix());
    EXPECT_NEAR(cam->depth_of(cam->focus()), 10.0f, 1e-4f);
}

TEST_F(camera_views_test, rays_use_the_cache_while_the_position_is_read_live)
{
    camera cam;
    cam.set_pos_local(vector(0, 0, 10));
    cam.update();
    cam.set_pos(vector(0, 0, 20));
    EXPECT_EQ(cam.ray_origin(0, 0), vector(0, 0, 10));
    EXPECT_EQ(cam.position(), vector(0, 0, 20));
}

TEST_F(camera_views_test, turning_past_the_pole_reports_the_clamp)
{
    camera cam;
    cam.set_pos_local(vector(0, 0, 10));
    EXPECT_TRUE(cam.turn_camera(0.1f, 0.0f));
    // The eye direction stops just short of straight up: the eye below the focus.
    EXPECT_FALSE(cam.turn_camera(-10.0f, 0.0f));
    EXPECT_NEAR(cam.pos().length(), 10.0f, 1e-3f);
    EXPECT_LT(cam.pos().y, -9.99f);
}

TEST_F(camera_views_test, moving_forward_stops_at_the_zoom_distance)
{
    camera cam;
    cam.set_pos_local(vector(0, 0, 100));
    cam.move_forward(1000.0f);
    EXPECT_VECTOR_NEAR(cam.pos(), vector(0, 0, 35));
}

TEST_F(camera_views_test, navigation_of_a_camera_in_the_document_is_recorded_unless_suspended)
{
    auto* cam = new camera();
    doc().add_data(cam);
    root()->add_child(cam);
    hist().clear();
    hist().suspend();
    cam->turn_camera(0.2f, 0.3f);
    cam->move_forward(10.0f);
    hist().resume();
    EXPECT_EQ(hist().count(), 0);
    cam->move_forward(10.0f);
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(camera_views_test, the_view_camera_resets_its_place_but_keeps_roll_and_projection)
{
    model_view_camera_impl cam;
    EXPECT_EQ(cam.pos(), vector(3000, 3000, 3000));
    cam.set_orthogonal(true);
    cam.set_pos(vector(1, 2, 3));
    cam.set_zoom(0.0f);
    EXPECT_GT(cam.zoom(), 0.0f);
    cam.reset();
    EXPECT_EQ(cam.pos(), vector(3000, 3000, 3000));
    EXPECT_EQ(cam.focus(), vector());
    EXPECT_EQ(cam.zoom(), 35.0f);
    EXPECT_TRUE(cam.orthogonal());
}

TEST_F(camera_views_test, an_orthogonal_view_camera_spreads_its_rays_by_distance_over_zoom)
{
    model_view_camera_impl cam;
    cam.set_pos(vector(0, 0, 1000));
    cam.set_orthogonal(true);
    cam.update();
    EXPECT_VECTOR_NEAR(cam.ray_origin(1, 0) - cam.ray_origin(0, 0), vector(1000.0f / 35.0f, 0, 0));
    EXPECT_VECTOR_NEAR(cam.ray_direction(5, 5), vector(0, 0, -1));
}

} // namespace
} // namespace pelarn::test
