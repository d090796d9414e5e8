// Subdivision of the display mesh, levels 1 to 4, of a grid of 100 x 100 quads.
// "subdivide" times the passes alone, each run into a new display mesh (a copy of the
// mesh's arrays, then all passes of the level), as a first rebuild does; the display
// mesh dropped by the run before leaves its record storage to it where the program keeps
// that (up to the heap's allowance for free memory: levels 1 to 3 here, while level 4's
// records go back to the system and come new each run, as OpenSubdiv's tables larger
// than a heap block do). "rebuild" times the
// whole update of a mesh's display mesh with its normals, as every edit of a
// subdivided mesh runs it again into the storage of the last one.
//
// Each case runs at one thread and at the processors the process may use (taskset
// narrows them; --subdivision_threads=N asks for N instead), and prints the threads a
// run takes ("threads", as the case ends): a level too small to be worth splitting,
// or a machine busy with other work, gets fewer.
// Every case is warmed up first and then repeated for at least a second, three times,
// and its median wall time stands for it: these are the warm rows. The first-run rows
// ("first run level ...", printed last) time one run in each of several fresh
// processes of this program (--first_runs=N of them per side, 5 by default, 0 for
// none), so that nothing is reused: neither heap, pages nor a thread pool of a run
// before; each side's median and the process's peak resident memory are printed.
// Beside each "subdivide" first-run row, "subdivide with normals" is the program's own
// path in the same kind of process: a mesh's first rebuild, a new display mesh read
// from the mesh's arrays with every normal derived (--first_run=normals,LEVEL,THREADS).
//
// Built a second time as subdivision_osd_bench where OpenSubdiv is installed: that
// program also times OpenSubdiv's uniform Catmull-Clark refinement of the same mesh
// to the same level (topology from the face list, then the positions of every level),
// the counterpart of "subdivide", in the warm and the first-run rows; and, as the
// counterpart of "rebuild" (an unchanged mesh whose points move), OpenSubdiv's
// interpolation of every level's points on a refiner and an array it keeps
// ("opensubdiv_interpolate"; our rebuild derives the normals besides). It prints a line
// per level and thread count with the ratio of our wall time to its. OpenSubdiv's
// uniform refinement has no threaded path, so it runs on one thread in every row; its
// thread count is printed beside ours, and a row whose sides ran on different thread
// counts says in its name that it is no like-for-like ratio (only the one-thread rows
// are). The comparison is fair in what the two share:
// the same warm-up (or none), the same heap, and the same kind of pages (the program
// starts itself again with glibc's heap on transparent huge pages, as our arrays are,
// unless --small_pages is given, which turns huge pages off for the process and the
// processes it starts: our arrays ask for them of their own accord). What each timed
// run of "subdivide" and "opensubdiv_refine" holds: ours, the copy of the grid's
// records, all passes and the records of the last level (its vertices, its edges with
// their ends and its faces with their corners, edges and corner uvs), then the display
// mesh dropped; OpenSubdiv's, its topology from the face list, every level's topology
// (the last with its edges too: 5,123,200 at level 4, as ours), the points of every
// level, then all of it dropped. Neither side works out texture coordinates: the grid
// has none, so our quads keep blank uv points, and OpenSubdiv's refinement here has no
// face-varying channel. --side=ours or --side=opensubdiv runs one side only;
// --fresh_processes=N runs each side alone in a process of its own, N rounds taking
// turns which side goes first, prints every round's ratios and both sides' peak
// resident memory, and at the end each row's median ratio over the rounds on a line of
// its own ("median ratio ..."). A process of either kind that fails ends the program
// with an error. OpenSubdiv serves only as a yard stick here; the program never links
// it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "fresh_process.h"
#include "models/inner_mesh.h"
#include "models/mesh_subdivision.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "util/parallel_parts.h"

#ifdef PELARN_COMPARE_OPENSUBDIV
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#endif

