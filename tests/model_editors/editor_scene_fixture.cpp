/*
 * Builds small scenes with hand-checkable coordinates and reads back what editors did to them.
 * Both builders hand their object to the document, hang it in the model tree and clear the history
 * last, so building the scene leaves no undo step for a test to count. grid_index depends on the
 * row by row order in which add_square_grid writes its vertices.
 */
#include "model_editors/editor_scene_fixture.h"

#include <cmath>
#include <cstring>

#include "core/document.h"
#include "core/history.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"

namespace pelarn::test {

polygon_mesh* add_square_grid(int n, float spacing, model* parent)
{
    auto* mesh = new polygon_mesh();
    const float h = static_cast<float>(n) * spacing / 2.0f;
    {
        polygon_mesh_elements e(mesh);
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                e.vertices().emplace_back(vector(static_cast<float>(x) * spacing - h, static_cast<float>(y) * spacing - h, 0.0f));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The corners run counter-clockwise seen from +z, starting at the lower left one.
                // With n = 4, x = y = 1 gives a = 6 and the quad 6, 7, 12, 11.
                const int a = y * (n + 1) + x;
                e.faces().emplace_back(a, a + 1, a + n + 2, a + n + 1, nullptr, false);
            }
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    (parent ? parent : model::root())->add_child(mesh);
    history::instance().clear();
    return mesh;
}

skeleton* add_joint_chain(const std::vector<vector>& points)
{
    auto* s = new skeleton();
    document::instance().add_data(s);
    model::root()->add_child(s);
    {
        skeleton_elements edit(*s);
        joint* previous = nullptr;
        for (const vector& p : points) {
            auto* j = new joint(*s, p);
            // Only the first point has no previous joint and becomes the root; an empty list
            // leaves a skeleton without joints.
            if (previous)
                previous->add_child(j, true);
            else
                edit.add_root(j);
            previous = j;
        }
    }
    history::instance().clear();
    return s;
}

std::vector<trs_transform> joint_transforms(const skeleton& s)
{
    std::vector<trs_transform> list;
    for (const joint* j : s.joints()) list.push_back(j->transform());
    return list;
}

bool same_transform_bits(const std::vector<trs_transform>& a, const std::vector<trs_transform>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Plain float arrays leave no padding for memcmp to read. Unlike ==, it tells 0.0 from
        // -0.0.
        const float fa[] = {a[i].translation.x, a[i].translation.y, a[i].translation.z, a[i].rotation.w,
                            a[i].rotation.v.x,  a[i].rotation.v.y,  a[i].rotation.v.z,  a[i].scale.x,
                            a[i].scale.y,       a[i].scale.z};
        const float fb[] = {b[i].translation.x, b[i].translation.y, b[i].translation.z, b[i].rotation.w,
                            b[i].rotation.v.x,  b[i].rotation.v.y,  b[i].rotation.v.z,  b[i].scale.x,
                            b[i].scale.y,       b[i].scale.z};
        if (std::memcmp(fa, fb, sizeof fa) != 0) return false;
    }
    return true;
}

int grid_index(int n, float spacing, float x, float y)
{
    const float h = static_cast<float>(n) * spacing / 2.0f;
    // Rounding absorbs float error. For n = 4, spacing 10 and (10, 0), h is 20: column 3, row 2,
    // index 13. Points outside the grid are not caught.
    const int column = static_cast<int>(std::lround((x + h) / spacing));
    const int row = static_cast<int>(std::lround((y + h) / spacing));
    return row * (n + 1) + column;
}

} // namespace pelarn::test
