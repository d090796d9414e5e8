// The triangles a polygon mesh hands to the renderer: quads split from corner 0 to
// corner 2, the display mesh when a modelling aid is on, world positions with unit
// normals, displacement along the world normals averaged over a vertex's faces,
// and the mesh itself left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_source.h"
#include "models/inner_mesh.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/polygon_mesh_render_geometry.h"
#include "rendering/default_rendering_material.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/rendering_triangle.h"

namespace pelarn::test {
namespace {

using colour = color_t<float>;

// Grey of one level everywhere.
class grey_source : public texture_source {
public:
    explicit grey_source(float level) : level_(level) {}
    grey_source* clone() const override { return new grey_source(*this); }
    bool uses_uv() const override { return true; }
    colour color_at_position(const vector&) const override { return colour(level_, level_, level_); }
    colour color_at_uv(const uv&) const override { return colour(level_, level_, level_); }
    void differential_at_position(const vector&, colour&, colour&, colour&) const override {}
    void differential_at_uv(const uv&, colour&, colour&) const override {}
    wxImage thumbnail() const override { return wxImage(32, 32); }
    wxImage large_thumbnail() const override { return wxImage(96, 96); }

private:
    float level_;
};

// A normal material displacing by (grey - 0.5) x alpha.
class displacing_material {
public:
    displacing_material(float grey, float alpha) : source_(grey)
    {
        layer_.set_texture_type(texture_type::Displacement);
        layer_.set_alpha(alpha);
        layer_.set_source(&source_);
        material_.textures().push_back(&layer_);
    }
    ~displacing_material() { material_.textures().erase(material_.textures().begin()); }
    normal_material* get() { return &material_; }

private:
    grey_source source_;
    texture layer_;
    normal_material material_;
};

std::unique_ptr<polygon_mesh> make_mesh(const std::vector<vector>& positions, const std::vector<face>& faces)
{
    auto mesh = std::make_unique<polygon_mesh>();
    polygon_mesh_elements e(mesh.get());
    for (const vector& p : positions) e.vertices().emplace_back(p);
    e.faces() = faces;
    mesh->build_edges({});
    return mesh;
}

// The unit square in the plane z = 0, facing +z, with uvs (k, k / 2) at corner k.
face uv_quad(int a, int b, int c, int d, material* m = nullptr)
{
    face f(a, b, c, d, m, false);
    for (int k = 0; k < 4; ++k) f.uv_list[k] = uv(static_cast<float>(k), k * 0.5f);
    return f;
}

const std::vector<vector> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The records point into their scene data's corner arrays: the data of the last call
// is kept until the next.
std::vector<rendering_triangle> triangles_of(const polygon_mesh& mesh)
{
    static std::unique_ptr<rendering_scene_data> data;
    data = std::make_unique<rendering_scene_data>();
    build_polygon_mesh_render_data(mesh, *data);
    return data->triangles();
}

bool geometry_near(const vector& a, const vector& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// Corners with positions, normals and uvs, one line per triangle.
std::string dump(const std::vector<rendering_triangle>& triangles)
{
    std::ostringstream os;
    for (const rendering_triangle& t : triangles) {
        for (int k = 0; k < 3; ++k)
            os << t.position(k) << " / " << t.normal(k) << " / " << t.uv(k).u << ' ' << t.uv(k).v << "; ";
        os << t.material << '\n';
    }
    return os.str();
}

TEST(polygon_mesh_render_geometry_test, a_quad_is_split_from_corner_zero_to_corner_two)
{
    const auto mesh = make_mesh(square, {uv_quad(0, 1, 2, 3)});
    const std::vector<rendering_triangle> t = triangles_of(*mesh);
    ASSERT_EQ(t.size(), 2u);
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int c = corners[i][k];
            EXPECT_EQ(t[i].position(k), square[c]) << "triangle " << i << " corner " << k;
            EXPECT_EQ(t[i].uv(k).u, static_cast<float>(c));
            EXPECT_EQ(t[i].uv(k).v, c * 0.5f);
            EXPECT_TRUE(geometry_near(t[i].normal(k), vector(0, 0, 1)));
        }
        EXPECT_EQ(t[i].material, &default_rendering_material::instance()) << "a face without material";
    }
}

TEST(polygon_mesh_render_geometry_test, triangles_and_quads_in_face_order_with_their_materials)
{
    normal_material m;
    const auto mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                                {face(1, 4, 2, &m, false), uv_quad(0, 1, 2, 3)});
    const std::vector<rendering_triangle> t = triangles_of(*mesh);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].position(1), vector(2, 0, 0));
    EXPECT_EQ(t[0].material, &m);
    EXPECT_EQ(t[1].position(0), vector(0, 0, 0));
    EXPECT_EQ(t[2].position(2), vector(0, 1, 0));
}

