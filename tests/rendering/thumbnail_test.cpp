// Material thumbnails: a material rendered on the thumbnail sphere by a private
// renderer, in the calling thread, as an image of the asked size.
#include <gtest/gtest.h>

#include <wx/image.h>

#include "core/idle_task_queue.h"
#include "materials/material_thumbnail.h"
#include "materials/normal_material.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/render_run_test_fixture.h"
#include "rendering/thumbnail_renderer.h"
#include "rendering/thumbnail_sphere.h"

namespace pelarn::test {
namespace {

bool same_pixels(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    const int bytes = a.GetWidth() * a.GetHeight() * 3;
    return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

class thumbnail_test : public ::testing::Test {
protected:
    void TearDown() override { clear_idle_tasks(); }

    thumbnail_renderer thumbnails;
};

TEST_F(thumbnail_test, a_thumbnail_has_the_asked_size_and_leaves_the_renderer_empty)
{
    normal_material m;
    const wxImage image = thumbnails.render(m, material_thumbnail_size, material_thumbnail_size);

    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(20, 20));
    EXPECT_TRUE(thumbnails.renderer().triangles().empty());
    EXPECT_FALSE(thumbnails.renderer().is_busy());
    EXPECT_EQ(thumbnails.render(m, 32, 24).GetSize(), wxSize(32, 24));
}

TEST_F(thumbnail_test, the_sphere_is_lit_in_the_middle_and_the_corners_stay_black)
{
    normal_material m;
    const wxImage image = thumbnails.render(m, 20, 20);

    EXPECT_GT(image.GetRed(10, 10), 50);  // the default lights on a white diffuse surface
    for (const wxPoint corner : {wxPoint(0, 0), wxPoint(19, 0), wxPoint(0, 19), wxPoint(19, 19)}) {
        EXPECT_EQ(image.GetRed(corner.x, corner.y), 0);
        EXPECT_EQ(image.GetGreen(corner.x, corner.y), 0);
        EXPECT_EQ(image.GetBlue(corner.x, corner.y), 0);
    }
}

TEST_F(thumbnail_test, a_white_emitting_material_is_white_wherever_the_sphere_covers_the_pixel)
{
    normal_material m;
    m.set_radiance(1.0f);
    m.set_radiance_color(color_t<float>::white());
    const wxImage image = thumbnails.render(m, 20, 20);

    for (const wxPoint p : {wxPoint(10, 10), wxPoint(7, 9), wxPoint(12, 12)}) {
        EXPECT_EQ(image.GetRed(p.x, p.y), 255);
        EXPECT_EQ(image.GetGreen(p.x, p.y), 255);
        EXPECT_EQ(image.GetBlue(p.x, p.y), 255);
    }
}

TEST_F(thumbnail_test, materials_that_differ_only_in_name_get_identical_thumbnails)
{
    normal_material first;
    normal_material second;
    second.set_name("brass");
    for (normal_material* m : {&first, &second}) {
        m->set_diffuse_color(color_t<float>(0.8f, 0.6f, 0.2f));
        // No glossy lobe: its ambient share is estimated from random samples, and
        // renders a second apart draw different numbers.
        m->set_specular(0.0f);
    }

    EXPECT_TRUE(same_pixels(thumbnails.render(first, 20, 20), thumbnails.render(second, 20, 20)));
}

TEST_F(thumbnail_test, a_failing_material_gives_a_black_thumbnail_of_the_size)
{
    const failing_test_material failing;
    const wxImage image = thumbnails.render(failing, 20, 20);

    EXPECT_EQ(image.GetSize(), wxSize(20, 20));
    EXPECT_EQ(image.GetRed(10, 10), 0);
    EXPECT_TRUE(thumbnails.renderer().triangles().empty());
    EXPECT_FALSE(thumbnails.renderer().is_busy());
}

TEST_F(thumbnail_test, installed_it_makes_the_thumbnails_of_new_materials)
{
    // A new material renders its thumbnail when it is first asked for, so the
    // renderer stays installed until then, as it does for the program's whole run.
    thumbnail_renderer::install();
    normal_material m;
    const wxImage thumbnail = m.thumbnail();
    thumbnail_renderer::uninstall();

    EXPECT_EQ(thumbnail.GetSize(), wxSize(20, 20));
    EXPECT_GT(thumbnail.GetRed(10, 10), 50);
}

TEST_F(thumbnail_test, a_thumbnail_made_during_a_document_render_leaves_that_render_alone)
{
    pelarn_renderer document_renderer;
    parallel_test_camera camera;
    gate_test_material gate;
    document_renderer.set_camera(&camera);
    document_renderer.resize_image(32, 24);
    document_renderer.set_thread_count(2);
    add_floor_quad(document_renderer, 100.0f, &gate);
    ASSERT_TRUE(document_renderer.render());
    gate.wait_until_reached();

    normal_material m;
    const wxImage image = thumbnails.render(m, 20, 20);
    gate.open();
    document_renderer.wait_until_idle(20000);

    EXPECT_GT(image.GetRed(10, 10), 50);
    EXPECT_FALSE(document_renderer.is_busy());
    EXPECT_EQ(gate.shade_count(), 32 * 24);
    EXPECT_EQ(document_renderer.image().at(31, 23), color_t<float>::white());
}

TEST(thumbnail_sphere_test, has_800_triangles_on_a_sphere_of_radius_500_with_collapsed_poles)
{
    const thumbnail_sphere& s = thumbnail_sphere::instance();
    pelarn_renderer r;
    s.add_to(r, nullptr);

    EXPECT_EQ(r.triangles().size(), 800u);
    EXPECT_EQ(s.position(0, 7), vector(0.0f, 500.0f, 0.0f));
    EXPECT_NEAR(s.position(20, 3).y, -500.0f, 1e-3f);
    EXPECT_NEAR(s.position(10, 0).z, 500.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s.uv(0, 19).u, 0.95f);
    EXPECT_FLOAT_EQ(s.uv(0, 19).v, 1.0f);
    EXPECT_FLOAT_EQ(s.uv(20, 0).v, 0.0f);
    // Each pole ring collapses to a point (the bottom one up to float rounding): the
    // 40 triangles touching the poles have no area.
    int without_area = 0;
    for (const rendering_triangle& t : r.triangles())
        without_area += cross_product(t.edge1(), t.edge2()).length() < 1e-2f ? 1 : 0;
    EXPECT_EQ(without_area, 40);
    // The front faces look outwards, so the camera outside the sphere sees them.
    const rendering_triangle& t = r.triangles()[2 * 10];
    EXPECT_GT(dot_product(t.face_normal(), t.position(0)), 0.0f);
}

} // namespace
} // namespace pelarn::test
