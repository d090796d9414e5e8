// Skin deformation of a 100,000-vertex mesh bound to a skeleton of 50 joints: the
// time per pose, for the deformation alone (linear blend, normals) and for a whole
// joint edit (snapshots of the joints and of the mesh, deformation, the mesh's diff).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "core/quaternion.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skin/smooth_skin_binder.h"

namespace {

using namespace pelarn;

// 317 x 317 vertices: 100,489.
constexpr int grid_side = 317;
constexpr float grid_spacing = 1.0f;
// A root and seven branches of seven joints: 50 joints, none deeper than 7.
constexpr int branch_count = 7;
constexpr int branch_length = 7;

// The bones are laid in the plane of the grid and the mesh is bound in that flat pose, so the
// constructor must finish both before it binds.
struct skinned_scene {
    skinned_scene()
    {
        const float extent = grid_side * grid_spacing;
        {
            // The inner block ends this edit, and so runs its destructor, before the mesh is built
            // and bound.
            skeleton_elements edit(bones);
            auto* root_joint = new joint(bones, vector(extent / 2, extent / 2, 0));
            edit.add_root(root_joint);
            for (int b = 0; b < branch_count; ++b) {
                // Branches are spread evenly over a full turn: b = 0 points along +x and the next
                // lies about 51.4 degrees further.
                const float angle = 6.2831853f * b / branch_count;
                joint* previous = root_joint;
                for (int k = 1; k <= branch_length; ++k) {
                    // The last joint of a branch sits at 0.07 * 7 = 0.49 of the extent, about
                    // 155.3 from the root at 158.5, so every joint stays within the grid, which
                    // runs from 0 to 316.
                    const float r = extent * 0.07f * k;
                    auto* j = new joint(bones, vector(extent / 2 + r * std::cos(angle), extent / 2 + r * std::sin(angle),
                                                      0.0f));
                    previous->add_child(j, true);
                    previous = j;
                }
            }
        }
        {
            polygon_mesh_elements e(&mesh);
            e.vertices().reserve(grid_side * grid_side);
            for (int y = 0; y < grid_side; ++y) {
                for (int x = 0; x < grid_side; ++x) e.vertices().emplace_back(vector(x * grid_spacing, y * grid_spacing, 0));
            }
            for (int y = 0; y + 1 < grid_side; ++y) {
                for (int x = 0; x + 1 < grid_side; ++x) {
                    // Vertices are stored row by row, so a + grid_side is the vertex one row up.
                    // The first quad is 0, 1, 318, 317, its corners taken in order around the
                    // edge.
                    const int a = y * grid_side + x;
                    e.faces().emplace_back(a, a + 1, a + grid_side + 1, a + grid_side, nullptr, false);
                }
            }
            mesh.build_edges({});
        }
        mesh.set_bound_skeleton(&bones);
        smooth_skin_binder binder;
        binder.set_max_joint(4);
        binder.set_falloff_rate(2.0f);
        mesh.bind_skeleton(binder);
    }

    // Turns every joint by an angle that depends on the pose number.
    void pose(std::vector<joint*> joints, int n)
    {
        for (std::size_t i = 0; i < joints.size(); ++i) {
            trs_transform t = joints[i]->transform();
            // The angle runs from -6 to 6 in steps of 2: at n = 0 joint 0 gets -6 and joint 3 gets
            // 0. It replaces the old rotation instead of adding to it, so poses repeat every 7
            // numbers and consecutive ones differ at every joint.
            t.rotation = quaternion::from_rotation(2.0f * ((n + i) % 7) - 6.0f, vector(0, 0, 1));
            joints[i]->set_transform(t);
        }
    }

    // Declared before the mesh, which is given its address, so that it is destroyed after it.
    skeleton bones;
    polygon_mesh mesh;
};

skinned_scene& scene()
{
    // Built on the first call and shared by both benchmarks, which call it ahead of their timed
    // loops; the last pose carries over.
    static skinned_scene s;
    return s;
}

void BM_deform_only(benchmark::State& state)
{
    skinned_scene& s = scene();
    int n = 0;
    for (auto _ : state) {
        // Setting the joints is kept off the clock, leaving only deform() timed.
        state.PauseTiming();
        s.pose(s.bones.joints(), n++);
        state.ResumeTiming();
        s.mesh.deform();
        benchmark::DoNotOptimize(s.mesh.vertices().data());
    }
    state.counters["vertices"] = s.mesh.vertex_count();
    state.counters["joints"] = static_cast<double>(s.bones.joints().size());
}
BENCHMARK(BM_deform_only)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_pose_edit(benchmark::State& state)
{
    skinned_scene& s = scene();
    int n = 0;
    for (auto _ : state) {
        // Made anew in each iteration, so its constructor and destructor are timed with the pose.
        skeleton_elements edit(s.bones);
        s.pose(edit.joints(), n++);
    }
}
BENCHMARK(BM_pose_edit)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
