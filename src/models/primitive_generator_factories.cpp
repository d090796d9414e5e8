/*
 * Turns the shape generators, which only append to bare vertex and face lists, into finished
 * meshes. Each factory wraps one generator call in a lambda and hands it to make_mesh, which
 * creates the mesh, lets the lambda fill its lists and then builds the edges. The arguments go
 * through unchecked: a division below 1 makes the generator append nothing, so the caller gets a
 * mesh without vertices or faces, not a null pointer.
 */
#include "models/primitive_generator_factories.h"

#include <vector>

#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generators.h"

namespace pelarn {

namespace {

// Fills a new mesh in one edit: the generator's vertices and faces, then the edges.
template <typename Generate>
std::unique_ptr<polygon_mesh> make_mesh(Generate generate)
{
    std::unique_ptr<polygon_mesh> mesh(new polygon_mesh());
    {
        // The inner block ends this object's life before the mesh is returned, while build_edges
        // still runs inside it.
        polygon_mesh_elements elements(mesh.get());
        generate(elements.vertices(), elements.faces());
        // Must follow generate, since the edges come from the faces. The list is for free edges,
        // and a primitive has none.
        mesh->build_edges(std::vector<edge>());
    }
    return mesh;
}

} // namespace

std::unique_ptr<polygon_mesh> new_rectangle_mesh(const vector& pos, const vector& size, int divx, int divz)
{
    return make_mesh([&](std::vector<vertex>& v, std::vector<face>& f) { rectangle_mesh(v, f, pos, size, divx, divz); });
}

std::unique_ptr<polygon_mesh> new_box_mesh(const vector& pos, const vector& size, int divx, int divy, int divz)
{
    return make_mesh(
        [&](std::vector<vertex>& v, std::vector<face>& f) { box_mesh(v, f, pos, size, divx, divy, divz); });
}

std::unique_ptr<polygon_mesh> new_circle_mesh(const vector& pos, const vector& size, int divx, int divz)
{
    return make_mesh([&](std::vector<vertex>& v, std::vector<face>& f) { circle_mesh(v, f, pos, size, divx, divz); });
}

std::unique_ptr<polygon_mesh> new_sphere_mesh(const vector& pos, const vector& size, int divx, int divy)
{
    return make_mesh([&](std::vector<vertex>& v, std::vector<face>& f) { sphere_mesh(v, f, pos, size, divx, divy); });
}

std::unique_ptr<polygon_mesh> new_cylinder_mesh(const vector& pos, const vector& size, int divx, int divy,
                                                int divz)
{
    return make_mesh(
        [&](std::vector<vertex>& v, std::vector<face>& f) { cylinder_mesh(v, f, pos, size, divx, divy, divz); });
}

std::unique_ptr<polygon_mesh> new_corn_mesh(const vector& pos, const vector& size, int divx, int divy, int divz)
{
    return make_mesh(
        [&](std::vector<vertex>& v, std::vector<face>& f) { corn_mesh(v, f, pos, size, divx, divy, divz); });
}

std::unique_ptr<polygon_mesh> new_ring_mesh(const vector& pos, const vector& size, int divx, int divy)
{
    return make_mesh([&](std::vector<vertex>& v, std::vector<face>& f) { ring_mesh(v, f, pos, size, divx, divy); });
}

} // namespace pelarn
