// What importing a large OBJ file costs, against Assimp where it is installed (built
// as obj_import_assimp_bench; Assimp is a yard stick only, nothing of the program
// links it).
//
// The file: 1,000 UV spheres of 32 x 16 segments, written the way modelling programs
// write them: every ring has its own copy of the seam vertex and every pole is a ring
// of 33 coincident vertices, each face gives its corners as they come. About a
// million triangles (36 MB); the pole triangles fold to lines once their coincident
// corners are welded. Both importers weld: ours always (merge of corners nearer than
// 0.01, which drops the folded faces), Assimp with aiProcess_JoinIdenticalVertices.
//
// Fairness: both sides run on the same processors (`--cpus N` binds the process to
// the first N of the processors it may use; our import uses as many threads as it is
// given, Assimp's importer always one), on the same heap (the C library's default
// pages, or huge pages for both when GLIBC_TUNABLES=glibc.malloc.hugetlb=1 is set for
// the run), each side warmed by one untimed run and then timed over runs that
// alternate with the other side's until each has at least `--seconds` (default 1) of
// runs and at least three; the figure is the median wall time. `--fresh` runs each
// side alone in a process of its own instead (this program started again with
// `--side ours` or `--side assimp`), so neither side inherits the other's heap.
//
// Output: per side a line with its median, its thread count and the file's rate; then
// one line per ratio that a script can read:
//   ratio assimp/ours cpus=N: R.RR      (above 1: ours is faster)
// With no `--cpus`, two rows: one processor, and every processor the process may use.
// `--steps` also times the steps of our import one by one. `--objects` writes each
// sphere as an object of its own ("o" before its faces), as a scene of many objects
// is written: 1,000 groups instead of one (the steps after the parse then time the
// first object alone).
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "models/mesh/duplicate_face_check.h"
#include "io/external/exchange_file.h"
#include "io/external/near_vertex_check.h"
#include "io/external/obj_file_handler.h"
#include "io/external/obj_file_reader.h"
#include "materials/material_lists.h"
#include "models/mesh_edge_build.h"
#include "models/mesh_normals.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "util/parallel_parts.h"

#ifdef PELARN_COMPARE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

constexpr int sphere_count = 1000;
constexpr int sphere_segments = 32;
constexpr int sphere_rings = 16;

struct bench_options {
    int cpus = 0;           // 0: the two rows
    std::string side;       // "ours", "assimp" or empty for both
    bool fresh = false;
    bool steps = false;
    bool objects = false;
    double seconds = 1.0;
    std::string file;       // given by the parent in fresh mode
};

std::string write_spheres(const std::string& path, bool objects)
{
    std::string text;
    text.reserve(40u << 20);
    char line[128];
    const int per_ring = sphere_segments + 1;
    const int per_sphere = (sphere_rings + 1) * per_ring;
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(sphere_count))));
    for (int s = 0; s < sphere_count; ++s) {
        const float cx = 3.0f * static_cast<float>(s % side);
        const float cy = 3.0f * static_cast<float>((s / side) % side);
        const float cz = 3.0f * static_cast<float>(s / (side * side));
        for (int r = 0; r <= sphere_rings; ++r) {
            const double theta = 3.14159265358979 * r / sphere_rings;
            for (int k = 0; k <= sphere_segments; ++k) {
                const double phi = 2.0 * 3.14159265358979 * (k % sphere_segments) / sphere_segments;
                const double x = std::sin(theta) * std::cos(phi);
                const double y = std::cos(theta);
                const double z = std::sin(theta) * std::sin(phi);
                std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", cx + x, cy + y, cz + z);
                text += line;
            }
        }
    }
    for (int s = 0; s < sphere_count; ++s) {
        const int base = s * per_sphere + 1;
        if (objects) text += "o sphere" + std::to_string(s) + "\n";
        for (int r = 0; r < sphere_rings; ++r) {
            for (int k = 0; k < sphere_segments; ++k) {
                const int a = base + r * per_ring + k;
                const int b = a + 1;
                const int c = a + per_ring + 1;
                const int d = a + per_ring;
                std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, d, c, a, c, b);
                text += line;
            }
        }
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reset_document()
{
    pelarn::history::instance().clear();
    pelarn::document::instance().init();
    pelarn::history::instance().clear();
}

// Binds the process to the first `cpus` of the processors it could use when it
// started; false when those are fewer.
bool bind_cpus(int cpus)
{
    static const cpu_set_t allowed = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
        return set;
    }();
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < cpus; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &chosen);
            ++taken;
        }
    }
    return taken == cpus && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

struct import_result {
    double seconds = 0;
    long long vertices = 0;
    long long faces = 0;
};

