// The unit shapes of the drawing utilities: what each draws, in which primitives,
// with which normals, and what it refuses.
#include "models/view/drawing_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/recording_model_view_drawing.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// One primitive as the drawing received it: its points and the normals set inside it.
struct drawn_primitive {
    // Stays -1 until the number after "begin" is read; comparable with the primitive constants of
    // model_view_drawing.
    int kind = -1;
    std::vector<vector> vertices;
    std::vector<vector> normals;
    // The number of normals set before each vertex.
    std::vector<int> normals_before_vertex;
};

// Rebuilds the primitives from the recorded text, one call per string with the name first and its
// numbers after it. Each begin opens a new entry and later vertices and normals go to the last
// one, so a begin must precede them. Calls with other names are skipped. A normal followed by four
// vertices gives normals_before_vertex 1, 0, 0, 0.
std::vector<drawn_primitive> drawn_primitives(const recording_model_view_drawing& d)
{
    std::vector<drawn_primitive> list;
    // Normals seen since the last vertex; the next vertex takes the count and clears it.
    int pending_normals = 0;
    for (const std::string& call : d.calls) {
        std::istringstream in(call);
        std::string name;
        in >> name;
        vector v;
        if (name == "begin") {
            list.emplace_back();
            in >> list.back().kind;
        } else if (name == "vertex") {
            in >> v.x >> v.y >> v.z;
            list.back().vertices.push_back(v);
            list.back().normals_before_vertex.push_back(pending_normals);
            pending_normals = 0;
        } else if (name == "normal") {
            in >> v.x >> v.y >> v.z;
            list.back().normals.push_back(v);
            ++pending_normals;
        }
    }
    return list;
}

// Compares by distance, not per coordinate. The tolerance is absolute, which suits the small
// coordinates used here.
bool near(const vector& a, const vector& b, float tolerance = 1e-5f)
{
    return (a - b).length() <= tolerance;
}

// The shapes that take a division count share this signature, so a plain function pointer holds
// any of them. draw_box takes no count and is tested on its own.
struct shape_case {
    const char* name;
    void (*draw)(model_view_drawing&, const matrix&, int);
};

// GoogleTest finds this through the namespace of shape_case, so it has to stay beside the type.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const shape_case& c, std::ostream* os)
{
    *os << c.name;
}

class drawing_util_division_test : public ::testing::TestWithParam<shape_case> {};

TEST_P(drawing_util_division_test, a_division_count_below_one_is_refused_before_drawing)
{
    recording_model_view_drawing d;
    EXPECT_THROW_MESSAGE(GetParam().draw(d, matrix(), 0), std::invalid_argument, "invalid division");
    EXPECT_THROW_MESSAGE(GetParam().draw(d, matrix(), -1), std::invalid_argument, "invalid division");
    // Both refused calls used the same recorder, so an empty list shows that neither drew anything
    // before throwing.
    EXPECT_TRUE(d.calls.empty());
    EXPECT_FALSE(d.in_primitive());
}

TEST_P(drawing_util_division_test, inside_an_open_primitive_the_shape_is_refused)
{
    recording_model_view_drawing d;
    d.begin(model_view_drawing::lines);
    // 8 is a valid count, which leaves the open primitive as the only reason to refuse.
    EXPECT_THROW_MESSAGE(GetParam().draw(d, matrix(), 8), std::logic_error, "alread begun");
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(shapes, drawing_util_division_test,
                         ::testing::Values(shape_case{"bulb", draw_light_bulb}, shape_case{"rays", draw_light_rays},
                                           shape_case{"circle", draw_circle},
                                           shape_case{"wire_cylinder", draw_wire_cylinder},
                                           shape_case{"sphere", draw_sphere}, shape_case{"cone", draw_cone}),
                         [](const ::testing::TestParamInfo<shape_case>& info) { return std::string(info.param.name); });

TEST(drawing_util, the_box_is_one_quad_list_with_one_normal_per_face)
{
    recording_model_view_drawing d;
    // A point p ends up at 2p + (10, 0, 0): the scale applies first and the offset is not doubled.
    // The corner (-1, 1, -1) lands on (8, 2, -2), which is checked at the end.
    draw_box(d, matrix().equally_scale(2.0f).translate(vector(10, 0, 0)));
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, model_view_drawing::quads);
    ASSERT_EQ(list[0].vertices.size(), 24u);
    ASSERT_EQ(list[0].normals.size(), 6u);
    // The order is that of the faces as drawn: top, bottom, -x, +z, +x, -z.
    const vector normals[] = {vector(0, 1, 0), vector(0, -1, 0), vector(-1, 0, 0),
                              vector(0, 0, 1), vector(1, 0, 0),  vector(0, 0, -1)};
    for (int f = 0; f < 6; ++f) {
        // The normal comes once, before the face's first corner, and is unit length
        // although the matrix scales by 2.
        EXPECT_EQ(list[0].normals_before_vertex[4 * f], 1) << f;
        EXPECT_TRUE(near(list[0].normals[f], normals[f])) << f;
        for (int k = 0; k < 4; ++k) {
            // Undoes the matrix to get back to the cube from -1 to 1. A corner drawn at x = 8
            // returns to -1, and its dot product with the face normal (-1, 0, 0) is 1.
            const vector local = (list[0].vertices[4 * f + k] - vector(10, 0, 0)) / 2.0f;
            // Every corner of face f lies on the face's side of the cube.
            EXPECT_NEAR(dot_product(local, normals[f]), 1.0f, 1e-6f) << f << " " << k;
        }
    }
    EXPECT_TRUE(near(list[0].vertices[0], vector(8, 2, -2)));
}

