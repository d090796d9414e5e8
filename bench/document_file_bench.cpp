// Opening and saving native documents must grow linearly with their size. Each case
// times, on the same file, a Xerces SAX2 parse that builds nothing (namespaces on, no
// schema, a handler that ignores every event: the least any reader of the file
// does), the program's open (parse, the vocabulary and reference checks, the
// objects) and its save, and prints the open and the save as multiples of that
// parse: the goal for the open is at most 2x. A second yardstick, the same SAX2
// parse with the program's reader settings and the schema file (Xerces' schema
// validation on, still building nothing), shows what checking the file with a
// general schema validator would take by itself; the open checks what the schema
// says with its own reader instead. Both run on the calling thread with the
// process's heap as the previous case left it, the parse first in each round.
// "open_mem_x_file" is the peak memory the open took beyond what the
// process held before it, as a multiple of the file size: the goal is at most 3x;
// "parse_mem_x_file" is the same for the plain parse, "doc_mem_x_file" what the
// opened document itself holds afterwards (its objects, undo records and caches: the
// part of the open's peak no reader can save), "doc_bytes_per_model" the same per
// model of the tree cases, "save_mem_x_file" the peak of the save beyond what the open
// document holds.
//
// The cases: trees of 1,000, 10,000 and 100,000 group models (ten children per
// group, as a real scene nests) and one mesh of 1,000,000 quads. The files are made
// once per process in the temporary folder and removed at exit.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>

#include "app/application_startup.h"
#include "core/app_directories.h"
#include "io/pelarn_file_handler.h"
#include "util/xml_document.h"
#include "util/xml_reader_setup.h"
#include "headless_startup.h"
#include "core/document.h"
#include "core/history.h"
#include "models/group_model.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "util/xml_initializer.h"
#include "util/xml_string.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int children_per_group = 10;
constexpr int mesh_side = 1000;  // quads per side: 1,000,000 quads

void start_once() { pelarn::bench::start_headless_once(); }

pelarn::document& doc()
{
    return pelarn::document::instance();
}

void build_tree(int count)
{
    std::vector<pelarn::model*> parents{pelarn::model::root()};
    std::size_t next_parent = 0;
    for (int i = 0; i < count; ++i) {
        pelarn::model* parent = parents[next_parent];
        auto* g = new pelarn::group_model();
        g->set_name("group " + std::to_string(i));
        doc().add_data(g);
        parent->add_child(g);
        parents.push_back(g);
        if (parent->child_count() == children_per_group) ++next_parent;
    }
}

void build_mesh()
{
    std::unique_ptr<pelarn::polygon_mesh> mesh = pelarn::new_rectangle_mesh(
        pelarn::vector(), pelarn::vector(1000.0f, 0.0f, 1000.0f), mesh_side, mesh_side);
    pelarn::polygon_mesh* m = mesh.release();
    doc().add_data(m);
    pelarn::model::root()->add_child(m);
}

struct removed_files {
    std::vector<std::string> paths;
    ~removed_files()
    {
        for (const std::string& p : paths) {
            std::error_code ignored;
            fs::remove(p, ignored);
            fs::remove(p + ".saved.pelarn", ignored);
        }
    }
};

// The file of a case, made on first use. `models` 0 means the mesh case.
const std::string& document_file(int models)
{
    static std::map<int, std::string> made;
    static removed_files cleanup;
    const auto found = made.find(models);
    if (found != made.end()) return found->second;
    start_once();
    const std::string path = (fs::temp_directory_path() / ("pelarn_bench_" + std::to_string(::getpid()) + "_" +
                                                           std::to_string(models) + ".pelarn"))
                                 .string();
    doc().init();
    pelarn::history::instance().suspend();
    if (models > 0)
        build_tree(models);
    else
        build_mesh();
    pelarn::history::instance().resume();
    doc().save(path);
    doc().init();
    pelarn::history::instance().clear();
    cleanup.paths.push_back(path);
    return made.emplace(models, path).first->second;
}

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Counts the elements, so the parse cannot be left out; nothing else is kept.
class counting_handler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const xercesc::Attributes&) override { ++elements; }
    long long elements = 0;
};

// The parse alone: SAX2, no schema, no validation, nothing made.
double plain_parse_seconds(const std::string& path)
{
    const auto start = clock_type::now();
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
    counting_handler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->parse(pelarn::xml_string(path).c_str());
    benchmark::DoNotOptimize(handler.elements);
    return seconds_since(start);
}

// The same parse with the program's reader settings and its schema, still building
// nothing: what a general schema validator takes by itself, the least any open
// that ran one could take.
double validating_parse_seconds(const std::string& path)
{
    const pelarn::xml_schema schema{pelarn::pelarn_file_handler::namespace_uri,
                                    pelarn::resource_directory() + pelarn::pelarn_file_handler::schema_file_name};
    const auto start = clock_type::now();
    pelarn::xml_reader_setup::reader_guards guards(path, &schema);
    xercesc::SAX2XMLReaderImpl reader;
    pelarn::xml_reader_setup::configure(reader, guards, &schema);
    counting_handler handler;
    reader.setContentHandler(&handler);
    pelarn::xml_reader_setup::run_parse(guards.errors, [&] { reader.parse(pelarn::xml_string(path).c_str()); });
    benchmark::DoNotOptimize(handler.elements);
    return seconds_since(start);
}

