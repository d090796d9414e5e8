// Times of the model tree view over large trees: building and painting the view
// over N models (half at the top, half one level down in groups of ten), and the
// repaint after one rename. Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/model_tree_view_gui_bench
#include <chrono>
#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "models/group_model.h"
#include "models/root_model.h"
#include "models/ui/model_tree_view.h"
#include "gui_bench_main.h"

namespace {

using tree_bench_clock = std::chrono::steady_clock;

double tree_bench_ms_since(tree_bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(tree_bench_clock::now() - start).count();
}

// Even indices go to the root and odd ones under the latest index divisible by 20: model 0 takes
// 1, 3, ... 19, then model 20 takes 21 to 39, which gives the groups of ten.
void tree_bench_fill(int count)
{
    // Stays alive until the function returns, so it spans every add in the loop.
    pelarn::history_suspend_scope quiet;
    pelarn::model* parent = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* m = new pelarn::group_model();
        m->set_name("model" + std::to_string(i));
        pelarn::document::instance().add_data(m);
        if (i % 2 == 0 || !parent) {
            pelarn::model::root()->add_child(m);
            if (i % 20 == 0) parent = m;
        } else {
            parent->add_child(m);
        }
    }
}

class tree_bench_app : public wxApp {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        static_object_registry& registry = static_object_registry::instance();
        if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
        for (int count : {1250, 2500, 5000, 10000}) {
            // Starts each size from a fresh document, so the models of the previous round don't
            // add to this count.
            document::instance().init();
            tree_bench_fill(count);
            auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(300, 800));
            // Started after the fill and the frame's creation, so the figure covers only building,
            // laying out and painting the view.
            auto start = tree_bench_clock::now();
            auto* view = new model_tree_view(frame);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(view, 1, wxEXPAND);
            frame->SetSizer(sizer);
            frame->Show();
            frame->Layout();
            // Paints pending areas at once; without it the painting would wait for the event loop
            // and escape the timing.
            view->Update();
            const double show = tree_bench_ms_since(start);
            model* last = model::root()->last_child();
            const int rounds = 10;
            start = tree_bench_clock::now();
            for (int r = 0; r < rounds; ++r) {
                // The number makes each name differ from the one before, so no round sets an
                // unchanged name.
                last->set_name("renamed" + std::to_string(r));
                view->Update();
            }
            const double rename = tree_bench_ms_since(start) / rounds;
            // The extra one is the root model.
            std::printf("%d models: show %.1f ms, refresh after one rename %.1f ms (%d rows)\n", count + 1, show,
                        rename, view->row_count());
            // A frame's deletion is deferred, so the yields give the event loop turns to carry it
            // out before the next size.
            frame->Destroy();
            for (int i = 0; i < 5; ++i) wxYield();
        }
        document::instance().init();
        // All the work is done by now, and false keeps wxWidgets from entering its main loop.
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(tree_bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