TEST(drawing_util, the_cone_is_a_fan_from_the_apex_and_a_base_polygon_in_falling_order)
{
    recording_model_view_drawing d;
    draw_cone(d, matrix(), 4);
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, model_view_drawing::triangle_fan);
    // Six points for four divisions: the apex, the four rim points, and the first rim point again
    // to close the fan.
    ASSERT_EQ(list[0].vertices.size(), 6u);
    EXPECT_TRUE(near(list[0].vertices[0], vector(0, 1, 0)));
    const vector rim[] = {vector(0, 0, 1), vector(1, 0, 0), vector(0, 0, -1), vector(-1, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(list[0].vertices[i + 1], rim[i])) << i;
        // Side normals are horizontal.
        EXPECT_TRUE(near(list[0].normals[i + 1], rim[i])) << i;
    }
    EXPECT_TRUE(near(list[0].vertices[5], rim[0]));
    EXPECT_EQ(list[1].kind, model_view_drawing::polygon);
    ASSERT_EQ(list[1].normals.size(), 1u);
    EXPECT_TRUE(near(list[1].normals[0], vector(0, -1, 0)));
    ASSERT_EQ(list[1].vertices.size(), 4u);
    // The base runs backwards, from rim[3] to rim[0]. Seen from below this is counterclockwise,
    // which agrees with its normal (0, -1, 0).
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(list[1].vertices[i], rim[3 - i])) << i;
}

TEST(drawing_util, the_sphere_has_a_normal_at_every_corner_on_the_unit_sphere)
{
    recording_model_view_drawing d;
    draw_sphere(d, matrix().equally_scale(3.0f), 16);
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, model_view_drawing::quads);
    // 16 by 16 quads of four corners each, 1024 in all.
    ASSERT_EQ(list[0].vertices.size(), 16u * 16u * 4u);
    ASSERT_EQ(list[0].normals.size(), list[0].vertices.size());
    for (std::size_t i = 0; i < list[0].vertices.size(); ++i) {
        EXPECT_EQ(list[0].normals_before_vertex[i], 1);
        EXPECT_NEAR(list[0].vertices[i].length(), 3.0f, 1e-5f);
        // On a sphere around the origin the normal is the corner divided by the radius. The scale
        // of 3 must reach the corners but not the length of the normals.
        EXPECT_TRUE(near(list[0].normals[i], list[0].vertices[i] / 3.0f)) << i;
    }
}

TEST(drawing_util, a_sphere_of_one_division_is_one_quad_at_the_top)
{
    recording_model_view_drawing d;
    // One is the smallest count that is not refused. All four corners fall on the top point, so
    // the quad has no area.
    draw_sphere(d, matrix(), 1);
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].vertices.size(), 4u);
    for (const vector& v : list[0].vertices) EXPECT_TRUE(near(v, vector(0, 1, 0)));
}

