// Our kd-tree tracer against Embree on the same meshes and the very same rays,
// single-threaded: build time, rays per second, and our rate as a fraction of
// Embree's. Embree is a yardstick only; the program never links it.
//
// The build rows time like against like: a new tree of ours against Embree's scene
// commit alone (its BVH build), both from triangle arrays made before the clock
// starts (ours the renderer's records, Embree's its vertex and index buffers, filled
// and attached untimed), on one thread each. "cold" is one build per fresh process of
// this program (started again with --cold_build SIDE SCENE), rounds taking turns which
// side goes first; "warm" is a build in a process that has built before (the last
// tree or scene dropped untimed just before), sides alternating. Each row is the
// median of the rounds; the ratio is Embree/ours (above 1: ours is faster). Both
// sides ask for transparent huge pages for their large arrays (ours through its
// allocator, Embree by default on Linux): the growth of the process's huge pages over
// each build is printed beside it, as the kernel reports it (in a warm round a side
// may build into huge pages its last structure left behind, and show less).
//
// Run by hand: kd_tree_embree_compare [rounds [scene ...]] (rounds: at least 5, the
// default); naming scenes runs only those.
#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fresh_process.h"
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
                const vector& p = triangles[i].position(c);
                vertices[9 * i + 3 * c + 0] = p.x;
                vertices[9 * i + 3 * c + 1] = p.y;
                vertices[9 * i + 3 * c + 2] = p.z;
                indices[3 * i + c] = static_cast<unsigned>(3 * i + c);
            }
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene_, geometry);
        rtcReleaseGeometry(geometry);
    }
    embree_scene(const embree_scene&) = delete;
    embree_scene& operator=(const embree_scene&) = delete;
    ~embree_scene() { rtcReleaseScene(scene_); }

    // Builds the scene's BVH over the buffers filled by the constructor: what the
    // build rows time of Embree.
    void commit() { rtcCommitScene(scene_); }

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
            rh.ray.tnear = 0.0f;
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

// One build thread, as our build has.
RTCDevice new_embree_device() { return rtcNewDevice("threads=1"); }

// One build's wall time and the huge pages the built structure added, in KiB.
struct build_figures {
    double seconds = 0.0;
    long huge_kib = 0;
};

build_figures build_ours(triangles_kd_tree& tree, const std::vector<rendering_triangle>& triangles,
                         const bounding_box& box)
{
    const long huge_before = huge_page_kib();
    const auto start = clock_type::now();
    tree.build(triangles, box, rendering_scene_data::kd_tree_leaf_size, rendering_scene_data::kd_tree_automatic_depth);
    build_figures f;
    f.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    f.huge_kib = huge_page_kib() - huge_before;
    return f;
}

build_figures build_embree(embree_scene& scene)
{
    const long huge_before = huge_page_kib();
    const auto start = clock_type::now();
    scene.commit();
    build_figures f;
    f.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    f.huge_kib = huge_page_kib() - huge_before;
    return f;
}

// The child of a cold round: one build of one side in this fresh process, printed.
int cold_build(const std::string& side, const std::vector<rendering_triangle>& triangles)
{
    build_figures f;
    if (side == "ours") {
        const bounding_box box = bounds_of(triangles);
        triangles_kd_tree tree;
        f = build_ours(tree, triangles, box);
    } else if (side == "embree") {
        RTCDevice device = new_embree_device();
        {
            embree_scene scene(device, triangles);
            f = build_embree(scene);
        }
        rtcReleaseDevice(device);
    } else {
        std::fprintf(stderr, "unknown side %s\n", side.c_str());
        return 2;
    }
    std::printf("build_seconds %.9f\nhuge_kib %ld\n", f.seconds, f.huge_kib);
    return 0;
}

void print_build_row(const char* kind, const std::vector<double>& ours, const std::vector<double>& theirs,
                     const std::vector<double>& our_huge, const std::vector<double>& their_huge)
{
    const double o = median_of(ours);
    const double t = median_of(theirs);
    std::printf("  build %-4s ours %.3f s (1 thread, huge pages +%.0f MiB), Embree %.3f s (1 thread, huge pages "
                "+%.0f MiB), median of %zu; Embree/ours %.3f (above 1: ours is faster)\n",
                kind, o, median_of(our_huge) / 1024.0, t, median_of(their_huge) / 1024.0, ours.size(), t / o);
}

