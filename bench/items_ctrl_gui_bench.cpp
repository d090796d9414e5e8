// Times of a script's items controls over many items: making a list box (single and
// multiple selection) and a combo box with their items, replacing the items, setting
// and reading the selection of half the items, and filling a tree item by item and
// selecting half of its items. Every time is the call from a script as a script makes
// it (Python's own clock around the statement), the median of a few rounds, each in
// a new dialog of the main window. Then a dialog holding only a combo box of the items
// is shown and the combo box's list popped up, each timed until the toolkit has
// nothing left to do (the first show and the first popup are where a drop-down builds
// its entries). Run under a display, with the item counts as arguments (1000 8000
// 20000 when none are given) and "rounds=N" for other than 3 rounds:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/items_ctrl_gui_bench [rounds=N] [count ...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <pybind11/embed.h>
#include <wx/app.h>
#include <wx/combo.h>
#include <wx/toplevel.h>

#include "gui_bench_main.h"
#include "program_bench_app.h"
#include "python/gui/window_deletion.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"

namespace {

// One round for `count` items: prints one line of milliseconds per operation, in the
// order of `items_bench_columns`.
const char items_bench_round[] = R"(
import time
from pelarn_gui_api import *

def timed(call):
    start = time.perf_counter()
    call()
    return (time.perf_counter() - start) * 1000.0

n = kept['count']
items = ['item %d' % i for i in range(n)]
half = list(range(0, n, 2))
d = dialog.new()
times = []
lists = {}
times.append(timed(lambda: lists.setdefault('single', list_box.new(d, items))))
times.append(timed(lambda: lists.setdefault('multiple', list_box.new(d, items, True))))
m = lists['multiple']
times.append(timed(lambda: setattr(m, 'items', items)))
times.append(timed(lambda: setattr(m, 'selected_indices', half)))
read = []
times.append(timed(lambda: read.append(m.selected_indices)))
assert read[0] == half
s = lists['single']
times.append(timed(lambda: setattr(s, 'selected_indices', half)))
assert s.selected_indices == [half[-1]]
combos = []
times.append(timed(lambda: combos.append(combo_box.new(d, items))))
times.append(timed(lambda: setattr(combos[0], 'selected_index', n - 1)))
t = tree_ctrl.new(d, True)
ids = []
def fill():
    root = t.add_root('root')
    for text in items:
        ids.append(t.add_item(root, text))
times.append(timed(fill))
def select_half():
    for i in half:
        t.select(ids[i], True)
times.append(timed(select_half))
chosen = []
times.append(timed(lambda: chosen.append(t.selections)))
assert len(chosen[0]) == len(half)
d.delete()
shown = dialog.new()
shown.title = 'items bench combo'
column = box_sizer.new(orientation.vertical)
column.add(combo_box.new(shown, items), 0, border.all, 8)
shown.set_sizer(column)
print(' '.join('%.1f' % x for x in times))
)";

const std::vector<const char*> items_bench_columns = {
    "list new",  "list new multi", "set items multi", "select half multi", "read selection multi",
    "select half single", "combo new", "combo select", "tree fill", "tree select half", "tree selections",
    "combo first show", "combo first popup"};

// The dialog the round left for the show and popup times.
wxTopLevelWindow* combo_dialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        if (top && top->GetTitle() == wxT("items bench combo") && !top->IsBeingDeleted()) return top;
    }
    return nullptr;
}

// The first descendant of `window` of the class.
template <class Window>
Window* find_descendant(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* found = dynamic_cast<Window*>(child)) return found;
        if (Window* found = find_descendant<Window>(child)) return found;
    }
    return nullptr;
}

// Shows the round's combo dialog and pops the combo box up: appends both times to
// `row` (-1 for a popup the control has no call for).
void time_show_and_popup(std::vector<double>& row)
{
    using namespace pelarn::bench;
    wxTopLevelWindow* dialog = combo_dialog();
    if (!dialog) return;
    bench_clock::time_point start = bench_clock::now();
    dialog->Show();
    settle_gui();
    row.push_back(bench_ms_since(start));
    if (auto* combo = find_descendant<wxComboCtrl>(dialog)) {
        start = bench_clock::now();
        combo->Popup();
        settle_gui();
        row.push_back(bench_ms_since(start));
        combo->Dismiss();
        settle_gui();
    } else {
        row.push_back(-1);
    }
    dialog->Destroy();
    settle_gui();
}

double items_bench_median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class items_bench_app : public pelarn::bench::program_bench_app {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        std::vector<int> counts;
        for (int i = 1; i < argc; ++i) {
            const std::string argument(argv[i].utf8_str());
            if (argument.rfind("rounds=", 0) == 0)
                rounds_ = std::max(1, std::atoi(argument.c_str() + 7));
            else
                counts.push_back(std::atoi(argument.c_str()));
        }
        if (counts.empty()) counts = {1000, 8000, 20000};
        main_window* frame = start_program("pelarn-items-bench");
        py::python_interpreter& interpreter = py::python_interpreter::instance();
        std::printf("%-22s", "items");
        for (int count : counts) std::printf(" %10d", count);
        std::printf("   (ms, median of %d rounds)\n", rounds_);
        std::vector<std::vector<std::vector<double>>> times(counts.size());
        for (std::size_t c = 0; c < counts.size(); ++c) {
            for (int round = 0; round < rounds_; ++round) {
                // The count goes in as the script's first line: the interpreter
                // starts with the first run.
                interpreter.run("kept = {'count': " + std::to_string(counts[c]) + "}\n" + items_bench_round, "");
                if (!interpreter.stderr_text().empty()) {
                    std::printf("script error: %s\n", interpreter.stderr_text().c_str());
                    frame->Close(true);
                    return true;
                }
                std::vector<double> row;
                const std::string out = interpreter.stdout_text();
                for (const char* p = out.c_str(); *p && *p != '\n';) {
                    char* end = nullptr;
                    row.push_back(std::strtod(p, &end));
                    p = end;
                }
                time_show_and_popup(row);
                times[c].push_back(row);
                for (int i = 0; i < 5; ++i) wxYield();
                py::gui::destroy_deleted_windows();
            }
        }
        for (std::size_t column = 0; column < items_bench_columns.size(); ++column) {
            std::printf("%-22s", items_bench_columns[column]);
            for (std::size_t c = 0; c < counts.size(); ++c) {
                std::vector<double> values;
                for (const std::vector<double>& row : times[c]) values.push_back(column < row.size() ? row[column] : 0);
                std::printf(" %10.1f", items_bench_median(values));
            }
            std::printf("\n");
        }
        frame->Close(true);
        return true;
    }

private:
    int rounds_ = 3;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(items_bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