TEST(drawing_util, four_divisions_make_the_circle_a_square_pyramid_with_spokes)
{
    recording_model_view_drawing d;
    matrix m;
    m.translate(vector(10, 0, 0));
    draw_circle(d, m, 4);
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, model_view_drawing::line_loop);
    const vector base[] = {vector(10, 0, 1), vector(11, 0, 0), vector(10, 0, -1), vector(9, 0, 0)};
    ASSERT_EQ(list[0].vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(list[0].vertices[i], base[i])) << i;
    EXPECT_EQ(list[1].kind, model_view_drawing::lines);
    // Each division adds two lines, four points: centre to base point, then the same base point to
    // the tip. For i = 1 these are (10, 0, 0) to (11, 0, 0) and (11, 0, 0) to (10, 1, 0).
    ASSERT_EQ(list[1].vertices.size(), 16u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(list[1].vertices[4 * i], vector(10, 0, 0)));
        EXPECT_TRUE(near(list[1].vertices[4 * i + 1], base[i]));
        EXPECT_TRUE(near(list[1].vertices[4 * i + 2], base[i]));
        EXPECT_TRUE(near(list[1].vertices[4 * i + 3], vector(10, 1, 0)));
    }
}

TEST(drawing_util, the_rays_surround_three_unit_circles)
{
    recording_model_view_drawing d;
    draw_light_rays(d, matrix().equally_scale(2.0f), 12);
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].kind, model_view_drawing::line_loop);
        ASSERT_EQ(list[i].vertices.size(), 12u);
        for (const vector& v : list[i].vertices) EXPECT_NEAR(v.length(), 2.0f, 1e-5f);
    }
    // In the xy, the yz and the zx plane in this order.
    for (const vector& v : list[0].vertices) EXPECT_EQ(v.z, 0.0f);
    for (const vector& v : list[1].vertices) EXPECT_EQ(v.x, 0.0f);
    for (const vector& v : list[2].vertices) EXPECT_EQ(v.y, 0.0f);
    // Eight rays of two points each. Before the scale of 2 they run from radius 1.25 to 1.5, so
    // they start outside the unit circles; scaled, that is 2.5 to 3.
    ASSERT_EQ(list[3].vertices.size(), 16u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(list[3].vertices[2 * k].length(), 2.5f, 1e-5f);
        EXPECT_NEAR(list[3].vertices[2 * k + 1].length(), 3.0f, 1e-5f);
        EXPECT_EQ(list[3].vertices[2 * k].z, 0.0f);
    }
}

TEST(drawing_util, the_wire_cylinder_has_two_end_circles_and_four_sides_drawn_downwards)
{
    recording_model_view_drawing d;
    draw_wire_cylinder(d, matrix(), 8);
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 3u);
    // The bottom circle is drawn first, then the top one.
    for (const vector& v : list[0].vertices) EXPECT_EQ(v.y, -1.0f);
    for (const vector& v : list[1].vertices) EXPECT_EQ(v.y, 1.0f);
    // Four sides of two points each, although the circles have eight divisions. Even indices hold
    // the top end, odd ones the bottom end.
    ASSERT_EQ(list[2].vertices.size(), 8u);
    EXPECT_TRUE(near(list[2].vertices[0], vector(0, 1, 1), 1e-6f));
    EXPECT_TRUE(near(list[2].vertices[1], vector(0, -1, 1), 1e-6f));
    EXPECT_TRUE(near(list[2].vertices[2], vector(1, 1, 0), 1e-6f));
    EXPECT_TRUE(near(list[2].vertices[3], vector(1, -1, 0), 1e-6f));
    // A wire shape sets no normals at all.
    for (const auto& p : list) EXPECT_TRUE(p.normals.empty());
}

TEST(drawing_util, a_normal_through_a_flat_matrix_stays_zero)
{
    recording_model_view_drawing d;
    // The y scale of 0 flattens the top face's normal to nothing; it is used unchanged.
    draw_box(d, matrix().scale(vector(0, 1, 0), 0.0f));
    const auto list = drawn_primitives(d);
    ASSERT_EQ(list.size(), 1u);
    // Dividing a zero vector by its length would give NaN, which equals nothing, so this exact
    // comparison also catches a normalisation without a zero check.
    EXPECT_EQ(list[0].normals[0], vector(0, 0, 0));
    // The flattening acts along y only, so the -x face keeps its unit normal.
    EXPECT_TRUE(near(list[0].normals[2], vector(-1, 0, 0)));
}

} // namespace
} // namespace pelarn::test
