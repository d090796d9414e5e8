// File > Open with a full path typed into the file dialog: how long from the Enter
// key until the program can start loading, split where the time goes. The dialog is
// the one the open command shows; the keys are typed through the display server as a
// user's are ("/" opens the toolkit's location entry, then the rest of the path),
// and Enter is pressed once the dialog has been idle a while. Timed from the Enter
// key: until ShowModal returns (the toolkit's own answer) and until the dialog is
// gone (the open command's turn to load). The dialog is set up as the open command
// sets up its own. Wall time, medians of the runs. Run under
// a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/open_dialog_typed_path_gui_bench [document [runs]]
// The document defaults to examples/box_path_tracing.pelarn of the source tree, 5 runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/main_window.h"
#include "commands/file_commands.h"
#include "controls/typed_path_answer.h"
#include "gui_bench_main.h"
#include "program_bench_app.h"

namespace {

using pelarn::bench::settle_gui;
using pelarn::bench::median_of;
using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;

// Types the path once the dialog is up, then Enter once the dialog has settled, and
// notes when Enter went.
class open_dialog_typist : public wxEvtHandler {
public:
    explicit open_dialog_typist(const wxString& path) : path_(path)
    {
        type_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            wxUIActionSimulator().Text(path_.utf8_str());
            enter_.StartOnce(settle_ms);
        });
        enter_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            entered = bench_clock::now();
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        // Keys that went astray (the dialog not yet focused on a loaded machine)
        // leave the dialog waiting: the run is closed and counts as failed.
        give_up_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
        });
        type_.StartOnce(settle_ms);
        give_up_.StartOnce(give_up_ms);
    }

    bench_clock::time_point entered;
    wxDialog* dialog = nullptr;

private:
    static constexpr int settle_ms = 800;
    static constexpr int give_up_ms = 10000;
    wxString path_;
    wxTimer type_;
    wxTimer enter_;
    wxTimer give_up_;
};

class open_dialog_bench_app : public pelarn::bench::program_bench_app {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path();
        const std::string document =
            argc > 1 ? std::string(argv[1].utf8_str()) : (source / "examples/box_path_tracing.pelarn").string();
        const int runs = argc > 2 ? std::max(1, std::atoi(argv[2].utf8_str())) : 5;
        main_window* frame = start_program("pelarn-open-dialog-bench");
        settle_gui();

        std::vector<double> answered;
        std::vector<double> gone;
        for (int i = 0; i < runs; ++i) {
            open_dialog_typist typist(wxString::FromUTF8(std::filesystem::absolute(document).string()));
            bench_clock::time_point returned;
            std::string chosen;
            {
                wxFileDialog dialog(frame, wxT("Open"), wxEmptyString, wxEmptyString, file_dialog_wildcard(false),
                                    wxFD_OPEN | wxFD_CHANGE_DIR, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
                answer_typed_path_at_once(dialog);
                typist.dialog = &dialog;
                if (dialog.ShowModal() == wxID_OK) chosen = std::string(dialog.GetPath().utf8_str());
                returned = bench_clock::now();
            }
            const double to_gone = bench_ms_since(typist.entered);
            if (chosen != std::filesystem::absolute(document).string()) {
                std::printf("run %d: the dialog gave '%s'\n", i, chosen.c_str());
                continue;
            }
            answered.push_back(std::chrono::duration<double, std::milli>(returned - typist.entered).count());
            gone.push_back(to_gone);
            settle_gui();
        }
        std::printf("%zu of %d runs; ms from Enter, medians\n", answered.size(), runs);
        std::printf("%-34s %10.1f\n", "Enter to ShowModal's return", median_of(answered));
        std::printf("%-34s %10.1f\n", "Enter to the dialog gone (load)", median_of(gone));
        frame->Close(true);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(open_dialog_bench_app);

int main(int argc, char** argv)
{
    return pelarn::bench::run_gui_bench(argc, argv);
}