TEST(polygon_mesh_render_geometry_test, the_subdivided_display_mesh_is_rendered)
{
    const auto mesh = make_mesh(square, {uv_quad(0, 1, 2, 3)});
    mesh->set_subdiv_level(1);
    ASSERT_TRUE(mesh->inner_mesh().has_elements());
    EXPECT_EQ(triangles_of(*mesh).size(), 8u) << "four quads";
    mesh->set_subdiv_level(0);
    EXPECT_EQ(triangles_of(*mesh).size(), 2u) << "the mesh's own quad";
}

TEST(polygon_mesh_render_geometry_test, a_moved_and_scaled_mesh_renders_in_place_with_unit_normals)
{
    const auto mesh = make_mesh(square, {uv_quad(0, 1, 2, 3)});
    matrix m;
    m.translate(vector(10, 0, 0));
    m.scale(vector(1, 0, 0), 3.0f);
    mesh->set_globalization_matrix(m);
    const std::vector<rendering_triangle> t = triangles_of(*mesh);
    ASSERT_EQ(t.size(), 2u);
    for (const rendering_triangle& tri : t) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(tri.normal(k).length(), 1.0f, 1e-6f);
            EXPECT_TRUE(geometry_near(tri.normal(k), vector(0, 0, 1)));
        }
    }
    EXPECT_EQ(t[0].position(0), m * square[0]);
    EXPECT_EQ(t[0].position(1), m * square[1]);
    EXPECT_EQ(t[0].position(2), m * square[2]);
    EXPECT_NE(t[0].position(1), square[1]);
    EXPECT_EQ(mesh->vertices()[1].pos, square[1]) << "the mesh itself keeps its local positions";
}

TEST(polygon_mesh_render_geometry_test, displacement_moves_along_the_world_normal_by_the_mean_of_the_faces)
{
    // Two quads side by side sharing the edge x = 1: the left one raises its corners
    // by (1 - 0.5) x 2 = 1, the right one by (0.5 - 0.5) x 2 = 0, so the shared
    // corners rise by 0.5. The mesh is turned to face +y in the world.
    displacing_material raise(1.0f, 2.0f);
    displacing_material flat(0.5f, 2.0f);
    const auto mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                                {uv_quad(0, 1, 2, 3, raise.get()), uv_quad(1, 4, 5, 2, flat.get())});
    matrix turn;
    turn.rotate(vector(1, 0, 0), -90.0f);
    mesh->set_globalization_matrix(turn);
    const vector up = turn.linear_transform(vector(0, 0, 1));
    ASSERT_TRUE(geometry_near(up, vector(0, 1, 0))) << up;

    const std::vector<rendering_triangle> t = triangles_of(*mesh);
    ASSERT_EQ(t.size(), 4u);
    // Left quad's first triangle: corners 0, 1, 2.
    EXPECT_TRUE(geometry_near(t[0].position(0), turn * vector(0, 0, 0) + up * 1.0f)) << t[0].position(0);
    EXPECT_TRUE(geometry_near(t[0].position(1), turn * vector(1, 0, 0) + up * 0.5f)) << t[0].position(1);
    EXPECT_TRUE(geometry_near(t[0].position(2), turn * vector(1, 1, 0) + up * 0.5f)) << t[0].position(2);
    // Right quad's first triangle: corners 1, 4, 5.
    EXPECT_TRUE(geometry_near(t[2].position(1), turn * vector(2, 0, 0))) << t[2].position(1);
    // Normals are computed again over the displaced surface: the left quad now tilts.
    EXPECT_GT(std::fabs(t[0].normal(0).x) + std::fabs(t[0].normal(0).z), 0.01f);
    EXPECT_NEAR(t[0].normal(0).length(), 1.0f, 1e-6f);
}