namespace {

constexpr int grid_cells = 100;  // per side: 10,000 quads
constexpr int min_level = 1;
constexpr int max_level = 4;
// Each case: warmed up this long, then at least `min_seconds` of runs, `repetitions` times.
constexpr double warm_up_seconds = 0.5;
constexpr double min_seconds = 1.0;
constexpr int repetitions = 3;

const pelarn::polygon_mesh& grid()
{
    static const std::unique_ptr<pelarn::polygon_mesh> mesh = pelarn::new_rectangle_mesh(
        pelarn::vector(), pelarn::vector(100.0f, 0.0f, 100.0f), grid_cells, grid_cells);
    return *mesh;
}

// The quads of the grid at `level`.
std::size_t quads_at(int level)
{
    return static_cast<std::size_t>(grid_cells) * grid_cells << (2 * level);
}

void count_faces(benchmark::State& state, std::size_t faces_per_run, int threads)
{
    state.counters["faces"] = static_cast<double>(faces_per_run);
    state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces_per_run) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

// The threads a run of `level` takes now: what the level is worth, on the processors
// other work leaves free.
int threads_taken(int level)
{
    return std::min(pelarn::mesh_subdivision::threads_for(quads_at(level)), pelarn::idle_hardware_threads());
}

// Our runs capped at the case's thread count for as long as the case runs.
class thread_cap {
public:
    explicit thread_cap(int threads) { pelarn::mesh_subdivision::set_thread_limit(threads); }
    ~thread_cap() { pelarn::mesh_subdivision::set_thread_limit(0); }
    thread_cap(const thread_cap&) = delete;
    thread_cap& operator=(const thread_cap&) = delete;
};

// One run of "subdivide": a new display mesh of the grid, all passes of the level;
// the faces of the last level.
std::size_t subdivide_once(const pelarn::polygon_mesh& mesh, int level)
{
    pelarn::inner_mesh display;
    display.copy_from(&mesh);
    display.subdivide(level);
    benchmark::DoNotOptimize(display.faces().data());
    return display.faces().size();
}

// What a mesh's first rebuild at `level` makes: a new display mesh read from the mesh's
// own arrays, all passes, and every normal and crease flag.
std::size_t subdivide_with_normals_once(const pelarn::polygon_mesh& mesh, int level)
{
    pelarn::inner_mesh display;
    display.set_crease_angle(mesh.crease_angle());
    display.subdivide_and_calc_normals_from(mesh, level);
    benchmark::DoNotOptimize(display.faces().data());
    return display.faces().size();
}

void subdivide(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const thread_cap cap(static_cast<int>(state.range(1)));
    // The grid is made before the clock runs: made in the first timed run (of the first
    // benchmark of the program), it more than doubled that run.
    const pelarn::polygon_mesh& mesh = grid();
    std::size_t faces = 0;
    for (auto _ : state) faces = subdivide_once(mesh, level);
    count_faces(state, faces, threads_taken(level));
}

void rebuild(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const thread_cap cap(static_cast<int>(state.range(1)));
    pelarn::polygon_mesh mesh(grid());
    mesh.set_subdiv_level(level);
    for (auto _ : state) {
        mesh.update_inner_mesh(pelarn::polygon_mesh::inner_all);
        benchmark::DoNotOptimize(mesh.inner_mesh().faces().data());
    }
    count_faces(state, mesh.inner_mesh().faces().size(), threads_taken(level));
}

#ifdef PELARN_COMPARE_OPENSUBDIV

namespace osd = OpenSubdiv::Far;
namespace sdc = OpenSubdiv::Sdc;

// A position as OpenSubdiv's primvar refiner wants it. No default values: the refiner
// clears every point it makes before it adds to it, so the array of all levels' points
// is made without writing it first, as our working arrays are.
struct point {
    float x;
    float y;
    float z;
    void Clear(void* = nullptr) { x = y = z = 0.0f; }
    void AddWithWeight(const point& p, float w)
    {
        x += w * p.x;
        y += w * p.y;
        z += w * p.z;
    }
};

// The grid as OpenSubdiv takes it: the face list, the coarse points, the options.
struct osd_input {
    std::vector<int> corner_counts;
    std::vector<int> corners;
    std::vector<point> coarse;
    osd::TopologyDescriptor descriptor;
    sdc::Options options;

