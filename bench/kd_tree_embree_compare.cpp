// Our kd-tree tracer against Embree on the same meshes and the very same rays,
// single-threaded: build time, rays per second, and our rate as a fraction of
// Embree's. Embree is a yardstick only; the program never links it.
//
// Run by hand: kd_tree_embree_compare [repetitions [scene ...]]; naming scenes runs
// only those.
#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kd_tree_bench_scenes.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/triangles_kd_tree.h"

namespace {

using namespace pelarn;
using namespace pelarn::bench;
using clock_type = std::chrono::steady_clock;

// The best of `repetitions` timings of `run`, in seconds: the least disturbed one.
double best_seconds(int repetitions, const std::function<void()>& run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repetitions; ++i) {
        const auto start = clock_type::now();
        run();
        best = std::min(best, std::chrono::duration<double>(clock_type::now() - start).count());
    }
    return best;
}

class embree_scene {
public:
    embree_scene(RTCDevice device, const std::vector<rendering_triangle>& triangles)
    {
        scene_ = rtcNewScene(device);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), triangles.size() * 3));
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangles.size()));
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                const vector& p = triangles[i].positions[c];
                vertices[9 * i + 3 * c + 0] = p.x;
                vertices[9 * i + 3 * c + 1] = p.y;
                vertices[9 * i + 3 * c + 2] = p.z;
                indices[3 * i + c] = static_cast<unsigned>(3 * i + c);
            }
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene_, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene_);
    }
    embree_scene(const embree_scene&) = delete;
    embree_scene& operator=(const embree_scene&) = delete;
    ~embree_scene() { rtcReleaseScene(scene_); }

    // The nearest hit's primitive index per ray, -1 for a miss; hits nearer than the
    // renderer's minimum distance are ignored as our tracer ignores them.
    void trace(const std::vector<bench_ray>& rays, std::vector<long>& found) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (std::size_t i = 0; i < rays.size(); ++i) {
            RTCRayHit rh;
            rh.ray.org_x = rays[i].origin.x;
            rh.ray.org_y = rays[i].origin.y;
            rh.ray.org_z = rays[i].origin.z;
            rh.ray.dir_x = rays[i].direction.x;
            rh.ray.dir_y = rays[i].direction.y;
            rh.ray.dir_z = rays[i].direction.z;
            rh.ray.tnear = ray_tracer::min_distance;
            rh.ray.tfar = std::numeric_limits<float>::infinity();
            rh.ray.mask = 0xffffffffu;
            rh.ray.flags = 0;
            rh.ray.time = 0.0f;
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene_, &context, &rh);
            found[i] = rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : static_cast<long>(rh.hit.primID);
        }
    }

private:
    RTCScene scene_;
};

void compare(const char* name, const std::vector<rendering_triangle>& triangles, int repetitions)
{
    const bounding_box box = bounds_of(triangles);
    triangles_kd_tree tree;
    const double our_build = best_seconds(repetitions, [&] {
        tree.build(triangles, box, rendering_scene_data::kd_tree_leaf_size,
                   rendering_scene_data::kd_tree_automatic_depth);
    });

    // One build thread, as our build has.
    RTCDevice device = rtcNewDevice("threads=1");
    embree_scene* es = nullptr;
    const double embree_build = best_seconds(repetitions, [&] {
        delete es;
        es = new embree_scene(device, triangles);
    });

    std::printf("%s: %zu triangles; build ours %.3f s, Embree %.3f s (Embree/ours %.3f); ours holds %.1f bytes a "
                "triangle\n",
                name, triangles.size(), our_build, embree_build, embree_build / our_build,
                static_cast<double>(tree.memory_bytes()) / static_cast<double>(triangles.size()));

    struct ray_set {
        const char* name;
        std::vector<bench_ray> rays;
    };
    const ray_set sets[] = {{"coherent primary rays", camera_rays(1024)},
                            {"incoherent random rays", random_rays(1 << 20)}};
    rendering_scene scene(1u);
    ray_tracer tracer(tree);
    for (const ray_set& set : sets) {
        std::vector<long> ours(set.rays.size());
        std::vector<long> theirs(set.rays.size());
        // Both sides of every face: Embree culls none.
        const double our_time = best_seconds(repetitions, [&] {
            for (std::size_t i = 0; i < set.rays.size(); ++i) {
                const bench_ray& r = set.rays[i];
                ray_hit hit;
                ours[i] = tracer.intersect(hit, r.origin, r.direction, ray_tracer::both_faces, scene)
                              ? static_cast<long>(hit.triangle - triangles.data())
                              : -1;
            }
        });
        const double embree_time = best_seconds(repetitions, [&] { es->trace(set.rays, theirs); });
        std::size_t same = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
            same += ours[i] == theirs[i] ? 1 : 0;
        const double n = static_cast<double>(set.rays.size());
        std::printf("  %-24s ours %8.3f Mrays/s  Embree %8.3f Mrays/s  ours/Embree %.3f  (same hit for %.4f%%)\n",
                    set.name, n / our_time * 1e-6, n / embree_time * 1e-6, embree_time / our_time,
                    100.0 * static_cast<double>(same) / n);
    }
    delete es;
    rtcReleaseDevice(device);
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const struct {
        const char* name;
        std::vector<rendering_triangle> (*make)();
    } scenes[] = {{"sphere_100k", [] { return sphere_mesh(250, 200); }},
                  {"sphere_1M", [] { return sphere_mesh(1000, 500); }},
                  {"soup_100k", [] { return random_mesh(100000); }},
                  {"soup_1M", [] { return random_mesh(1000000); }}};
    for (const auto& scene : scenes) {
        const bool wanted = argc <= 2 || std::any_of(argv + 2, argv + argc, [&](const char* arg) {
                                return std::string(arg) == scene.name;
                            });
        if (wanted)
            compare(scene.name, scene.make(), repetitions);
    }
    return 0;
}
