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
// Fairness: every timed import runs in a fresh process, ours in this program started
// again (`--side ours`), Assimp's in obj_import_assimp_side beside it, a program that
// links Assimp and nothing of ours (our library sets the heap's limits when it loads,
// which would change the cost of Assimp's large blocks). Both run on the same
// processors (`--cpus N` binds to the first N of the processors the process may use,
// and the children inherit that; our import uses as many threads as it is given,
// Assimp's importer always one) and on the same kind of heap pages (the C library's
// default, or huge pages for both when GLIBC_TUNABLES=glibc.malloc.hugetlb=1 is set for
// the run; our library also asks for huge pages for its own large arrays). Two rows
// per processor count, the rounds (`--rounds`, 5 by default) taking turns which side
// goes first:
//   first: the first import of a fresh process, no warm-up: the median over the rounds;
//   warm:  one untimed import, then timed imports until `--seconds` (default 1) of them
//          and three at least, the median of each process; the median over the rounds.
//          The document is closed before each import with no idle between, as a
//          script that closes and imports: the closed document's memory is reused.
// A child that fails ends the benchmark with an error.
//
// Output: per row and side a line with its median, its thread count, the huge pages
// its process held with the import's result, and the file's rate; then one line per
// ratio that a script can read:
//   ratio assimp/ours first cpus=N: R.RR      (above 1: ours is faster)
//   ratio assimp/ours warm cpus=N: R.RR
// With no `--cpus`, two processor counts: one, and every processor the process may
// use. `--steps` also times the steps of our import one by one, in this process.
// `--objects` writes each sphere as an object of its own ("o" before its faces), as a
// scene of many objects is written: 1,000 groups instead of one (the steps after the
// parse then time the first object alone).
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

#include "fresh_process.h"