    explicit osd_input(const pelarn::polygon_mesh& mesh)
    {
        for (const pelarn::face& f : mesh.faces()) {
            corner_counts.push_back(f.angle_count);
            for (int k = 0; k < f.angle_count; ++k) corners.push_back(f.vertex_indices[k]);
        }
        for (const pelarn::vertex& v : mesh.vertices()) coarse.push_back(point{v.pos.x, v.pos.y, v.pos.z});
        descriptor.numVertices = mesh.vertex_count();
        descriptor.numFaces = mesh.face_count();
        descriptor.numVertsPerFace = corner_counts.data();
        descriptor.vertIndicesPerFace = corners.data();
        options.SetVtxBoundaryInterpolation(sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    }
    osd_input(const osd_input&) = delete;
    osd_input& operator=(const osd_input&) = delete;

    std::unique_ptr<osd::TopologyRefiner> refine(int level) const
    {
        const osd::TopologyRefinerFactory<osd::TopologyDescriptor>::Options factory_options(sdc::SCHEME_CATMARK,
                                                                                            options);
        std::unique_ptr<osd::TopologyRefiner> refiner(
            osd::TopologyRefinerFactory<osd::TopologyDescriptor>::Create(descriptor, factory_options));
        refiner->RefineUniform(osd::TopologyRefiner::UniformOptions(level));
        return refiner;
    }
};

// The points of every level into `points` (the coarse ones first), by the refiner.
void interpolate_levels(const osd::TopologyRefiner& refiner, const std::vector<point>& coarse, point* points)
{
    std::copy(coarse.begin(), coarse.end(), points);
    osd::PrimvarRefiner primvars(refiner);
    point* source = points;
    for (int l = 1; l <= refiner.GetMaxLevel(); ++l) {
        point* target = source + refiner.GetLevel(l - 1).GetNumVertices();
        primvars.Interpolate(l, source, target);
        source = target;
    }
}

// One run of "opensubdiv_refine": topology from the face list, every level's
// topology and points, all dropped at the end; the faces of the last level.
std::size_t opensubdiv_refine_once(const osd_input& input, int level)
{
    const std::unique_ptr<osd::TopologyRefiner> refiner = input.refine(level);
    const std::unique_ptr<point[]> points(new point[refiner->GetNumVerticesTotal()]);
    interpolate_levels(*refiner, input.coarse, points.get());
    benchmark::DoNotOptimize(points.get());
    return static_cast<std::size_t>(refiner->GetLevel(level).GetNumFaces());
}

void opensubdiv_refine(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const osd_input input(grid());
    std::size_t faces = 0;
    for (auto _ : state) faces = opensubdiv_refine_once(input, level);
    count_faces(state, faces, 1);
}

// What OpenSubdiv does when the points of an unchanged mesh move, the counterpart of
// our "rebuild": the refiner and the points' array are kept, only the points of every
// level are worked out again. (Our rebuild also derives the normals.)
void opensubdiv_interpolate(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const osd_input input(grid());
    const std::unique_ptr<osd::TopologyRefiner> refiner = input.refine(level);
    const std::unique_ptr<point[]> points(new point[refiner->GetNumVerticesTotal()]);
    for (auto _ : state) {
        interpolate_levels(*refiner, input.coarse, points.get());
        benchmark::DoNotOptimize(points.get());
    }
    count_faces(state, static_cast<std::size_t>(refiner->GetLevel(level).GetNumFaces()), 1);
}

#endif

// The thread counts of the cases: one, and the processors the process may use (or
// what --subdivision_threads asks for).
std::vector<int> thread_rows(int many)
{
    std::vector<int> rows{1};
    if (many > 1) rows.push_back(many);
    return rows;
}

void add_case(const char* name, void (*run)(benchmark::State&), int level, int threads)
{
    benchmark::RegisterBenchmark(name, run)
        ->Args({level, threads})
        ->ArgNames({"level", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(warm_up_seconds)
        ->MinTime(min_seconds)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}

// A case's median wall time in milliseconds and the threads its runs used, by
// "name level threads".
struct case_result {
    double ms = 0.0;
    int threads_used = 1;
};
using case_results = std::map<std::string, case_result>;

std::string case_key(const std::string& name, int level, int threads)
{
    return name + " " + std::to_string(level) + " " + std::to_string(threads);
}

// Prints the usual table, keeps each case's median and prints it as a "result" line
// (name, level, threads asked for, threads used, milliseconds) for a parent process
// to read.
class median_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            int level = 0;
            int threads = 0;
            if (std::sscanf(run.run_name.args.c_str(), "level:%d/threads:%d", &level, &threads) != 2) continue;
            case_result r;
            r.ms = run.GetAdjustedRealTime();
            const auto used = run.counters.find("threads");
            r.threads_used = used == run.counters.end() ? threads : static_cast<int>(used->second.value);
            results[case_key(run.run_name.function_name, level, threads)] = r;
            std::printf("result %s %d %d %d %.6f\n", run.run_name.function_name.c_str(), level, threads,
                        r.threads_used, r.ms);
            std::fflush(stdout);
        }
    }

