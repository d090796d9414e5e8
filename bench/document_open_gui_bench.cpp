// Opening a document in the window program: the File menu's road (the open command's
// file step on the main window with all its dock windows) against a script's load()
// in the same run. Each timed open replaces the other of two documents, so the title
// really changes, and is timed twice: until the call returns, and until the windows
// are idle again (the new title set, the views and lists repainted); a run whose
// title is not the new file's name counts as a failure. The two roads take turns,
// run for run, so a busy machine weighs on both alike. Wall time, one GUI thread on
// both sides, both warm (every road opens both files once before it is timed), the
// median of the runs; beside them the processor time of the GUI thread to idle
// (the rest is the display server's drawing and the machine's other loads) and the
// number of model view paints that draw during one open. Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/document_open_gui_bench [document [other [runs]]]
// The documents default to examples/box_path_tracing.pelarn and
// examples/box_photon_mapping.pelarn of the source tree, 15 runs.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/intl.h>
#include <unistd.h>

#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "app/ui/main_window.h"
#include "commands/builtin_commands.h"
#include "commands/file_commands.h"
#include "core/document.h"
#include "models/view/ui/model_view_window.h"
#include "python/python_interpreter.h"
#include "uv_editors/uv_editor_manager.h"
#include "rendering/thumbnail_renderer.h"
#include "gui_bench_main.h"
#include "program_bench_app.h"

namespace {

using pelarn::bench::settle_gui;
using pelarn::bench::median_of;
namespace fs = std::filesystem;
using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;

// One road of opening a file: its name and how it opens a path.
struct open_bench_road {
    open_bench_road(const char* road_name, std::function<void(const std::string&)> road_open)
        : name(road_name), open(std::move(road_open))
    {
    }
    const char* name;
    std::function<void(const std::string&)> open;
    std::vector<double> calls;
    std::vector<double> totals;
    std::vector<double> processor;
    std::vector<double> view_paints;
    int wrong_titles = 0;
};

// Paints of the model views that draw (not held during a file operation), counted
// from the start of the program.
int open_bench_view_paints = 0;

void open_bench_count_view_paints()
{
    for (pelarn::model_view_window* view : pelarn::model_view_window::views()) {
        view->Bind(wxEVT_PAINT, [](wxPaintEvent& e) {
            if (!pelarn::model_view_window::drawing_held()) ++open_bench_view_paints;
            e.Skip();
        });
    }
}

// Opens `path` by the road and times it; the title must name the file afterwards.
void open_bench_time_one(open_bench_road& road, const std::string& path, wxFrame& frame)
{
    const int paints_before = open_bench_view_paints;
    const double processor_start = pelarn::bench::bench_thread_ms();
    const auto start = bench_clock::now();
    road.open(path);
    road.calls.push_back(bench_ms_since(start));
    settle_gui();
    road.totals.push_back(bench_ms_since(start));
    road.processor.push_back(pelarn::bench::bench_thread_ms() - processor_start);
    road.view_paints.push_back(open_bench_view_paints - paints_before);
    const std::string expected = fs::path(path).filename().string() + " - pelarn";
    if (std::string(frame.GetTitle().utf8_str()) != expected) ++road.wrong_titles;
}

class open_bench_app : public pelarn::bench::program_bench_app {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        const fs::path exe = fs::read_symlink("/proc/self/exe");
        const fs::path examples = exe.parent_path().parent_path().parent_path() / "examples";
        const std::string first = argc > 1 ? std::string(argv[1].utf8_str())
                                           : (examples / "box_path_tracing.pelarn").string();
        const std::string second = argc > 2 ? std::string(argv[2].utf8_str())
                                            : (examples / "box_photon_mapping.pelarn").string();
        const int runs = argc > 3 ? std::max(1, std::atoi(argv[3].utf8_str())) : 15;
        main_window* frame = start_program("pelarn-open-bench");
        settle_gui();
        open_bench_count_view_paints();

        open_bench_road by_script{"script load()", [](const std::string& path) {
                                      py::python_interpreter::instance().run(
                                          "import pelarn_api\npelarn_api.get_document().load('" + path + "')\n", "");
                                  }};
        open_bench_road by_menu{"File menu open", [](const std::string& path) { open_document_file(path); }};
        // Warm: each road opens both files once, untimed.
        for (open_bench_road* road : {&by_script, &by_menu}) {
            for (const std::string& path : {first, second}) {
                road->open(path);
                settle_gui();
            }
        }
        // Each timed open replaces the other file; the roads take turns.
        for (int i = 0; i < runs; ++i) {
            const std::string& path = i % 2 == 0 ? first : second;
            open_bench_road& leader = i % 4 < 2 ? by_script : by_menu;
            open_bench_road& follower = i % 4 < 2 ? by_menu : by_script;
            open_bench_time_one(leader, path, *frame);
            // The follower replaces the same document the leader replaced.
            by_script.open(path == first ? second : first);
            settle_gui();
            open_bench_time_one(follower, path, *frame);
        }

        std::printf("documents: %s (%ju bytes), %s (%ju bytes); %d runs a road, 1 GUI thread, wall time, medians\n",
                    first.c_str(), static_cast<std::uintmax_t>(fs::file_size(first)), second.c_str(),
                    static_cast<std::uintmax_t>(fs::file_size(second)), runs);
        std::printf("%-32s %10s %10s %14s %12s %12s\n", "road", "call ms", "to idle ms", "GUI thread ms",
                    "view paints", "wrong title");
        for (const open_bench_road* road : {&by_script, &by_menu})
            std::printf("%-32s %10.1f %10.1f %14.1f %12.0f %12d\n", road->name, median_of(road->calls),
                        median_of(road->totals), median_of(road->processor),
                        median_of(road->view_paints), road->wrong_titles);
        std::printf("ratio menu / script (to idle): %.2f\n",
                    median_of(by_menu.totals) / median_of(by_script.totals));
        std::printf("ratio menu to idle / script call: %.2f\n",
                    median_of(by_menu.totals) / median_of(by_script.calls));
        const std::string& errors = py::python_interpreter::instance().stderr_text();
        if (!errors.empty()) std::printf("script errors: %s\n", errors.c_str());

        document::instance().set_modified(false);
        frame->Close(true);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(open_bench_app);

int main(int argc, char** argv)
{
    return pelarn::bench::run_gui_bench(argc, argv);
}