import_result import_ours(const std::string& path)
{
    reset_document();
    const auto start = std::chrono::steady_clock::now();
    pelarn::document::instance().import_other_file(path);
    import_result r;
    r.seconds = seconds_since(start);
    for (pelarn::model* m : pelarn::model::root()->children()) {
        if (const auto* mesh = dynamic_cast<const pelarn::polygon_mesh*>(m)) {
            r.vertices += mesh->vertex_count();
            r.faces += mesh->face_count();
        }
    }
    reset_document();
    return r;
}

#ifdef PELARN_COMPARE_ASSIMP
import_result import_assimp(const std::string& path)
{
    import_result r;
    Assimp::Importer importer;
    const auto start = std::chrono::steady_clock::now();
    const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
    r.seconds = seconds_since(start);
    if (!scene) {
        std::fprintf(stderr, "Assimp failed: %s\n", importer.GetErrorString());
        std::exit(1);
    }
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        r.vertices += scene->mMeshes[i]->mNumVertices;
        r.faces += scene->mMeshes[i]->mNumFaces;
    }
    return r;
}
#endif

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct side_times {
    std::vector<double> runs;
    import_result last;
    double total() const
    {
        double t = 0;
        for (double r : runs) t += r;
        return t;
    }
};

// Each listed side: one untimed run, then timed runs alternating between the sides
// until each has `seconds` of runs and three at least.
void time_sides(const std::string& path, bool ours, bool assimp, double seconds, side_times& our_times,
                side_times& their_times)
{
    if (ours) import_ours(path);
#ifdef PELARN_COMPARE_ASSIMP
    if (assimp) import_assimp(path);
#else
    (void)assimp;
#endif
    for (;;) {
        const bool ours_done = !ours || (our_times.runs.size() >= 3 && our_times.total() >= seconds);
        const bool theirs_done = !assimp || (their_times.runs.size() >= 3 && their_times.total() >= seconds);
        if (ours_done && theirs_done) break;
        if (!ours_done) {
            our_times.last = import_ours(path);
            our_times.runs.push_back(our_times.last.seconds);
        }
#ifdef PELARN_COMPARE_ASSIMP
        if (!theirs_done) {
            their_times.last = import_assimp(path);
            their_times.runs.push_back(their_times.last.seconds);
        }
#endif
    }
}

// Each step of our import alone, fastest of three.
void time_steps(const std::string& path)
{
    double read = 1e30, parse = 1e30, near = 1e30, repeated = 1e30, edges = 1e30, normals = 1e30, weld = 1e30;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::string text;
        pelarn::exchange_file::read_text(path, "obj file", text);
        read = std::min(read, seconds_since(start));
        start = std::chrono::steady_clock::now();
        std::vector<pelarn::obj_file_reader::group> groups = pelarn::obj_file_reader::read(text);
        parse = std::min(parse, seconds_since(start));
        pelarn::obj_file_reader::group& g = groups.front();
        start = std::chrono::steady_clock::now();
        pelarn::has_near_vertices(g.vertices, pelarn::obj_file_handler::weld_distance);
        near = std::min(near, seconds_since(start));
        start = std::chrono::steady_clock::now();
        pelarn::has_duplicate_faces(g.faces);
        repeated = std::min(repeated, seconds_since(start));
        std::vector<pelarn::edge> edge_list;
        start = std::chrono::steady_clock::now();
        pelarn::build_face_edges(g.faces, g.vertices.size(), edge_list);
        edges = std::min(edges, seconds_since(start));
        start = std::chrono::steady_clock::now();
        pelarn::calc_normals(g.vertices, edge_list, g.faces, pelarn::polygon_mesh::default_crease_angle);
        normals = std::min(normals, seconds_since(start));
        {
            // The weld with its renumbering, on a mesh of the group's vertices and faces.
            pelarn::polygon_mesh mesh;
            pelarn::polygon_mesh_elements edit(&mesh);
            edit.vertices() = g.vertices;
            edit.faces() = g.faces;
            start = std::chrono::steady_clock::now();
            mesh.merge_near_vertices(pelarn::obj_file_handler::weld_distance, false);
            weld = std::min(weld, seconds_since(start));
            pelarn::exchange_file::close_new_mesh_edit(edit);
        }
    }
    std::printf("steps alone: read %.3f s, parse and assemble %.3f s, near check %.3f s, repeat check %.3f s, "
                "edges %.3f s, normals %.3f s, weld and renumbering %.3f s\n",
                read, parse, near, repeated, edges, normals, weld);
}

// Runs this program again for one side and reads its median back.
double fresh_side(const char* self, const bench_options& o, const std::string& side, int cpus, import_result& result)
{
    const std::string command = std::string(self) + " --side " + side + " --cpus " + std::to_string(cpus) +
                                " --seconds " + std::to_string(o.seconds) + " --file '" + o.file + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe)) {
        double s = 0;
        long long v = 0, f = 0;
        if (std::sscanf(line, "side-result %lf %lld %lld", &s, &v, &f) == 3) {
            seconds = s;
            result.vertices = v;
            result.faces = f;
        }
    }
    ::pclose(pipe);
    return seconds;
}