    case_results results;
};

// The largest resident memory of this process so far, in MiB.
double peak_resident_mib() { return static_cast<double>(pelarn::bench::peak_resident_kib()) / 1024.0; }

#ifdef PELARN_COMPARE_OPENSUBDIV
// Each round's ratio of a row, by "ours level threads-used/theirs-used".
using round_ratios = std::map<std::string, std::vector<double>>;

// What a row says when its two sides ran on different thread counts: such a ratio is
// no like-for-like comparison, and the row says so in its own words.
const char* unequal_threads_note(int ours, int theirs)
{
    return ours == theirs ? "" : " (not like for like: unequal threads)";
}

// One line per ratio of our wall time to OpenSubdiv's, with both sides' thread counts;
// each ratio is also added to `rounds` when given.
void print_ratios(const case_results& results, const std::vector<int>& rows, const std::string& label,
                  round_ratios* rounds = nullptr)
{
    // Each of our cases against the OpenSubdiv case that does the same work.
    const std::pair<const char*, const char*> pairs[] = {{"subdivide", "opensubdiv_refine"},
                                                         {"rebuild", "opensubdiv_interpolate"}};
    for (const auto& [ours_name, theirs_name] : pairs) {
        for (int level = min_level; level <= max_level; ++level) {
            const auto theirs = results.find(case_key(theirs_name, level, 1));
            if (theirs == results.end()) continue;
            for (const int threads : rows) {
                const auto ours = results.find(case_key(ours_name, level, threads));
                if (ours == results.end()) continue;
                const double ratio = ours->second.ms / theirs->second.ms;
                char row[200];
                std::snprintf(row, sizeof row, "%s/%s level %d threads %d/%d%s", ours_name, theirs_name, level,
                              ours->second.threads_used, theirs->second.threads_used,
                              unequal_threads_note(ours->second.threads_used, theirs->second.threads_used));
                std::printf("ratio%s %s: %.3f ms / %.3f ms = %.3f\n", label.c_str(), row, ours->second.ms,
                            theirs->second.ms, ratio);
                if (rounds) (*rounds)[row].push_back(ratio);
            }
        }
    }
}
#endif

// The settings of this program, taken out of the arguments before the benchmark
// library sees them.
struct bench_options {
    int threads = pelarn::usable_hardware_threads();
    std::string side;  // "", "ours" or "opensubdiv"
    int fresh_rounds = 0;
    bool small_pages = false;
    // Rounds of the first-run rows (0: none); a child of those rows gets
    // `first_run` ("SIDE,LEVEL,THREADS") instead.
    int first_runs = 5;
    std::string first_run;
    std::vector<std::string> passed_on;  // for the processes of --fresh_processes
};

bench_options take_options(int& argc, char** argv)
{
    bench_options o;
    int kept = 1;
    const auto value_of = [](const std::string& arg, const std::string& flag, std::string& value) {
        if (arg.compare(0, flag.size(), flag) != 0) return false;
        value = arg.substr(flag.size());
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (value_of(arg, "--subdivision_threads=", value)) {
            o.threads = std::max(1, std::atoi(value.c_str()));
        } else if (value_of(arg, "--side=", value)) {
            o.side = value;
            continue;
        } else if (value_of(arg, "--fresh_processes=", value)) {
            o.fresh_rounds = std::max(1, std::atoi(value.c_str()));
            continue;
        } else if (value_of(arg, "--first_runs=", value)) {
            o.first_runs = std::max(0, std::atoi(value.c_str()));
            continue;
        } else if (value_of(arg, "--first_run=", value)) {
            o.first_run = value;
            continue;
        } else if (arg == "--small_pages") {
            o.small_pages = true;
        } else {
            argv[kept++] = argv[i];
        }
        o.passed_on.push_back(arg);
    }
    argc = kept;
    return o;
}

// Starts the program again with glibc's heap on transparent huge pages, the kind our
// working arrays ask for, so that both sides' memory is alike; false when it already
// runs so (or cannot start again).
bool restart_on_huge_pages(char** argv)
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb=1")) return false;
    std::string value = tunables && *tunables ? std::string(tunables) + ":" : std::string();
    value += "glibc.malloc.hugetlb=1";
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    return false;
}

