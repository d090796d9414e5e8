// Opening and saving native documents must grow linearly with their size. Each case
// times, on the same file, a Xerces SAX2 parse that builds nothing (namespaces on, no
// schema, a handler that ignores every event: the least any reader of the file
// does), the program's open (parse, the vocabulary and reference checks, the
// objects) and its save, and prints the open and the save as multiples of that
// parse: the goal for the open is at most 2x. A second yardstick, the same SAX2
// parse with the program's reader settings and the schema file (Xerces' schema
// validation on, still building nothing), shows what checking the file with a
// general schema validator would take by itself; the open checks what the schema
// says with its own reader instead. Both run on the calling thread, the parse first
// in each round. The heap's spare pages are handed back before the cold parse and
// the cold open, so those steps run cold: every page they write is fresh. The
// main ratio compares the cold open with the cold parse; a second round in each
// iteration repeats both on the heap as the cold round left it ("warm": the pages
// freed by closing the document are used again, as on every open after the first
// in a running program). Both sides run on one thread and on the same heap pages
// (the default, or glibc.malloc.hugetlb=1 in GLIBC_TUNABLES for the run); the huge
// pages our open asks for by itself are printed.
// Each case runs several rounds (at least a second of opens, five of the mesh) and
// prints medians, its ratios being the medians of each round's own ratio, and the
// page faults of the cold open, the cold parse and the warm open (first writes to
// fresh pages: what makes a cold step slower than a warm one on these machines).
// The memory figures come from an untimed pass at the end of each round that does
// the cold parse, open and save again under a thread sampling the resident size: no
// sampler runs while a step is timed.
// "open_mem_x_file" is the peak memory the open took beyond what the
// process held before it, as a multiple of the file size: the goal is at most 3x;
// "parse_mem_x_file" is the same for the plain parse, "doc_mem_x_file" what the
// opened document itself holds afterwards (its objects, undo records and caches: the
// part of the open's peak no reader can save), "doc_bytes_per_model" the same per
// model of the tree cases, "save_mem_x_file" the peak of the save beyond what the open
// document holds.
//
// "render_mem": the peak resident memory of the program rendering the mesh document
// from the command line ("pelarn FILE --render", headless), as a multiple of the file:
// the goal is at most 3x. Each of its rounds starts the program afresh and reads the
// child's own peak (VmHWM) at its exit, as the in-process rows read theirs: nothing of
// this process's size is in it.
//
// The cases: trees of 1,000, 10,000 and 100,000 group models (ten children per
// group, as a real scene nests) and one mesh of 1,000,000 quads. The files are made
// once per process in the temporary folder and removed at exit, with the pictures
// that the saves write beside them.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
#include "fresh_process.h"
#include "headless_startup.h"
#include "core/document.h"
#include "core/history.h"
#include "models/group_model.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "util/heap_policy.h"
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

