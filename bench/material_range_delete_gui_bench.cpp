// Deleting a range of thousands of materials in the program's Materials window as a
// user does it: an MQO file of N materials, each on one face of one mesh, is
// imported; the first material is clicked, the list scrolled to its end and the last
// material shift+clicked, the selection deleted with the list's context menu command
// Delete, and the delete undone and redone with the commands Ctrl+Z and Ctrl+Y run.
// The program is started in the process as it starts (main window, dock windows,
// commands, scripting); the clicks are mouse events handed to the list box. Each step
// is timed in processor seconds of the whole process (every thread) from the event
// until the toolkit has nothing left to do (paints, sizes, idle work); then, for more
// than one count, how much longer the largest count took than the smallest. Run under
// a display, with the material counts as arguments (2000 6000 when none are given):
//   xvfb-run -a -s "-screen 0 1600x1200x24" taskset -c 0 build/bench/material_range_delete_gui_bench 2000 6000
// Each count runs in a fresh document of the same process; run one count per process
// to compare them cold. With PELARN_SHOT_DIR set, a screenshot is saved there after
// the undo.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/app.h>

#include "commands/command_manager.h"
#include "core/document.h"
#include "core/history.h"
#include "gui_bench_main.h"
#include "materials/material_lists.h"
#include "materials/ui/thumbnail_list_box.h"
#include "program_bench_app.h"

namespace {

using range_delete_box = pelarn::thumbnail_list_box<pelarn::material_list>;

double range_delete_process_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void range_delete_write_mqo(const std::filesystem::path& path, int n)
{
    std::ofstream f(path);
    f << "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial " << n << " {\n";
    for (int i = 0; i < n; ++i)
        f << "\t\"m" << i << "\" col(" << (i % 7) / 7.0 << ' ' << (i % 11) / 11.0 << ' ' << (i % 13) / 13.0
          << " 1.000) dif(0.800)\n";
    f << "}\nObject \"faces\" {\n\tdepth 0\n\tvertex " << 3 * n << " {\n";
    for (int i = 0; i < n; ++i) {
        const int x = i % 100, z = i / 100;
        f << "\t\t" << x << " 0 " << z << "\n\t\t" << x + 1 << " 0 " << z << "\n\t\t" << x << " 1 " << z << '\n';
    }
    f << "\t}\n\tface " << n << " {\n";
    for (int i = 0; i < n; ++i) f << "\t\t3 V(" << 3 * i << ' ' << 3 * i + 1 << ' ' << 3 * i + 2 << ") M(" << i << ")\n";
    f << "\t}\n}\nEof\n";
}

// The list box of the Materials window, wherever the dock windows put it.
range_delete_box* range_delete_find_box(wxWindow* window)
{
    if (auto* box = dynamic_cast<range_delete_box*>(window)) {
        if (box->list() == pelarn::find_material_list()) return box;
    }
    for (wxWindow* child : window->GetChildren()) {
        if (range_delete_box* found = range_delete_find_box(child)) return found;
    }
    return nullptr;
}

range_delete_box* range_delete_find_box()
{
    for (wxWindow* top : wxTopLevelWindows) {
        if (range_delete_box* found = range_delete_find_box(top)) return found;
    }
    return nullptr;
}

void range_delete_click(wxWindow* box, const wxPoint& at, bool shift)
{
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        e.SetEventObject(box);
        e.SetId(box->GetId());
        e.SetPosition(at);
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        e.SetShiftDown(shift);
        box->GetEventHandler()->ProcessEvent(e);
    }
}

// The middle of the element's cell, in client coordinates as the box is scrolled now.
wxPoint range_delete_cell_point(range_delete_box* box, int index)
{
    const wxRect r = box->cell_rects().at(static_cast<std::size_t>(index));
    return box->CalcScrolledPosition(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

int range_delete_selected_count()
{
    return static_cast<int>(pelarn::find_material_list()->selected().size());
}

// With PELARN_SHOT_DIR set, the screen as it is now goes there as NAME.png.
void range_delete_screenshot(const std::string& name)
{
    const char* dir = std::getenv("PELARN_SHOT_DIR");
    if (!dir) return;
    const std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    if (std::system(command.c_str()) != 0) std::printf("screenshot failed: %s\n", command.c_str());
}

class range_delete_bench_app : public pelarn::bench::program_bench_app {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        std::vector<int> counts;
        for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(std::string(argv[i].utf8_str()).c_str()));
        if (counts.empty()) counts = {2000, 6000};
        main_window* frame = start_program("pelarn-range-delete-bench");
        command_manager::instance().exec("show_material_list_panel");
        bench::settle_gui();
        range_delete_box* box = range_delete_find_box();
        if (!box) {
            std::printf("no Materials window\n");
            frame->Close(true);
            return true;
        }
        std::vector<std::string> order;
        std::map<std::string, std::map<int, double>> times;
        bool failed = false;
        for (const int n : counts) {
            const std::filesystem::path mqo = home() / ("materials" + std::to_string(n) + ".mqo");
            range_delete_write_mqo(mqo, n);
            document::instance().init();
            history::instance().clear();
            document::instance().import_other_file(mqo.string());
            box->Scroll(0, 0);
            bench::settle_gui();
            material_list& list = *find_material_list();
            // Each step, and what it leaves: materials in the list, selected ones.
            const auto step = [&](const std::string& name, const std::function<void()>& run, int listed, int selected) {
                const double start = range_delete_process_seconds();
                run();
                bench::settle_gui();
                const double seconds = range_delete_process_seconds() - start;
                if (list.size() != listed || range_delete_selected_count() != selected) {
                    std::printf("%d materials, %s: %d listed and %d selected, not %d and %d\n", n, name.c_str(),
                                list.size(), range_delete_selected_count(), listed, selected);
                    failed = true;
                }
                std::printf("%d materials, %s: %.2f s processor\n", n, name.c_str(), seconds);
                std::fflush(stdout);
                if (!times.count(name)) order.push_back(name);
                times[name][n] = seconds;
            };
            step("click the first", [&] { range_delete_click(box, range_delete_cell_point(box, 0), false); }, n, 1);
            // The user scrolls to the end of the list: not timed.
            box->Scroll(0, box->GetVirtualSize().y);
            bench::settle_gui();
            step("shift+click the last",
                 [&] { range_delete_click(box, range_delete_cell_point(box, n - 1), true); }, n, n);
            step("delete from the list's menu", [&] { box->run_menu_command(thumbnail_list_box_base::delete_id); },
                 0, 0);
            step("undo the delete", [] { command_manager::instance().exec("undo"); }, n, n);
            range_delete_screenshot("after-undo-" + std::to_string(n));
            step("redo the delete", [] { command_manager::instance().exec("redo"); }, 0, 0);
            if (failed) break;
        }
        if (!failed && counts.size() > 1) {
            const int low = counts.front(), high = counts.back();
            for (const std::string& name : order) {
                const double before = times[name][low];
                std::printf("%s: %d materials take %.1fx the time of %d\n", name.c_str(), high,
                            before > 0 ? times[name][high] / before : 0.0, low);
            }
        }
        document::instance().init();
        frame->Close(true);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(range_delete_bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
