// The template plane: loading an image without a display, its corners and texture
// sizes, drawing through the drawing context, picking, copies and its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/image.h>

#include "core/recording_model_view_drawing.h"
#include "materials/image_handlers.h"
#include "materials/shared_texture_hooks.h"
#include "models/model_drawing_colors.h"
#include "models/model_test_fixture.h"
#include "models/model_view_services.h"
#include "models/template_plane.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class template_plane_test : public model_test {
protected:
    void SetUp() override
    {
        model_test::SetUp();
        dir_ = make_temp_dir("pelarn_template_");
    }
    void TearDown() override
    {
        // The installed functions capture this, so they must be gone before the fixture is
        // destroyed; a later call would reach a dead object.
        shared_texture_hooks::instance().uninstall();
        model_view_services::install({});
        model_test::TearDown();
        std::filesystem::remove_all(dir_);
    }

    // Writes a PNG of the given size and returns its path. The name is made from the size alone,
    // so asking twice for the same size in one test writes the same file again.
    std::string image(int width, int height)
    {
        // wxImage can save a PNG only once a handler for the format is registered.
        ensure_image_handlers();
        const std::string path = dir_ + "/image" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        wxImage picture(width, height);
        // One red pixel at the top left of a black picture shows which way up the rows are stored.
        picture.SetRGB(0, 0, 255, 0, 0);
        EXPECT_TRUE(picture.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG));
        return path;
    }

    // Texture ids handed out by a stand-in for the OpenGL views.
    void install_textures()
    {
        shared_texture_hooks::instance().install(
            [this](int w, int h, const unsigned char*) {
                // The size is stored before the count is returned, so the ids run 1, 2, 3 and are
                // never 0, which OpenGL reserves for no texture.
                created.emplace_back(w, h);
                return static_cast<unsigned int>(created.size());
            },
            [](unsigned int) {});
    }

    std::string dir_;
    std::vector<std::pair<int, int>> created;
};

TEST_F(template_plane_test, an_image_gives_the_plane_its_size_and_a_power_of_two_texture)
{
    template_plane plane(image(100, 50));
    ASSERT_TRUE(plane.ok());
    std::vector<vector> points;
    std::vector<uv> coords;
    plane.corners(points, coords, true);
    // The rectangle is centred on the origin with one unit per pixel, so 100 x 50 gives corners at
    // 50 and 25 to either side. They run from the top left down and round to the top right.
    EXPECT_EQ(points, (std::vector<vector>{{-50, 25, 0}, {-50, -25, 0}, {50, -25, 0}, {50, 25, 0}}));
    EXPECT_EQ(coords, (std::vector<uv>{{0, 1}, {0, 0}, {1, 0}, {1, 1}}));
    // Each side goes to the nearest power of two: 100 is 28 from 128 but 36 from 64, and 50 is 14
    // from 64 but 18 from 32.
    EXPECT_EQ(plane.scaled_image().GetWidth(), 128);
    EXPECT_EQ(plane.scaled_image().GetHeight(), 64);
    EXPECT_EQ(plane.thumbnail().GetWidth(), 96);
    // The texture's rows run bottom to top: the image's top-left pixel is its last row.
    EXPECT_GT(plane.scaled_image().GetRed(0, 63), 100);

    // 96 lies exactly between 64 and 128, and the tie goes to the smaller size.
    template_plane square(image(96, 96));
    EXPECT_EQ(square.scaled_image().GetWidth(), 64);
    EXPECT_EQ(square.filename(), dir_ + "/image96x96.png");
}

TEST_F(template_plane_test, a_file_that_is_no_image_leaves_the_picture_loaded_before)
{
    const std::string good = image(4, 4);
    template_plane plane(good);
    const std::string bad = dir_ + "/not_an_image.png";
    std::ofstream(bad) << "plain text";
    // A failed load must change nothing: the file name and the picture are checked together, since
    // replacing only one would leave them out of step.
    EXPECT_THROW_MESSAGE(plane.load(bad), std::runtime_error,
                         "failed to open the template image '" + bad + "': it is no picture of a format the program reads");
    EXPECT_TRUE(plane.ok());
    EXPECT_EQ(plane.filename(), good);
    EXPECT_EQ(plane.image_width(), 4);

    // A plane that had no picture must stay empty and must not keep the name of the file that
    // failed.
    template_plane empty;
    EXPECT_THROW(empty.load(bad), std::runtime_error);
    EXPECT_FALSE(empty.ok());
    EXPECT_TRUE(empty.filename().empty());
}