void print_setting(const bench_options& o)
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("pages: %s\n", tunables && std::strstr(tunables, "glibc.malloc.hugetlb=1")
                                   ? "glibc heap on transparent huge pages (glibc.malloc.hugetlb=1), both sides"
                                   : "glibc heap on the system's default pages");
#ifdef PELARN_COMPARE_OPENSUBDIV
    const char* peer = "; OpenSubdiv: 1 thread in every row";
#else
    const char* peer = "";
#endif
    std::printf("processors usable: %d; our thread rows: 1%s%s\n", pelarn::usable_hardware_threads(),
                o.threads > 1 ? (" and " + std::to_string(o.threads)).c_str() : "", peer);
    std::fflush(stdout);
}

void register_cases(const bench_options& o, const std::vector<int>& rows)
{
#ifdef PELARN_COMPARE_OPENSUBDIV
    if (o.side != "ours") {
        for (int level = min_level; level <= max_level; ++level) add_case("opensubdiv_refine", opensubdiv_refine, level, 1);
        for (int level = min_level; level <= max_level; ++level)
            add_case("opensubdiv_interpolate", opensubdiv_interpolate, level, 1);
    }
#endif
    if (o.side == "opensubdiv") return;
    for (int level = min_level; level <= max_level; ++level) {
        for (const int threads : rows) add_case("subdivide", subdivide, level, threads);
    }
    for (int level = min_level; level <= max_level; ++level) {
        for (const int threads : rows) add_case("rebuild", rebuild, level, threads);
    }
}

#ifdef PELARN_COMPARE_OPENSUBDIV
// Runs one side alone in a new process of this program and reads its result lines.
// `peak_mib` gets the process's largest resident memory. A process that fails, or
// ends without a result, ends this one: a failed round is never part of a median.
case_results run_side_alone(const bench_options& o, const std::string& side, double& peak_mib)
{
    std::vector<std::string> args{"--side=" + side};
    args.insert(args.end(), o.passed_on.begin(), o.passed_on.end());
    const std::string output = pelarn::bench::run_child_or_die(pelarn::bench::own_program_path(), args);
    peak_mib = pelarn::bench::value_after_or_die(output, "peak_resident_mib ");
    case_results results;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        char name[64];
        int level = 0;
        int threads = 0;
        case_result r;
        // The table's colour codes may come first on the line.
        const std::size_t found = line.find("result ");
        if (found != std::string::npos &&
            std::sscanf(line.c_str() + found, "result %63s %d %d %d %lf", name, &level, &threads, &r.threads_used,
                        &r.ms) == 5)
            results[case_key(name, level, threads)] = r;
    }
    if (results.empty()) {
        std::fprintf(stderr, "error: the %s side ended without a result:\n%s\n", side.c_str(), output.c_str());
        std::exit(1);
    }
    return results;
}
#endif