namespace {

constexpr int sphere_count = 1000;
constexpr int sphere_segments = 32;
constexpr int sphere_rings = 16;

struct bench_options {
    int cpus = 0;           // 0: the two rows
    std::string side;       // "ours" in a child, empty in the parent
    std::string mode;       // a child's "first" or "warm"
    int rounds = 5;
    bool steps = false;
    bool objects = false;
    double seconds = 1.0;
    std::string file;       // given by the parent to a child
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
    long huge_kib = 0;  // the process's huge pages with the result held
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
    r.huge_kib = pelarn::bench::huge_page_kib();
    reset_document();
    return r;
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

// One untimed import, then timed ones until `seconds` of runs and three at least.
side_times time_warm(const std::string& path, double seconds)
{
    side_times t;
    import_ours(path);
    while (t.runs.size() < 3 || t.total() < seconds) {
        t.last = import_ours(path);
        t.runs.push_back(t.last.seconds);
    }
    return t;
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

// One round of one side in a fresh process: its median import (of one run for
// "first"), its counts and its huge pages. A failed child ends this program.
import_result fresh_side(const bench_options& o, const std::string& side, const std::string& mode)
{
    const std::string self = pelarn::bench::own_program_path();
    std::string out;
    if (side == "ours") {
        out = pelarn::bench::run_child_or_die(
            self, {"--side", "ours", "--mode", mode, "--seconds", std::to_string(o.seconds), "--file", o.file});
    } else {
        const std::string program = std::filesystem::path(self).parent_path() / "obj_import_assimp_side";
        out = pelarn::bench::run_child_or_die(program, {o.file, mode, std::to_string(o.seconds)});
    }
    import_result r;
    const std::size_t at = out.find("side-result ");
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "side-result %lf %lld %lld", &r.seconds, &r.vertices, &r.faces) != 3) {
        std::fprintf(stderr, "error: the %s side printed no result:\n%s\n", side.c_str(), out.c_str());
        std::exit(1);
    }
    r.huge_kib = static_cast<long>(pelarn::bench::value_after_or_die(out, "side-huge-kib "));
    return r;
}

struct side_rounds {
    std::vector<double> seconds;
    std::vector<double> huge_kib;
    import_result last;
    void add(const import_result& r)
    {
        seconds.push_back(r.seconds);
        huge_kib.push_back(static_cast<double>(r.huge_kib));
        last = r;
    }
};

void print_row(const char* name, const side_rounds& t, int threads, double megabytes)
{
    const double seconds = pelarn::bench::median_of(t.seconds);
    std::printf("  %-6s %.3f s median wall of %zu processes, %d thread%s, huge pages %.0f MiB, %.1f MB/s, %lld "
                "vertices, %lld faces\n",
                name, seconds, t.seconds.size(), threads, threads == 1 ? "" : "s",
                pelarn::bench::median_of(t.huge_kib) / 1024.0, megabytes / seconds, t.last.vertices, t.last.faces);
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
        else if (a == "--mode" && more) o.mode = argv[++i];
        else if (a == "--rounds" && more) o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && more) o.seconds = std::atof(argv[++i]);
        else if (a == "--file" && more) o.file = argv[++i];
        else if (a == "--steps") o.steps = true;
        else if (a == "--objects") o.objects = true;
        else {
            std::fprintf(stderr, "usage: %s [--cpus N] [--rounds N] [--seconds S] [--steps] [--objects]\n", argv[0]);
            return 2;
        }
    }

    wxInitAllImageHandlers();
    pelarn::static_object_registry& registry = pelarn::static_object_registry::instance();
    registry.add_static_object(pelarn::model::root());
    pelarn::register_material_lists();
    pelarn::document::instance().add_file_handler(new pelarn::obj_file_handler);

    // Our side alone, for the parent.
    if (!o.side.empty()) {
        if (o.side != "ours" || (o.mode != "first" && o.mode != "warm")) return 2;
        if (o.cpus > 0 && !bind_cpus(o.cpus)) return 3;
        side_times t;
        if (o.mode == "first") {
            t.last = import_ours(o.file);
            t.runs.push_back(t.last.seconds);
        } else {
            t = time_warm(o.file, o.seconds);
        }
        if (t.last.faces == 0) return 4;
        std::printf("side-result %.6f %lld %lld\nside-runs %zu\nside-huge-kib %ld\n",
                    pelarn::bench::median_of(t.runs), t.last.vertices, t.last.faces, t.runs.size(), t.last.huge_kib);
        return 0;
    }

    // Removed at exit, also when a failed child ends the benchmark early.
    static const struct temporary_folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("pelarn_obj_import_bench_" + std::to_string(::getpid()));
        ~temporary_folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } temporary;
    const std::filesystem::path& folder = temporary.path;
    std::filesystem::create_directories(folder);
    o.file = write_spheres((folder / "spheres.obj").string(), o.objects);
    const double megabytes = static_cast<double>(std::filesystem::file_size(o.file)) / (1024.0 * 1024.0);
    std::printf("file: %.1f MB, %d spheres of %d x %d segments%s, %d triangles; every import in a fresh process; "
                "both sides: %s\n",
                megabytes, sphere_count, sphere_segments, sphere_rings, o.objects ? ", each an object" : "",
                2 * sphere_count * sphere_segments * sphere_rings, pelarn::bench::heap_pages_setting().c_str());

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
    std::vector<std::string> ratio_lines;
    for (const int cpus : rows) {
        // The children inherit the binding.
        if (!bind_cpus(cpus)) {
            std::fprintf(stderr, "error: cannot bind to %d processors\n", cpus);
            return 1;
        }
        std::printf("row: %d processor%s\n", cpus, cpus == 1 ? "" : "s");
        for (const char* mode : {"first", "warm"}) {
            side_rounds ours, theirs;
            for (int round = 0; round < o.rounds; ++round) {
                const bool ours_first = round % 2 == 0;
                if (compare && !ours_first) theirs.add(fresh_side(o, "assimp", mode));
                ours.add(fresh_side(o, "ours", mode));
                if (compare && ours_first) theirs.add(fresh_side(o, "assimp", mode));
            }
            std::printf(" %s import%s:\n", mode,
                        std::string(mode) == "first" ? " (no warm-up)" : " (after one untimed import)");
            print_row("ours", ours, cpus, megabytes);
            if (compare) {
                print_row("Assimp", theirs, 1, megabytes);
                char line[128];
                std::snprintf(line, sizeof line, "ratio assimp/ours %s cpus=%d: %.2f", mode, cpus,
                              pelarn::bench::median_of(theirs.seconds) / pelarn::bench::median_of(ours.seconds));
                ratio_lines.push_back(line);
            }
            std::fflush(stdout);
        }
    }
    if (o.steps) time_steps(o.file);
    for (const std::string& line : ratio_lines) std::printf("%s\n", line.c_str());
    return 0;
}