TEST(polygon_mesh_render_geometry_test, selection_and_hidden_vertices_make_no_difference)
{
    const auto mesh = make_mesh(square, {uv_quad(0, 1, 2, 3)});
    const std::string before = dump(triangles_of(*mesh));
    mesh->set_face_select(0, true);
    mesh->set_vertex_select(2, true);
    {
        polygon_mesh_elements e(mesh.get());
        e.vertices()[1].visibility = visibility::hidden;
    }
    EXPECT_EQ(dump(triangles_of(*mesh)), before);
}

// A quad whose texture coordinates are its corners' x and y: faces sharing a vertex
// agree on them.
face planar_uv_quad(const std::vector<vector>& positions, int a, int b, int c, int d)
{
    face f(a, b, c, d, nullptr, false);
    for (int k = 0; k < 4; ++k) {
        const vector& p = positions[static_cast<std::size_t>(f.vertex_indices[k])];
        f.uv_list[k] = uv(p.x, p.y);
    }
    return f;
}

// Two quads sharing the edge from vertex 1 to vertex 2: each corner keeps its own face's
// normal and texture coordinates, while the corner arrays hold a vertex's position once
// and its normal once where its faces agree on it.
TEST(polygon_mesh_render_geometry_test, corners_are_shared_only_where_the_faces_agree)
{
    const std::vector<vector> strip = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    // The right quad folded up along the shared edge: a crease at 90 degrees.
    const std::vector<vector> fold = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    const struct {
        const char* name;
        std::vector<vector> positions;
        std::vector<face> faces;
        std::size_t normals;
    } cases[] = {
        {"flat and seamless", strip, {planar_uv_quad(strip, 0, 1, 2, 3), planar_uv_quad(strip, 1, 4, 5, 2)}, 6},
        {"flat with a texture seam", strip, {uv_quad(0, 1, 2, 3), uv_quad(1, 4, 5, 2)}, 6},
        {"creased, seamless", fold, {planar_uv_quad(fold, 0, 1, 2, 3), planar_uv_quad(fold, 1, 4, 5, 2)}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mesh = make_mesh(c.positions, c.faces);
        rendering_scene_data data;
        build_polygon_mesh_render_data(*mesh, data);
        const std::vector<rendering_triangle>& t = data.triangles();
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(data.vertex_arrays().position_count(), 6u);
        EXPECT_EQ(data.vertex_arrays().normal_count(), c.normals);
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (std::size_t i = 0; i < t.size(); ++i) {
            const face& f = c.faces[i / 2];
            const vector& a = c.positions[static_cast<std::size_t>(f.vertex_indices[0])];
            const vector& b = c.positions[static_cast<std::size_t>(f.vertex_indices[1])];
            const vector& d = c.positions[static_cast<std::size_t>(f.vertex_indices[2])];
            const vector face_normal = cross_product(b - a, d - a).get_normalized();
            for (int k = 0; k < 3; ++k) {
                const int corner = corners[i % 2][k];
                EXPECT_EQ(t[i].position(k), c.positions[static_cast<std::size_t>(f.vertex_indices[corner])])
                    << "triangle " << i << " corner " << k;
                EXPECT_EQ(t[i].uv(k).u, f.uv_list[corner].u) << "triangle " << i << " corner " << k;
                EXPECT_EQ(t[i].uv(k).v, f.uv_list[corner].v) << "triangle " << i << " corner " << k;
                EXPECT_TRUE(geometry_near(t[i].normal(k), face_normal))
                    << "triangle " << i << " corner " << k << ": " << t[i].normal(k);
            }
        }
    }
}

TEST(polygon_mesh_render_geometry_test, triangles_are_appended_after_those_already_held)
{
    const auto mesh = make_mesh(square, {uv_quad(0, 1, 2, 3)});
    rendering_scene_data data;
    build_polygon_mesh_render_data(*mesh, data);
    build_polygon_mesh_render_data(*mesh, data);
    EXPECT_EQ(data.triangles().size(), 4u);
}

} // namespace
} // namespace pelarn::test