long status_kilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

// The resident size in kilobytes, read without allocating (the sampler's thread
// must not take memory of its own while it measures).
long resident_kilobytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    // "size resident shared ...", in pages.
    const char* p = text;
    while (*p && *p != ' ') ++p;
    static const long page_kilobytes = ::sysconf(_SC_PAGESIZE) / 1024;
    return std::strtol(p, nullptr, 10) * page_kilobytes;
}

// The kernel's peak (VmHWM) alone reads low: it is recorded when memory is
// unmapped, from counts the kernel keeps per processor and sums only now and then,
// so a peak followed by an unmap (a freed tree, a decoder's freed tables) can be
// recorded well below what was resident (by 80 to 160 KB in the 1,000-model case,
// against the resident size read in between). This thread reads the resident size
// about every 0.1 ms while a measurement runs; the peak is the larger of both. The
// heap mostly keeps what it took until the end of an open, so its highs last long
// enough to be seen.
class resident_sampler {
public:
    resident_sampler() : thread_([this] { run(); }) {}
    ~resident_sampler()
    {
        quit_ = true;
        thread_.join();
    }
    resident_sampler(const resident_sampler&) = delete;
    resident_sampler& operator=(const resident_sampler&) = delete;

    // Starts a new peak measurement and returns the memory held now, from which
    // the peak then counts.
    long start()
    {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long now = resident_kilobytes();
        peak_ = now;
        sampling_ = true;
        return now;
    }

    // The peak since `start`, in kilobytes (the memory held then included).
    long stop()
    {
        sampling_ = false;
        // Waits for a sample under way, so that none lands after this.
        while (busy_) std::this_thread::yield();
        raise(resident_kilobytes());
        return std::max(peak_.load(), status_kilobytes("VmHWM"));
    }

private:
    void raise(long kilobytes)
    {
        long seen = peak_.load();
        while (kilobytes > seen && !peak_.compare_exchange_weak(seen, kilobytes)) {
        }
    }

    void run()
    {
        while (!quit_) {
            busy_ = true;
            if (sampling_) raise(resident_kilobytes());
            busy_ = false;
            std::this_thread::sleep_for(std::chrono::microseconds(sampling_ ? 50 : 1000));
        }
    }

    std::atomic<bool> quit_{false};
    std::atomic<bool> sampling_{false};
    std::atomic<bool> busy_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

void open_and_save(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    const std::string& path = document_file(models);
    const double file_bytes = static_cast<double>(fs::file_size(path));
    double parse = 0;
    double validating = 0;
    double open = 0;
    double save = 0;
    double memory = 0;
    double held = 0;
    double save_memory = 0;
    double parse_memory = 0;
    resident_sampler peak;
    for (auto _ : state) {
        const long parse_start = peak.start();
        parse += plain_parse_seconds(path);
        parse_memory += (peak.stop() - parse_start) * 1024.0;
        validating += validating_parse_seconds(path);
        doc().init();
        pelarn::history::instance().clear();
        const long before = peak.start();
        auto start = clock_type::now();
        doc().load(path);
        const double opened = seconds_since(start);
        memory += (peak.stop() - before) * 1024.0;
        open += opened;
        const long opened_memory = peak.start();
        held += (opened_memory - before) * 1024.0;
        start = clock_type::now();
        doc().save(path + ".saved.pelarn");
        const double saved = seconds_since(start);
        save_memory += (peak.stop() - opened_memory) * 1024.0;
        save += saved;
        state.SetIterationTime(opened + saved);
    }
    doc().init();
    pelarn::history::instance().clear();
    const double n = static_cast<double>(state.iterations());
    state.counters["file_MB"] = file_bytes / 1e6;
    state.counters["parse_ms"] = 1000 * parse / n;
    state.counters["open_ms"] = 1000 * open / n;
    state.counters["save_ms"] = 1000 * save / n;
    state.counters["open_x_sax"] = open / parse;
    state.counters["validating_ms"] = 1000 * validating / n;
    state.counters["open_x_validating"] = open / validating;
    state.counters["save_x_sax"] = save / parse;
    state.counters["open_mem_x_file"] = memory / n / file_bytes;
    state.counters["parse_mem_x_file"] = parse_memory / n / file_bytes;
    state.counters["doc_mem_x_file"] = held / n / file_bytes;
    state.counters["save_mem_x_file"] = save_memory / n / file_bytes;
    if (models > 0) state.counters["doc_bytes_per_model"] = held / n / models;
    // For scripts: one line per case, after the benchmark's own table row.
    std::printf("ratio open/sax %s: %.2f (open %.3f s, sax %.3f s, one thread each)\n",
                models > 0 ? ("models=" + std::to_string(models)).c_str() : "mesh", open / parse, open / n, parse / n);
    std::printf("ratio open/validating-sax %s: %.2f (validating sax %.3f s, one thread each)\n",
                models > 0 ? ("models=" + std::to_string(models)).c_str() : "mesh", open / validating, validating / n);
    std::printf("ratio validating-sax/sax %s: %.2f\n", models > 0 ? ("models=" + std::to_string(models)).c_str() : "mesh",
                validating / parse);
}

} // namespace

BENCHMARK(open_and_save)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(open_and_save)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Argument 0: the mesh of 1,000,000 quads.
BENCHMARK(open_and_save)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