// The child of a first-run round: one run of one side in this fresh process, the
// input made before the clock starts; prints its wall time, the threads it took and
// the process's peak resident memory.
int first_run_child(const std::string& spec)
{
    char side[32];
    int level = 0;
    int threads = 0;
    if (std::sscanf(spec.c_str(), "%31[a-z],%d,%d", side, &level, &threads) != 3 || level < min_level ||
        level > max_level || threads < 1) {
        std::fprintf(stderr, "bad --first_run=%s\n", spec.c_str());
        return 2;
    }
    const pelarn::polygon_mesh& mesh = grid();
    double ms = 0.0;
    int threads_used = 1;
    if (std::strcmp(side, "ours") == 0 || std::strcmp(side, "normals") == 0) {
        const thread_cap cap(threads);
        const bool with_normals = std::strcmp(side, "normals") == 0;
        const auto start = std::chrono::steady_clock::now();
        if (with_normals)
            subdivide_with_normals_once(mesh, level);
        else
            subdivide_once(mesh, level);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        threads_used = threads_taken(level);
#ifdef PELARN_COMPARE_OPENSUBDIV
    } else if (std::strcmp(side, "opensubdiv") == 0) {
        const osd_input input(mesh);
        const auto start = std::chrono::steady_clock::now();
        opensubdiv_refine_once(input, level);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
#endif
    } else {
        std::fprintf(stderr, "unknown side %s\n", side);
        return 2;
    }
    std::printf("first_run_ms %.6f\nthreads_used %d\npeak_resident_mib %.1f\n", ms, threads_used,
                peak_resident_mib());
    return 0;
}

