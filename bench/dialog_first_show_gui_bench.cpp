// How long the dialogs of the main window take to show their contents, the first
// time and again: the shortcut-key dialog (built once, kept, shown by the File
// menu) and the texture-choice dialog (built at each showing, over the document's
// texture sources). Each showing is timed from the call that makes or shows the
// dialog until the toolkit is idle again with the dialog on screen and painted:
// what a user waits for before the dialog's contents appear. Wall time on the one
// GUI thread, beside it the GUI thread's processor time. Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/dialog_first_show_gui_bench [texture sources [runs]]
// 12 texture sources and 5 later showings by default.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>

#include "app/ui/main_window.h"
#include "core/document.h"
#include "core/ui/shortcut_dialog.h"
#include "materials/material_lists.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/ui/choose_texture_source_dialog.h"
#include "gui_bench_main.h"
#include "program_bench_app.h"

namespace {

using pelarn::bench::settle_gui;
using pelarn::bench::median_of;
using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;

struct dialog_bench_showing {
    double wall_ms = 0;
    double thread_ms = 0;
};

// Times `show` (which leaves a shown dialog) until the dialog is painted and idle.
dialog_bench_showing dialog_bench_time(const std::function<wxDialog*()>& show)
{
    const double processor_start = pelarn::bench::bench_thread_ms();
    const auto start = bench_clock::now();
    wxDialog* dialog = show();
    dialog->Update();
    settle_gui();
    dialog_bench_showing shown{bench_ms_since(start), pelarn::bench::bench_thread_ms() - processor_start};
    dialog->Hide();
    settle_gui();
    return shown;
}

void dialog_bench_print(const char* name, const dialog_bench_showing& first,
                        const std::vector<dialog_bench_showing>& later)
{
    std::vector<double> wall;
    std::vector<double> thread;
    for (const dialog_bench_showing& s : later) {
        wall.push_back(s.wall_ms);
        thread.push_back(s.thread_ms);
    }
    std::printf("%-28s %12.1f %14.1f %12.1f %14.1f\n", name, first.wall_ms, first.thread_ms, median_of(wall),
                median_of(thread));
}

class dialog_bench_app : public pelarn::bench::program_bench_app {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        const int sources = argc > 1 ? std::max(0, std::atoi(argv[1].utf8_str())) : 12;
        const int runs = argc > 2 ? std::max(1, std::atoi(argv[2].utf8_str())) : 5;
        main_window* frame = start_program("pelarn-dialog-bench");
        settle_gui();
        for (int i = 0; i < sources; ++i) document::instance().add_data(new check_texture());
        settle_gui();

        // The shortcut dialog as its command keeps it: made once, shown again later.
        wxDialog* shortcuts = nullptr;
        const dialog_bench_showing shortcuts_first = dialog_bench_time([&] {
            shortcuts = new shortcut_dialog(frame);
            shortcuts->Show();
            return shortcuts;
        });
        std::vector<dialog_bench_showing> shortcuts_later;
        for (int i = 0; i < runs; ++i) shortcuts_later.push_back(dialog_bench_time([&] {
            shortcuts->Show();
            return shortcuts;
        }));

        // The texture choice as the material panel shows it: a new dialog each time.
        std::vector<dialog_bench_showing> textures;
        for (int i = 0; i <= runs; ++i) {
            choose_texture_source_dialog* dialog = nullptr;
            textures.push_back(dialog_bench_time([&] {
                dialog = new choose_texture_source_dialog(frame);
                dialog->Show();
                return dialog;
            }));
            dialog->Destroy();
            settle_gui();
        }

        std::printf("%d texture sources, %d later showings; wall time and GUI thread time until painted and idle\n",
                    sources, runs);
        std::printf("%-28s %12s %14s %12s %14s\n", "dialog", "first ms", "first GUI ms", "later ms", "later GUI ms");
        dialog_bench_print("shortcut keys", shortcuts_first, shortcuts_later);
        dialog_bench_print("texture choice", textures.front(),
                           std::vector<dialog_bench_showing>(textures.begin() + 1, textures.end()));

        shortcuts->Destroy();
        document::instance().set_modified(false);
        frame->Close(true);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(dialog_bench_app);

int main(int argc, char** argv)
{
    return pelarn::bench::run_gui_bench(argc, argv);
}