// A case's document, the copy its rounds save, and the rendered picture each save
// writes beside them.
struct removed_files {
    std::vector<std::string> paths;
    ~removed_files()
    {
        for (const std::string& p : paths)
            for (const std::string& made : {p, p + ".exr", p + ".saved.pelarn", p + ".saved.pelarn.exr"}) {
                std::error_code ignored;
                fs::remove(made, ignored);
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

// Minor page faults of the process so far: first writes to fresh pages, the part of a
// cold step's time that a warm one does not pay.
long minor_faults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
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

// The middle of the samples (the mean of the two middle ones for an even count):
// one slow round on a shared machine moves a median far less than a mean.
double median(std::vector<double> samples)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t half = samples.size() / 2;
    return samples.size() % 2 ? samples[half] : (samples[half - 1] + samples[half]) / 2;
}

// Hands the heap's free memory back to the system, so the step after it runs cold:
// every page it writes is fresh.
void hand_back_heap() { ::malloc_trim(0); }

struct memory_figures {
    double parse = 0;      // peak of the plain parse beyond what was held before it, bytes
    double open = 0;       // peak of the open beyond what was held before it
    double held = 0;       // what the opened document holds
    double save = 0;       // peak of the save beyond what the open document holds
    double open_huge = 0;  // huge pages the open added, bytes
};

// The memory pass of a round, untimed: the cold parse, open and save once more, each
// under the sampler. Kept apart from the timed steps, whose processor the sampler's
// reads would otherwise share (at a read every 50 us, about half of it when the run
// is bound to one processor).
memory_figures measure_memory(const std::string& path)
{
    memory_figures m;
    resident_sampler peak;
    doc().init();
    pelarn::history::instance().clear();
    // As when the program went idle after the close: the figures are of memory taken anew.
    pelarn::run_pending_kept_memory_release();
    const long parse_start = peak.start();
    plain_parse_seconds(path);
    m.parse = (peak.stop() - parse_start) * 1024.0;
    const long before = peak.start();
    const long huge_before = pelarn::bench::huge_page_kib();
    doc().load(path);
    m.open = (peak.stop() - before) * 1024.0;
    m.open_huge = (pelarn::bench::huge_page_kib() - huge_before) * 1024.0;
    const long opened_memory = peak.start();
    m.held = (opened_memory - before) * 1024.0;
    doc().save(path + ".saved.pelarn");
    m.save = (peak.stop() - opened_memory) * 1024.0;
    doc().init();
    pelarn::history::instance().clear();
    return m;
}

void open_and_save(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    const std::string& path = document_file(models);
    const double file_bytes = static_cast<double>(fs::file_size(path));
    // One sample of each kind per round; every figure printed is the median over
    // the rounds, the ratios being the medians of each round's own ratio.
    std::vector<double> parse;
    std::vector<double> validating;
    std::vector<double> open;
    std::vector<double> save;
    std::vector<double> open_ratio;
    std::vector<double> validating_ratio;
    std::vector<double> save_ratio;
    std::vector<double> memory;
    std::vector<double> held;
    std::vector<double> save_memory;
    std::vector<double> parse_memory;
    std::vector<double> open_huge;
    std::vector<double> warm_open;
    std::vector<double> warm_parse;
    std::vector<double> warm_ratio;
    std::vector<double> parse_faults;
    std::vector<double> open_faults;
    std::vector<double> warm_open_faults;
    for (auto _ : state) {
        // The cold round: the heap's free memory handed back before each step.
        hand_back_heap();
        long faults = minor_faults();
        const double parsed = plain_parse_seconds(path);
        parse_faults.push_back(static_cast<double>(minor_faults() - faults));
        const double validated = validating_parse_seconds(path);
        doc().init();
        pelarn::history::instance().clear();
        hand_back_heap();
        faults = minor_faults();
        auto start = clock_type::now();
        doc().load(path);
        const double opened = seconds_since(start);
        open_faults.push_back(static_cast<double>(minor_faults() - faults));
        start = clock_type::now();
        doc().save(path + ".saved.pelarn");
        const double saved = seconds_since(start);
        state.SetIterationTime(opened + saved);
        // The warm round: nothing handed back to the system since the cold one.
        const double parsed_warm = plain_parse_seconds(path);
        doc().init();
        pelarn::history::instance().clear();
        faults = minor_faults();
        start = clock_type::now();
        doc().load(path);
        const double opened_warm = seconds_since(start);
        warm_open_faults.push_back(static_cast<double>(minor_faults() - faults));
        warm_open.push_back(opened_warm);
        warm_parse.push_back(parsed_warm);
        warm_ratio.push_back(opened_warm / parsed_warm);
        parse.push_back(parsed);
        validating.push_back(validated);
        open.push_back(opened);
        save.push_back(saved);
        open_ratio.push_back(opened / parsed);
        validating_ratio.push_back(opened / validated);
        save_ratio.push_back(saved / parsed);
        const memory_figures m = measure_memory(path);
        parse_memory.push_back(m.parse);
        memory.push_back(m.open);
        held.push_back(m.held);
        save_memory.push_back(m.save);
        open_huge.push_back(m.open_huge);
    }
    doc().init();
    pelarn::history::instance().clear();
    const double open_x_sax = median(open_ratio);
    const double open_x_validating = median(validating_ratio);
    state.counters["file_MB"] = file_bytes / 1e6;
    state.counters["parse_ms"] = 1000 * median(parse);
    state.counters["open_ms"] = 1000 * median(open);
    state.counters["save_ms"] = 1000 * median(save);
    state.counters["open_x_sax"] = open_x_sax;
    state.counters["warm_open_x_sax"] = median(warm_ratio);
    state.counters["validating_ms"] = 1000 * median(validating);
    state.counters["open_x_validating"] = open_x_validating;
    state.counters["save_x_sax"] = median(save_ratio);
    state.counters["open_mem_x_file"] = median(memory) / file_bytes;
    state.counters["parse_mem_x_file"] = median(parse_memory) / file_bytes;
    state.counters["doc_mem_x_file"] = median(held) / file_bytes;
    state.counters["save_mem_x_file"] = median(save_memory) / file_bytes;
    if (models > 0) state.counters["doc_bytes_per_model"] = median(held) / models;
    // For scripts: one line per case, after the benchmark's own table row.
    const std::string name = models > 0 ? "models=" + std::to_string(models) : "mesh";
    std::printf("pages %s: %s for both; the open added %.0f MiB of huge pages (our reader asks for them)\n",
                name.c_str(), pelarn::bench::heap_pages_setting().c_str(), median(open_huge) / (1024.0 * 1024.0));
    std::printf("ratio open/sax %s: %.2f (open %.3f s, sax %.3f s, both cold, one thread each, median of %zu rounds)\n",
                name.c_str(), open_x_sax, median(open), median(parse), open.size());
    std::printf("ratio open/sax warm %s: %.2f (open %.3f s, sax %.3f s, one thread each, median of %zu rounds)\n",
                name.c_str(), median(warm_ratio), median(warm_open), median(warm_parse), warm_open.size());
    std::printf("memory %s: open peak %.0f MB (%.2fx the file), parse peak %.0f MB, document holds %.0f MB, save "
                "peak %.0f MB beyond it (measured in an untimed pass of each round)\n",
                name.c_str(), median(memory) / 1e6, median(memory) / file_bytes, median(parse_memory) / 1e6,
                median(held) / 1e6, median(save_memory) / 1e6);
    std::printf("ratio open/validating-sax %s: %.2f (validating sax %.3f s, one thread each)\n", name.c_str(),
                open_x_validating, median(validating));
    std::printf("ratio validating-sax/sax %s: %.2f\n", name.c_str(), median(validating) / median(parse));
    std::printf("page faults %s: open %.0f, sax %.0f (both cold), warm open %.0f (medians)\n", name.c_str(),
                median(open_faults), median(parse_faults), median(warm_open_faults));
}

// The program that renders from the command line: PELARN_PROGRAM from the
// environment, else the one built beside this benchmark.
std::string program_path()
{
    const char* named = std::getenv("PELARN_PROGRAM");
    return named && *named ? named : PELARN_PROGRAM_PATH;
}

// Renders `path` in a new process of the program and returns the child's peak resident
// memory in kilobytes. A child that fails ends the benchmark.
long render_child_peak_kib(const std::string& path)
{
    long peak_kib = 0;
    pelarn::bench::run_child_or_die(program_path(), {path, "--render"}, &peak_kib);
    return peak_kib;
}

void render_memory(benchmark::State& state)
{
    const std::string& path = document_file(0);
    const double file_bytes = static_cast<double>(fs::file_size(path));
    doc().init();
    pelarn::history::instance().clear();
    hand_back_heap();
    std::vector<double> peaks;
    std::vector<double> parent;
    for (auto _ : state) {
        parent.push_back(static_cast<double>(resident_kilobytes()) * 1024.0);
        peaks.push_back(static_cast<double>(render_child_peak_kib(path)) * 1024.0);
    }
    state.counters["file_MB"] = file_bytes / 1e6;
    state.counters["render_mem_x_file"] = median(peaks) / file_bytes;
    std::printf("memory mesh render: peak %.0f MB (%.2fx the file), pelarn FILE --render in a fresh process, "
                "its own peak (VmHWM) at exit, median of %zu (this process held %.0f MB when it started each)\n",
                median(peaks) / 1e6, median(peaks) / file_bytes, peaks.size(), median(parent) / 1e6);
}

} // namespace

// Rounds enough for at least a second of opens per tree case, and an odd count for
// a true median.
BENCHMARK(open_and_save)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);
BENCHMARK(open_and_save)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(open_and_save)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Argument 0: the mesh of 1,000,000 quads, five rounds for a median.
BENCHMARK(open_and_save)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The render of the mesh document by the program, three fresh processes.
BENCHMARK(render_memory)->Unit(benchmark::kMillisecond)->Iterations(3);
