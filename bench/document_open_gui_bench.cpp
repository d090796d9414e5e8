// Opening a document in the window program: the File menu's road (the open command's
// file step on the main window with all its dock windows) against a script's load()
// of the same file in the same run, each replacing the same open document and each
// timed until the windows are idle again (the new title drawn, the views and lists
// repainted). Wall time, one GUI thread on both sides, both warm (every row opens
// the file once before it is timed), the median of the runs. Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/document_open_gui_bench [document] [runs]
// The document defaults to examples/box_path_tracing.pelarn of the source tree.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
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
#include "python/python_interpreter.h"
#include "uv_editors/uv_editor_manager.h"
#include "rendering/thumbnail_renderer.h"
#include "gui_bench_main.h"

namespace {

namespace fs = std::filesystem;
using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;

// Lets the toolkit run until nothing is pending: paints, sizes, idle work.
void open_bench_settle()
{
    for (int quiet = 0; quiet < 3;) {
        const bool busy = wxTheApp->Pending() || wxTheApp->HasPendingEvents();
        wxTheApp->Yield(true);
        quiet = busy ? 0 : quiet + 1;
    }
}

double open_bench_median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct open_bench_times {
    double call = 0;
    double total = 0;
};

// Replaces the open document with `path` through `open`, `runs` times after one
// untimed run; the medians of the call alone and of the call with the settling.
open_bench_times open_bench_time(const std::function<void()>& open, int runs)
{
    open();
    open_bench_settle();
    std::vector<double> calls;
    std::vector<double> totals;
    for (int i = 0; i < runs; ++i) {
        const auto start = bench_clock::now();
        open();
        calls.push_back(bench_ms_since(start));
        open_bench_settle();
        totals.push_back(bench_ms_since(start));
    }
    return {open_bench_median(calls), open_bench_median(totals)};
}

class open_bench_app : public wxApp {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        const fs::path exe = fs::read_symlink("/proc/self/exe");
        const std::string path = argc > 1 ? std::string(argv[1].utf8_str())
                                          : (exe.parent_path().parent_path().parent_path() /
                                             "examples/box_path_tracing.pelarn").string();
        const int runs = argc > 2 ? std::max(1, std::atoi(argv[2].utf8_str())) : 9;
        // A per-user folder of its own, with the language chosen.
        home_ = fs::temp_directory_path() / ("pelarn-open-bench-" + std::to_string(::getpid()));
        fs::create_directories(home_ / ".pelarn");
        std::ofstream(home_ / ".pelarn/config.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pelarn-config xmlns=\"urn:pelarn:config\">\n"
            << "  <int name=\"locale\">58</int>\n</pelarn-config>\n";
        ::setenv("HOME", home_.c_str(), 1);
        start_up(locale_, startup_options());
        thumbnail_renderer::install();
        main_window* frame = create_main_window();
        SetTopWindow(frame);
        register_model_editors();
        register_uv_editors();
        register_commands();
        document::instance().init();
        frame->Show();
        open_bench_settle();

        const std::string script = "import pelarn_api\npelarn_api.get_document().load(" +
                                   std::string("'") + path + "')\n";
        const open_bench_times by_script = open_bench_time(
            [&script] { py::python_interpreter::instance().run(script, ""); }, runs);
        const open_bench_times by_menu = open_bench_time([&path] { open_document_file(path); }, runs);

        std::printf("document: %s, %ju bytes, %d runs, 1 GUI thread, wall time, medians\n", path.c_str(),
                    static_cast<std::uintmax_t>(fs::file_size(path)), runs);
        std::printf("%-32s %10s %10s\n", "road", "call ms", "to idle ms");
        std::printf("%-32s %10.1f %10.1f\n", "script load()", by_script.call, by_script.total);
        std::printf("%-32s %10.1f %10.1f\n", "File menu open", by_menu.call, by_menu.total);
        std::printf("ratio menu / script (to idle): %.2f\n", by_menu.total / by_script.total);
        const std::string& errors = py::python_interpreter::instance().stderr_text();
        if (!errors.empty()) std::printf("script errors: %s\n", errors.c_str());

        document::instance().set_modified(false);
        frame->Close(true);
        return true;
    }

    int OnExit() override
    {
        using namespace pelarn;
        prepare_shutdown();
        thumbnail_renderer::uninstall();
        shut_down([] {});
        std::error_code ignored;
        fs::remove_all(home_, ignored);
        return wxApp::OnExit();
    }

private:
    wxLocale locale_;
    fs::path home_;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(open_bench_app);

int main(int argc, char** argv)
{
    return pelarn::bench::run_gui_bench(argc, argv);
}