TEST_F(template_plane_test, a_picture_past_the_texture_limit_is_refused_from_its_header_and_the_old_one_stays)
{
    // The header of a 20000 x 20000 RGB picture and a few bytes of nothing: decoding
    // it would take 1.2 GB before finding the data short.
    const std::string good = image(4, 4);
    template_plane plane(good);
    const std::string huge = dir_ + "/huge.png";
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end. Binary mode keeps the line ending bytes as written.
    std::ofstream(huge, std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x02\0\0\0\0\0\0\0", 33)
        << std::string(200, '\0');
    // The picture breaks both limits: 20000 is more than 16384, and 20000 x 20000 = 400000000 is
    // more than 268435456.
    EXPECT_THROW_MESSAGE(plane.load(huge), std::runtime_error,
                         "failed to open the template image '" + huge +
                             "': it is too large (20000 x 20000 pixels; the limit is 16384 on each side and "
                             "268435456 in all)");
    EXPECT_EQ(plane.filename(), good);
    EXPECT_EQ(plane.image_width(), 4);
}

TEST_F(template_plane_test, loading_announces_the_file_and_unloading_announces_nothing)
{
    template_plane plane;
    std::vector<std::string> names;
    plane.property_changed.connect([&names](property_event_args e) { names.push_back(e.name()); });
    plane.load(image(2, 2));
    plane.unload();
    plane.set_alpha(0.25f);
    // Setting the value it already has must not raise a second event.
    plane.set_alpha(0.25f);
    // Loading gives the first two names and the first set_alpha the third; unload() and the
    // repeated alpha add none.
    EXPECT_EQ(names, (std::vector<std::string>{"filename", "thumbnail", "alpha"}));
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(template_plane_test, drawing_needs_a_texture_and_draws_the_outline_and_the_textured_quad)
{
    template_plane plane(image(4, 2));
    // No texture functions are installed yet, so no texture can be made, and draw() must then
    // leave out the outline as well as the quad.
    recording_model_view_drawing without_view;
    plane.draw(without_view);
    EXPECT_TRUE(without_view.calls.empty());

    install_textures();
    recording_model_view_drawing d;
    plane.draw(d);
    plane.draw(d);
    // 4 and 2 are powers of two already, so the texture has the size of the image.
    EXPECT_EQ(created, (std::vector<std::pair<int, int>>{{4, 2}})) << "the texture is made once";
    // The colour's text is produced by a second recorder, so the expected list follows the colour
    // constant and the recorder's number format.
    recording_model_view_drawing colour;
    colour.set_color(unselected_model_color());
    const std::vector<std::string> expected = {
        "set_point_size 3", "set_matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", colour.calls[0],
        "set_layer 3", "begin 2", "vertex -2 1 0", "vertex -2 -1 0", "vertex 2 -1 0", "vertex 2 1 0", "end",
        "set_layer 5", "enable_lighting 0", "enable_depth_test 1", "enable_face_culling 0", "enable_texture 1",
        "bind_texture 1", "set_color 1 1 1", "set_blend " + std::to_string(model_view_drawing::blend_source_color) + " " +
            std::to_string(model_view_drawing::blend_destination_color), "begin 7", "tex_coord 0 1", "vertex -2 1 0",
        "tex_coord 0 0", "vertex -2 -1 0", "tex_coord 1 0", "vertex 2 -1 0", "tex_coord 1 1", "vertex 2 1 0", "end"};
    // d holds the calls of both draws. One more than expected is copied, because the entry at
    // index 3 is taken out next. The recorder must hold at least that many calls for the range to
    // be valid.
    std::vector<std::string> first(d.calls.begin(), d.calls.begin() + static_cast<long>(expected.size()) + 1);
    first.erase(first.begin() + 3);  // the drawn element names an address
    EXPECT_EQ(first, expected);
}

TEST_F(template_plane_test, picking_hits_inside_the_rectangle_only)
{
    model_view_services::functions f;
    f.hit_test_triangle = [](model_view&, const screen_point& q, const vector& a, const vector& b, const vector& c,
                             float* depth) {
        // Twice the signed area of p0, p1 and the point: its sign tells on which side of the edge
        // the point lies.
        const auto side = [&](const vector& p0, const vector& p1) {
            return (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
        };
        const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        // All signs equal means inside, for either winding of the triangle. A zero counts as
        // inside, so points on the diagonal shared by both triangles are hits.
        const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
        if (inside && depth) *depth = 7.0f;
        return inside;
    };
    model_view_services::install(f);
    static int stand_in;
    model_view& view = reinterpret_cast<model_view&>(stand_in);

    auto* plane = new template_plane(image(20, 10));
    doc().add_data(plane);
    root()->add_child(plane);
    matrix shift;
    shift.translate(vector(100, 0, 0));
    // The 20 x 10 rectangle now covers x from 90 to 110 and y from -5 to 5.
    plane->set_transform_matrix(shift);
    int id = -1, layer = -1;
    float depth = 0;
    ASSERT_TRUE(plane->hit_test(screen_point(105, 3), 0, 0, view, &id, &layer, &depth));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(layer, 5);
    EXPECT_EQ(depth, 7.0f);
    // This point would hit the plane in its unshifted place, so the miss shows that the matrix is
    // applied before testing.
    EXPECT_FALSE(plane->hit_test(screen_point(5, 3), 0, 0, view, &id, &layer, &depth));
    int count = 0;
    EXPECT_EQ(plane->selection_center(true, &count), vector(100, 0, 0));
    EXPECT_EQ(count, 1);

    template_plane empty;
    // Without an image there is no rectangle to hit, even at the origin.
    EXPECT_FALSE(empty.hit_test(screen_point(0, 0), 0, 0, view, &id, &layer, &depth));
}

TEST_F(template_plane_test, a_copy_reads_the_image_again)
{
    template_plane plane(image(8, 4));
    plane.set_alpha(0.75f);
    // clone() returns a raw pointer that the caller must delete, which the unique_ptr takes over.
    std::unique_ptr<model> copy(plane.clone());
    auto* c = dynamic_cast<template_plane*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->ok());
    EXPECT_EQ(c->filename(), plane.filename());
    EXPECT_EQ(c->alpha(), 0.75f);

    template_plane empty;
    // Copying a plane without an image must give another empty one and not fail on the missing
    // file name.
    std::unique_ptr<model> empty_copy(empty.clone());
    EXPECT_FALSE(dynamic_cast<template_plane*>(empty_copy.get())->ok());
}

} // namespace
} // namespace pelarn::test