void print_row(const char* name, double seconds, int threads, const import_result& r, double megabytes)
{
    std::printf("%s: %.3f s median wall, %d thread%s, %.1f MB/s, %lld vertices, %lld faces\n", name, seconds, threads,
                threads == 1 ? "" : "s", megabytes / seconds, r.vertices, r.faces);
}

} // namespace

int main(int argc, char** argv)
{
    bench_options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--cpus" && more) o.cpus = std::atoi(argv[++i]);
        else if (a == "--side" && more) o.side = argv[++i];
        else if (a == "--seconds" && more) o.seconds = std::atof(argv[++i]);
        else if (a == "--file" && more) o.file = argv[++i];
        else if (a == "--fresh") o.fresh = true;
        else if (a == "--steps") o.steps = true;
        else if (a == "--objects") o.objects = true;
        else {
            std::fprintf(stderr, "usage: %s [--cpus N] [--fresh] [--seconds S] [--steps] [--objects]\n", argv[0]);
            return 2;
        }
    }

    wxInitAllImageHandlers();
    pelarn::static_object_registry& registry = pelarn::static_object_registry::instance();
    registry.add_static_object(pelarn::model::root());
    pelarn::register_material_lists();
    pelarn::document::instance().add_file_handler(new pelarn::obj_file_handler);

    // One side alone, for a parent in fresh mode.
    if (!o.side.empty()) {
        if (o.cpus > 0 && !bind_cpus(o.cpus)) return 3;
        side_times ours, theirs;
        time_sides(o.file, o.side == "ours", o.side == "assimp", o.seconds, ours, theirs);
        const side_times& t = o.side == "ours" ? ours : theirs;
        if (t.runs.empty()) return 4;
        std::printf("side-result %.6f %lld %lld\n", median(t.runs), t.last.vertices, t.last.faces);
        // The fastest run too: on a machine others share, the one least disturbed.
        std::printf("side-fastest %.6f of %zu runs\n", *std::min_element(t.runs.begin(), t.runs.end()), t.runs.size());
        return 0;
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pelarn_obj_import_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    o.file = write_spheres((folder / "spheres.obj").string(), o.objects);
    const double megabytes = static_cast<double>(std::filesystem::file_size(o.file)) / (1024.0 * 1024.0);
    const char* pages = std::getenv("GLIBC_TUNABLES");
    std::printf("file: %.1f MB, %d spheres of %d x %d segments%s, %d triangles; %s; heap: %s\n", megabytes,
                sphere_count, sphere_segments, sphere_rings, o.objects ? ", each an object" : "",
                2 * sphere_count * sphere_segments * sphere_rings,
                o.fresh ? "each side in a fresh process" : "both sides warm in one process",
                pages ? pages : "default pages");

    std::vector<int> rows;
    if (o.cpus > 0) rows.push_back(o.cpus);
    else {
        rows.push_back(1);
        if (pelarn::usable_hardware_threads() > 1) rows.push_back(pelarn::usable_hardware_threads());
    }
#ifdef PELARN_COMPARE_ASSIMP
    const bool compare = true;
#else
    const bool compare = false;
#endif
    std::vector<std::pair<int, double>> ratios;
    for (const int cpus : rows) {
        double ours = -1, theirs = -1;
        import_result our_result, their_result;
        if (o.fresh) {
            // Alternating fresh processes, three of each; the median of their medians.
            std::vector<double> mine, others;
            for (int round = 0; round < 3; ++round) {
                mine.push_back(fresh_side(argv[0], o, "ours", cpus, our_result));
                if (compare) others.push_back(fresh_side(argv[0], o, "assimp", cpus, their_result));
            }
            ours = median(mine);
            if (compare) theirs = median(others);
        } else {
            if (!bind_cpus(cpus)) {
                std::printf("cannot bind to %d processors\n", cpus);
                continue;
            }
            side_times mine, others;
            time_sides(o.file, true, compare, o.seconds, mine, others);
            ours = median(mine.runs);
            our_result = mine.last;
            if (compare) {
                theirs = median(others.runs);
                their_result = others.last;
            }
        }
        std::printf("row: %d processor%s\n", cpus, cpus == 1 ? "" : "s");
        print_row("ours", ours, cpus, our_result, megabytes);
        if (compare) {
            print_row("Assimp", theirs, 1, their_result, megabytes);
            ratios.emplace_back(cpus, theirs / ours);
        }
    }
    if (o.steps) time_steps(o.file);
    for (const auto& [cpus, ratio] : ratios) std::printf("ratio assimp/ours cpus=%d: %.2f\n", cpus, ratio);
    std::filesystem::remove_all(folder);
    return 0;
}