// The first-run rows: per level and thread row, `rounds` fresh processes of each
// side, taking turns which goes first, and the median of each.
void print_first_runs(const bench_options& o, const std::vector<int>& rows)
{
    if (o.first_runs <= 0) return;
    const std::string self = pelarn::bench::own_program_path();
    struct side_runs {
        std::vector<double> ms;
        std::vector<double> peak;
        int threads_used = 1;
    };
    const auto run = [&](const std::string& side, int level, int threads, side_runs& into) {
        std::vector<std::string> args{"--first_run=" + side + "," + std::to_string(level) + "," +
                                      std::to_string(threads)};
        if (o.small_pages) args.push_back("--small_pages");
        const std::string out = pelarn::bench::run_child_or_die(self, args);
        into.ms.push_back(pelarn::bench::value_after_or_die(out, "first_run_ms "));
        into.peak.push_back(pelarn::bench::value_after_or_die(out, "peak_resident_mib "));
        into.threads_used = static_cast<int>(pelarn::bench::value_after_or_die(out, "threads_used "));
    };
    std::printf("\nfirst run of a fresh process (nothing reused), median of %d processes per side:\n", o.first_runs);
    for (int level = min_level; level <= max_level; ++level) {
        for (const int threads : rows) {
            side_runs ours;
            side_runs theirs;
            side_runs normals;
            for (int r = 0; r < o.first_runs; ++r) {
#ifdef PELARN_COMPARE_OPENSUBDIV
                if (r % 2 == 0) run("opensubdiv", level, 1, theirs);
#endif
                run("ours", level, threads, ours);
#ifdef PELARN_COMPARE_OPENSUBDIV
                if (r % 2 == 1) run("opensubdiv", level, 1, theirs);
#endif
                run("normals", level, threads, normals);
            }
            const double mine = pelarn::bench::median_of(ours.ms);
            std::printf("first run level %d: subdivide %.3f ms (%d thread%s, peak %.0f MiB)", level, mine,
                        ours.threads_used, ours.threads_used == 1 ? "" : "s", pelarn::bench::median_of(ours.peak));
#ifdef PELARN_COMPARE_OPENSUBDIV
            const double other = pelarn::bench::median_of(theirs.ms);
            std::printf(", opensubdiv_refine %.3f ms (1 thread, peak %.0f MiB); ratio first run "
                        "subdivide/opensubdiv_refine level %d threads %d/1%s: %.3f",
                        other, pelarn::bench::median_of(theirs.peak), level, ours.threads_used,
                        unequal_threads_note(ours.threads_used, 1), mine / other);
#endif
            std::printf("\n");
            // The program's own path: a mesh's first rebuild, which also derives the normals.
            std::printf("first run level %d: subdivide with normals %.3f ms (%d thread%s, peak %.0f MiB)\n", level,
                        pelarn::bench::median_of(normals.ms), normals.threads_used,
                        normals.threads_used == 1 ? "" : "s", pelarn::bench::median_of(normals.peak));
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Before the arguments are taken apart: a restart passes them on as they came.
    bool small_pages = false;
    for (int i = 1; i < argc; ++i) small_pages = small_pages || std::strcmp(argv[i], "--small_pages") == 0;
    if (!small_pages && restart_on_huge_pages(argv)) return 1;
    // Our arrays ask for huge pages themselves: on small pages both sides' memory is
    // alike only with huge pages off for the whole process (and the processes it starts).
    if (small_pages) prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    bench_options o = take_options(argc, argv);
    if (!o.first_run.empty()) return first_run_child(o.first_run);
    const std::vector<int> rows = thread_rows(o.threads);
    print_setting(o);
#ifdef PELARN_COMPARE_OPENSUBDIV
    if (o.fresh_rounds > 0) {
        round_ratios ratios;
        for (int r = 0; r < o.fresh_rounds; ++r) {
            const bool ours_first = r % 2 == 1;
            case_results all;
            std::map<std::string, double> peaks;
            for (const char* side : ours_first ? std::vector<const char*>{"ours", "opensubdiv"}
                                               : std::vector<const char*>{"opensubdiv", "ours"}) {
                const case_results part = run_side_alone(o, side, peaks[side]);
                all.insert(part.begin(), part.end());
            }
            std::printf("\nround %d (%s first), each side alone in a fresh process:\n", r + 1,
                        ours_first ? "ours" : "OpenSubdiv");
            print_ratios(all, rows, " round " + std::to_string(r + 1), &ratios);
            std::printf("peak resident memory round %d: ours %.0f MiB, opensubdiv %.0f MiB\n", r + 1, peaks["ours"],
                        peaks["opensubdiv"]);
            std::fflush(stdout);
        }
        // The middle round's ratio of each row (the mean of the two middle ones for an
        // even count): one slow round on a busy machine does not move it.
        std::printf("\nmedian over %d rounds, ours / OpenSubdiv (below 1: ours is faster):\n", o.fresh_rounds);
        for (auto& [row, values] : ratios) {
            std::sort(values.begin(), values.end());
            const std::size_t n = values.size();
            const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
            if (n != static_cast<std::size_t>(o.fresh_rounds))
                std::printf("only %zu of %d rounds have a ratio for %s (see the errors above)\n", n,
                            o.fresh_rounds, row.c_str());
            std::printf("median ratio %s: %.3f (rounds:", row.c_str(), median);
            for (const double v : values) std::printf(" %.3f", v);
            std::printf(")\n");
        }
        print_first_runs(o, rows);
        return 0;
    }
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_cases(o, rows);
    median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef PELARN_COMPARE_OPENSUBDIV
    std::printf("\nmedian wall time, ours / OpenSubdiv (below 1: ours is faster):\n");
    print_ratios(reporter.results, rows, "");
#endif
    // Not in a child of --fresh_processes: its parent prints these rows.
    if (o.side.empty()) print_first_runs(o, rows);
    // Read by the parent of --fresh_processes: each side's peak alone.
    std::printf("peak_resident_mib %.1f\n", peak_resident_mib());
    benchmark::Shutdown();
    return 0;
}
