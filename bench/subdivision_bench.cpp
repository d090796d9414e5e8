// Subdivision of the display mesh, levels 1 to 4, of a grid of 100 x 100 quads.
// "subdivide" times the passes alone, each run into a new display mesh (a copy of the
// mesh's arrays, then all passes of the level), as a first rebuild does. "rebuild" times the
// whole update of a mesh's display mesh with its normals, as every edit of a
// subdivided mesh runs it again into the storage of the last one.
//
// Built a second time as subdivision_osd_bench where OpenSubdiv is installed: that
// program also times OpenSubdiv's uniform Catmull-Clark refinement of the same mesh
// to the same level (topology from the face list, then the positions of every level)
// and prints the ratios of our two times to it per level (the rebuild does more: it
// also derives the normals). OpenSubdiv serves only as a yard
// stick here; the program never links it.
//
// Our subdivision runs on as many threads as the mesh is worth, up to one per hardware
// thread; OpenSubdiv's refinement here runs on one. --subdivision_threads=N caps ours
// at N threads (1 gives the one-thread figures).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "models/inner_mesh.h"
#include "models/mesh_subdivision.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"

#ifdef PELARN_COMPARE_OPENSUBDIV
#include <cstdio>
#include <map>
#include <string>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#endif

namespace {

constexpr int grid_cells = 100;  // per side: 10,000 quads
constexpr int min_level = 1;
constexpr int max_level = 4;

const pelarn::polygon_mesh& grid()
{
    static const std::unique_ptr<pelarn::polygon_mesh> mesh = pelarn::new_rectangle_mesh(
        pelarn::vector(), pelarn::vector(100.0f, 0.0f, 100.0f), grid_cells, grid_cells);
    return *mesh;
}

void count_faces(benchmark::State& state, std::size_t faces_per_run)
{
    state.counters["faces"] = static_cast<double>(faces_per_run);
    state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces_per_run) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void subdivide(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    // The grid is made before the clock runs: made in the first timed run (of the first
    // benchmark of the program), it more than doubled that run.
    const pelarn::polygon_mesh& mesh = grid();
    std::size_t faces = 0;
    for (auto _ : state) {
        pelarn::inner_mesh display;
        display.copy_from(&mesh);
        display.subdivide(level);
        benchmark::DoNotOptimize(display.faces().data());
        faces = display.faces().size();
    }
    count_faces(state, faces);
}

void rebuild(benchmark::State& state)
{
    pelarn::polygon_mesh mesh(grid());
    mesh.set_subdiv_level(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        mesh.update_inner_mesh(pelarn::polygon_mesh::inner_all);
        benchmark::DoNotOptimize(mesh.inner_mesh().faces().data());
    }
    count_faces(state, mesh.inner_mesh().faces().size());
}

#ifdef PELARN_COMPARE_OPENSUBDIV

namespace osd = OpenSubdiv::Far;
namespace sdc = OpenSubdiv::Sdc;

// A position as OpenSubdiv's primvar refiner wants it.
struct point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    void Clear(void* = nullptr) { x = y = z = 0.0f; }
    void AddWithWeight(const point& p, float w)
    {
        x += w * p.x;
        y += w * p.y;
        z += w * p.z;
    }
};

void opensubdiv_refine(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const pelarn::polygon_mesh& mesh = grid();
    std::vector<int> corner_counts;
    std::vector<int> corners;
    for (const pelarn::face& f : mesh.faces()) {
        corner_counts.push_back(f.angle_count);
        for (int k = 0; k < f.angle_count; ++k) corners.push_back(f.vertex_indices[k]);
    }
    std::vector<point> coarse;
    for (const pelarn::vertex& v : mesh.vertices()) coarse.push_back({v.pos.x, v.pos.y, v.pos.z});

    osd::TopologyDescriptor descriptor;
    descriptor.numVertices = mesh.vertex_count();
    descriptor.numFaces = mesh.face_count();
    descriptor.numVertsPerFace = corner_counts.data();
    descriptor.vertIndicesPerFace = corners.data();
    sdc::Options options;
    options.SetVtxBoundaryInterpolation(sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    const osd::TopologyRefinerFactory<osd::TopologyDescriptor>::Options factory_options(sdc::SCHEME_CATMARK, options);

    std::size_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<osd::TopologyRefiner> refiner(
            osd::TopologyRefinerFactory<osd::TopologyDescriptor>::Create(descriptor, factory_options));
        refiner->RefineUniform(osd::TopologyRefiner::UniformOptions(level));
        std::vector<point> points(refiner->GetNumVerticesTotal());
        std::copy(coarse.begin(), coarse.end(), points.begin());
        osd::PrimvarRefiner primvars(*refiner);
        point* source = points.data();
        for (int l = 1; l <= level; ++l) {
            point* target = source + refiner->GetLevel(l - 1).GetNumVertices();
            primvars.Interpolate(l, source, target);
            source = target;
        }
        benchmark::DoNotOptimize(points.data());
        faces = static_cast<std::size_t>(refiner->GetLevel(level).GetNumFaces());
    }
    count_faces(state, faces);
}
BENCHMARK(opensubdiv_refine)->DenseRange(min_level, max_level)->Unit(benchmark::kMillisecond);

// Prints the usual table, then per level the time of our passes over OpenSubdiv's.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the run; it is reported after them.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            times_[name] = run.GetAdjustedRealTime();
            cpu_times_[name] = run.GetAdjustedCPUTime();
        }
    }

    void print_ratios() const
    {
        for (const char* ours_name : {"subdivide", "rebuild"}) {
            std::printf("\n%s / opensubdiv_refine (below 1: ours is faster)\n", ours_name);
            for (int level = min_level; level <= max_level; ++level) {
                const std::string ours = std::string(ours_name) + "/" + std::to_string(level);
                const std::string theirs = "opensubdiv_refine/" + std::to_string(level);
                if (times_.count(ours) == 0 || times_.count(theirs) == 0) continue;
                // On a busy machine the processor time, which leaves out the waits for
                // a core, is the steadier of the two.
                std::printf("level %d: %.3f ms / %.3f ms = %.2f (processor time %.3f ms / %.3f ms = %.2f)\n", level,
                            times_.at(ours), times_.at(theirs), times_.at(ours) / times_.at(theirs),
                            cpu_times_.at(ours), cpu_times_.at(theirs), cpu_times_.at(ours) / cpu_times_.at(theirs));
            }
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> cpu_times_;
};

#endif

// Registered last, so that OpenSubdiv's refinement runs first, on a heap that no run of
// ours has used yet: its time depends on what the heap holds (run after ours it came out
// a third slower), and the yard stick should not be read in our favour.
BENCHMARK(subdivide)->DenseRange(min_level, max_level)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuild)->DenseRange(min_level, max_level)->Unit(benchmark::kMillisecond);

} // namespace

#ifdef PELARN_COMPARE_OPENSUBDIV
// Takes --subdivision_threads=N out of the arguments before the benchmark library sees them.
void take_thread_limit(int& argc, char** argv)
{
    const std::string flag = "--subdivision_threads=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, flag.size(), flag) == 0)
            pelarn::mesh_subdivision::set_thread_limit(std::stoi(arg.substr(flag.size())));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

int main(int argc, char** argv)
{
    take_thread_limit(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
#endif
