// A render's scene made from a small document: two meshes (one moved by its
// transform, one without material), a point light and a camera. Eye rays through
// chosen film points meet the surfaces they aim at, and the light reaches the floor
// except where the panel stands in its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "materials/normal_material.h"
#include "models/camera.h"
#include "models/point_light.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/polygon_mesh_render_geometry.h"
#include "models/root_model.h"
#include "rendering/default_rendering_material.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_light.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/rendering_triangle.h"
#include "rendering/light_visibility.h"
#include "rendering/surface_integrator.h"

namespace pelarn::test {
namespace {

polygon_mesh* add_quad(const std::vector<vector>& corners, material* m, const matrix& local)
{
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (const vector& p : corners) e.vertices().emplace_back(p);
        e.faces().push_back(face(0, 1, 2, 3, m, false));
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_transform_matrix(local);
    return mesh;
}

class rendering_scene_document_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        panel_material = new normal_material();
        document::instance().add_data(panel_material);
        // The floor: 20 x 20 in the plane y = 0, facing up, without material.
        floor = add_quad({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, nullptr, matrix());
        // The panel: 2 x 2 about its origin, facing +z, moved to stand at (5, 1, 0).
        matrix moved;
        moved.translate(vector(5, 1, 0));
        panel = add_quad({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, panel_material, moved);
        // The light stands behind the panel.
        light = new point_light();
        document::instance().add_data(light);
        model::root()->add_child(light);
        light->set_pos(vector(5, 1, -3));
        light->set_focus(vector(5, 0, -3));
        light->set_shadow(1.0f);
        // The camera looks at the panel's centre from 20 units in front of it.
        cam = new camera();
        document::instance().add_data(cam);
        model::root()->add_child(cam);
        cam->set_pos(vector(5, 1, 20));
        cam->set_focus(vector(5, 1, 0));
        cam->set_zoom(35.0f);
        cam->set_roll(0.0f);
        cam->set_orthogonal(false);

        // What the render commands do: every mesh's triangles, every light used in
        // rendering, the camera.
        for (model* m : model::all()) {
            if (auto* mesh = dynamic_cast<polygon_mesh*>(m))
                build_polygon_mesh_render_data(*mesh, data);
            auto* l = dynamic_cast<rendering_light*>(m);
            if (l && l->is_used_in_rendering())
                data.add_light(l);
        }
        data.set_camera(cam);
        rendering_scene::settings_copy settings;
        settings.show_shadow = true;
        scene = data.make_scene(settings, 5u, 0);
        data.build_kd_tree(*scene);
        for (rendering_light* l : data.lights()) l->prepare(*scene);
        data.camera()->update();
    }
    void TearDown() override
    {
        scene.reset();
        data.clear_scene();
        reset();
    }

    static void reset()
    {
        static_object_registry& registry = static_object_registry::instance();
        if (!registry.find_static_object("root_model"))
            registry.add_static_object(model::root());
        document::instance().init();
        history::instance().clear();
    }

    bool eye_ray(float film_x, float film_y, ray_hit& hit)
    {
        const vector origin = data.camera()->ray_origin(film_x, film_y);
        const vector direction = data.camera()->ray_direction(film_x, film_y);
        return scene->trace(hit, origin, direction, ray_tracer::front_faces);
    }

    normal_material* panel_material = nullptr;
    polygon_mesh* floor = nullptr;
    polygon_mesh* panel = nullptr;
    point_light* light = nullptr;
    camera* cam = nullptr;
    rendering_scene_data data;
    std::unique_ptr<rendering_scene> scene;
};

bool near(const vector& a, const vector& b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

TEST_F(rendering_scene_document_test, holds_the_triangles_lights_and_camera_of_the_document)
{
    ASSERT_EQ(data.triangles().size(), 4u);
    EXPECT_EQ(data.lights(), std::vector<rendering_light*>{light});
    EXPECT_EQ(data.camera(), cam);
    EXPECT_EQ(scene->camera(), cam);
    EXPECT_EQ(scene->lights(), &data.lights());
    // The box holds every corner with a margin below one unit on each side.
    const bounding_box& b = data.bounding_box();
    EXPECT_LE(b.min_x, -10.0f);
    EXPECT_GT(b.min_x, -11.0f);
    EXPECT_LE(b.max_y, 3.0f);
    EXPECT_GE(b.max_y, 2.0f);
    EXPECT_TRUE(scene->bounding_box() == b);
}

struct eye_ray_case {
    const char* name;
    float film_x;
    float film_y;
    bool hits;
    const char* surface;  // "panel" or "floor"
    vector point;
    float distance;
};

void PrintTo(const eye_ray_case& c, std::ostream* os)
{
    *os << c.name;
}

class rendering_scene_eye_rays : public rendering_scene_document_test,
                                 public ::testing::WithParamInterface<eye_ray_case> {};

TEST_P(rendering_scene_eye_rays, meet_the_surface_they_aim_at)
{
    const eye_ray_case& c = GetParam();
    ray_hit hit;
    ASSERT_EQ(eye_ray(c.film_x, c.film_y, hit), c.hits);
    if (!c.hits)
        return;
    const rendering_material* expected = std::string(c.surface) == "panel"
                                             ? static_cast<const rendering_material*>(panel_material)
                                             : &default_rendering_material::instance();
    EXPECT_EQ(hit.triangle->material, expected);
    EXPECT_TRUE(near(hit.point, c.point, 1e-3f)) << hit.point;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    const vector facing = std::string(c.surface) == "panel" ? vector(0, 0, 1) : vector(0, 1, 0);
    EXPECT_TRUE(near(hit.normal, facing, 1e-6f)) << hit.normal;
}

// The camera at (5, 1, 20) looks along -z with focal length 35: film point (x, y)
// leaves in direction (x, y, -35).
INSTANTIATE_TEST_SUITE_P(
    table, rendering_scene_eye_rays,
    ::testing::Values(
        eye_ray_case{"centre_meets_the_moved_panel", 0, 0, true, "panel", vector(5, 1, 0), 20},
        eye_ray_case{"upper_right_of_the_panel", 0.875f, 1.75f, true, "panel", vector(5.5f, 2, 0),
                     vector(0.5f, 1, 20).length()},
        // (0, -3.5, -35) falls one unit over ten: the floor at z = 10.
        eye_ray_case{"below_meets_the_floor_without_material", 0, -3.5f, true, "floor", vector(5, 0, 10),
                     vector(0, 1, 10).length()},
        // (-7, 0, -35) passes the panel at x = 1 and runs level over the floor.
        eye_ray_case{"beside_the_panel_meets_nothing", -7, 0, false, "", vector(), 0},
        // Upwards from the camera nothing stands.
        eye_ray_case{"above_meets_nothing", 0, 3.5f, false, "", vector(), 0}),
    [](const ::testing::TestParamInfo<eye_ray_case>& info) { return std::string(info.param.name); });

TEST_F(rendering_scene_document_test, the_panel_shadows_the_floor_behind_it_from_the_light)
{
    // Two floor points in front of the panel; the light stands behind it at
    // (5, 1, -3). The way from (5, 0, 3) crosses the panel at (5, 0.5, 0); the way
    // from (0, 0, 3) passes it at x = 2.5.
    ray_hit shadowed;
    ASSERT_TRUE(scene->trace(shadowed, vector(5, 10, 3), vector(0, -1, 0), ray_tracer::front_faces));
    ray_hit lit;
    ASSERT_TRUE(scene->trace(lit, vector(0, 10, 3), vector(0, -1, 0), ray_tracer::front_faces));
    vector wi;
    float pdf = -1;
    const color_t<float> in_shadow = light->illuminate(shadowed, *scene, wi, pdf);
    EXPECT_EQ(in_shadow, color_t<float>());
    const color_t<float> in_light = light->illuminate(lit, *scene, wi, pdf);
    EXPECT_GT(in_light.r, 0.0f);
    EXPECT_TRUE(near(wi, vector(5, 1, -6).get_normalized(), 1e-5f)) << wi;

    scene->settings().show_shadow = false;
    EXPECT_GT(light->illuminate(shadowed, *scene, wi, pdf).r, 0.0f);
}

// Answers the bumped normal's components as a colour, so shading shows which
// surface was met.
class normal_colour_integrator : public surface_integrator {
public:
    color_t<float> radiance(const ray_hit& hit, rendering_scene&) override
    {
        return color_t<float>(std::fabs(hit.normal.x), std::fabs(hit.normal.y), std::fabs(hit.normal.z));
    }
};

// Per eye ray of a grid: the distance of the hit, the shaded colour and what a
// coloured shadow ray toward the light lets through; -1 for a miss.
std::vector<float> render_grid(rendering_scene& scene, const rendering_camera& camera, const vector& light)
{
    std::vector<float> out;
    for (int j = -12; j <= 12; ++j) {
        for (int i = -16; i <= 16; ++i) {
            const float x = i * 0.5f;
            const float y = j * 0.5f;
            ray_hit hit;
            if (!scene.trace(hit, camera.ray_origin(x, y), camera.ray_direction(x, y), ray_tracer::front_faces)) {
                out.push_back(-1);
                continue;
            }
            const color_t<float> c = hit.triangle->material->shade(hit, scene);
            const vector to_light = (light - hit.point).get_normalized();
            const color_t<float> t = trace_shadow_ray(scene, hit, to_light, &light);
            out.insert(out.end(), {hit.distance, c.r, c.g, c.b, t.r, t.g, t.b});
        }
    }
    return out;
}

TEST_F(rendering_scene_document_test, threads_with_scenes_of_their_own_trace_and_shade_alike)
{
    panel_material->set_transparency(0.5f);
    panel_material->set_transparency_color(color_t<float>(1, 0.5f, 0.25f));
    rendering_scene::settings_copy settings;
    settings.show_shadow = true;
    settings.show_shadow_color = true;
    const vector light_pos = light->pos();

    auto make = [&](int stream) {
        std::unique_ptr<rendering_scene> s = data.make_scene(settings, 5u, stream);
        s->set_integrator(std::make_unique<normal_colour_integrator>());
        return s;
    };
    std::unique_ptr<rendering_scene> alone = make(0);
    const std::vector<float> expected = render_grid(*alone, *data.camera(), light_pos);
    ASSERT_GT(std::count(expected.begin(), expected.end(), -1.0f), 0);
    ASSERT_LT(std::count(expected.begin(), expected.end(), -1.0f), 25 * 33);

    constexpr int thread_count = 4;
    std::vector<std::unique_ptr<rendering_scene>> scenes;
    for (int i = 0; i < thread_count; ++i) scenes.push_back(make(i + 1));
    std::vector<std::vector<float>> results(thread_count);
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) results[i] = render_grid(*scenes[i], *data.camera(), light_pos);
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < thread_count; ++i) EXPECT_EQ(results[i], expected) << "thread " << i;
}

} // namespace
} // namespace pelarn::test