void compare(const char* name, const std::vector<rendering_triangle>& triangles, int rounds)
{
    const bounding_box box = bounds_of(triangles);
    const std::string self = own_program_path();

    // Cold: each build the first of a fresh process, the sides taking turns to go first.
    std::vector<double> cold_ours, cold_theirs, cold_our_huge, cold_their_huge;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool ours = (k == 0) == (r % 2 == 0);
            const std::string out = run_child_or_die(self, {"--cold_build", ours ? "ours" : "embree", name});
            (ours ? cold_ours : cold_theirs).push_back(value_after_or_die(out, "build_seconds "));
            (ours ? cold_our_huge : cold_their_huge).push_back(value_after_or_die(out, "huge_kib "));
        }
    }

    // Warm: a new tree or scene each round, the last one dropped untimed just before.
    RTCDevice device = new_embree_device();
    std::unique_ptr<triangles_kd_tree> tree;
    std::unique_ptr<embree_scene> es;
    std::vector<double> warm_ours, warm_theirs, warm_our_huge, warm_their_huge;
    // One untimed build of each first: "warm" means built before in this process.
    for (int r = -1; r < rounds; ++r) {
        build_figures o;
        build_figures t;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (r % 2 == 0)) {
                tree.reset();
                tree = std::make_unique<triangles_kd_tree>();
                o = build_ours(*tree, triangles, box);
            } else {
                es.reset();
                es = std::make_unique<embree_scene>(device, triangles);
                t = build_embree(*es);
            }
        }
        if (r < 0) continue;
        warm_ours.push_back(o.seconds);
        warm_our_huge.push_back(static_cast<double>(o.huge_kib));
        warm_theirs.push_back(t.seconds);
        warm_their_huge.push_back(static_cast<double>(t.huge_kib));
    }

    std::printf("%s: %zu triangles; ours holds %.1f bytes a triangle\n", name, triangles.size(),
                static_cast<double>(tree->memory_bytes()) / static_cast<double>(triangles.size()));
    print_build_row("cold", cold_ours, cold_theirs, cold_our_huge, cold_their_huge);
    print_build_row("warm", warm_ours, warm_theirs, warm_our_huge, warm_their_huge);
    std::fflush(stdout);

    struct ray_set {
        const char* name;
        std::vector<bench_ray> rays;
    };
    const ray_set sets[] = {{"coherent primary rays", camera_rays(1024)},
                            {"incoherent random rays", random_rays(1 << 20)}};
    const int repetitions = 3;
    rendering_scene scene(1u);
    ray_tracer tracer(*tree);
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
    es.reset();
    rtcReleaseDevice(device);
}

} // namespace

int main(int argc, char** argv)
{
    const struct {
        const char* name;
        std::vector<rendering_triangle> (*make)();
    } scenes[] = {{"sphere_100k", [] { return sphere_mesh(250, 200); }},
                  {"sphere_1M", [] { return sphere_mesh(1000, 500); }},
                  {"soup_100k", [] { return random_mesh(100000); }},
                  {"soup_1M", [] { return random_mesh(1000000); }}};
    if (argc == 4 && std::string(argv[1]) == "--cold_build") {
        for (const auto& scene : scenes)
            if (std::string(argv[3]) == scene.name) return cold_build(argv[2], scene.make());
        std::fprintf(stderr, "unknown scene %s\n", argv[3]);
        return 2;
    }
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;
    std::printf("build rows: one thread each side; %s; machine shared with other work: pin with taskset\n",
                heap_pages_setting().c_str());
    for (const auto& scene : scenes) {
        const bool wanted = argc <= 2 || std::any_of(argv + 2, argv + argc, [&](const char* arg) {
                                return std::string(arg) == scene.name;
                            });
        if (wanted)
            compare(scene.name, scene.make(), rounds);
    }
    return 0;
}
