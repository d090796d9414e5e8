// Memory the process holds around a document's life: resident memory after start-up,
// after opening a document, after closing it, after opening it again and after closing
// it again. Closing gives back what the document's objects took and what they left for
// reuse once the program goes idle after it, so after a close the process is back near
// its size at start-up. The documents:
// one mesh of 1,000,000 quads (argument 0), and one of 350 x 350 quads subdivided once,
// whose display mesh of about 490,000 quads is made after each open (argument 1); and
// the first beside 200,000 group models, one of which is cut out of the tree after each
// open and outlives the close, as a group model in the clipboard does (argument 2).
// Counters in MB (on this machine, 45 MB fresh: after a close of either, 48 MB, where
// the process kept 250 MB after closing the subdivided one before closes gave memory
// back; with the group model outliving the close, 48 MB, where it kept 96 MB while one
// live group model held the whole block of the document's group models):
//   build/bench/document_memory_bench
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/document.h"
#include "core/history.h"
#include "headless_startup.h"
#include "models/group_model.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "util/heap_policy.h"

namespace {

namespace fs = std::filesystem;

constexpr int memory_mesh_side = 1000;            // quads per side: 1,000,000 quads
constexpr int memory_subdivided_mesh_side = 350;  // subdivided once: 490,000 quads
constexpr int memory_group_count = 200000;

pelarn::document& memory_doc() { return pelarn::document::instance(); }

// Resident memory of the process, in MB.
double resident_mb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Closes the document and lets the program go idle: the event loop's idle hook gives
// back what the closed document left (a close alone keeps it for a load that follows).
void close_document()
{
    memory_doc().init();
    pelarn::history::instance().clear();
    pelarn::run_pending_kept_memory_release();
}

// The document, saved once in the temporary folder; removed at exit.
struct memory_bench_file {
    std::string path;
    // `kind` as the benchmark's argument.
    explicit memory_bench_file(int kind)
    {
        path = (fs::temp_directory_path() / ("pelarn_memory_bench_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(kind) + ".pelarn"))
                   .string();
        const int subdivision = kind == 1 ? 1 : 0;
        close_document();
        pelarn::history::instance().suspend();
        if (kind == 2)
            for (int i = 0; i < memory_group_count; ++i) {
                auto* g = new pelarn::group_model();
                memory_doc().add_data(g);
                pelarn::model::root()->add_child(g);
            }
        const int side = subdivision > 0 ? memory_subdivided_mesh_side : memory_mesh_side;
        std::unique_ptr<pelarn::polygon_mesh> mesh =
            pelarn::new_rectangle_mesh(pelarn::vector(), pelarn::vector(1000.0f, 0.0f, 1000.0f), side, side);
        pelarn::polygon_mesh* m = mesh.release();
        m->set_subdiv_level(subdivision);
        memory_doc().add_data(m);
        pelarn::model::root()->add_child(m);
        pelarn::history::instance().resume();
        memory_doc().save(path);
        close_document();
    }
    ~memory_bench_file()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::remove(path + ".exr", ignored);
    }
};

// Opens the document and makes the display meshes of its meshes, as a view would.
// With `cut`, one group model of the document (the middle one) is taken out of it and
// returned, to outlive the close.
pelarn::group_model* open_document(const std::string& path, bool cut = false)
{
    memory_doc().load(path);
    std::vector<pelarn::group_model*> groups;
    for (pelarn::document_data* d : memory_doc().data_list()) {
        if (auto* mesh = dynamic_cast<pelarn::polygon_mesh*>(d))
            mesh->update_inner_mesh(pelarn::polygon_mesh::inner_all);
        if (auto* group = dynamic_cast<pelarn::group_model*>(d)) groups.push_back(group);
    }
    if (!cut || groups.empty()) return nullptr;
    pelarn::group_model* g = groups[groups.size() / 2];
    pelarn::history::instance().suspend();
    g->parent()->remove_child(g);
    memory_doc().remove_data(g);
    pelarn::history::instance().resume();
    return g;
}

void open_close_open(benchmark::State& state)
{
    pelarn::bench::start_headless_once();
    // Before any document is made.
    static const double fresh = resident_mb();
    const int kind = static_cast<int>(state.range(0));
    const bool cut = kind == 2;
    memory_bench_file file(kind);
    double opened = 0, closed = 0, reopened = 0, closed_again = 0;
    for (auto _ : state) {
        std::unique_ptr<pelarn::group_model> kept(open_document(file.path, cut));
        opened = resident_mb();
        close_document();
        closed = resident_mb();
        kept.reset(open_document(file.path, cut));
        reopened = resident_mb();
        close_document();
        closed_again = resident_mb();
    }
    state.counters["fresh_mb"] = fresh;
    state.counters["open_mb"] = opened;
    state.counters["closed_mb"] = closed;
    state.counters["reopen_mb"] = reopened;
    state.counters["closed_again_mb"] = closed_again;
    state.counters["kept_after_close_mb"] = closed - fresh;
}

} // namespace

BENCHMARK(open_close_open)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
