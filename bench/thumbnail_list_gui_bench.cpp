// Times of the material thumbnail list over many materials: building the list box and
// painting it, a full repaint, selecting another material (click and key), scrolling
// a page, and a hit test. Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/thumbnail_list_gui_bench
#include <chrono>
#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/document.h"
#include "core/history.h"
#include "materials/material_lists.h"
#include "materials/material_thumbnail.h"
#include "materials/normal_material.h"
#include "materials/ui/thumbnail_list_box.h"
#include "gui_bench_main.h"

namespace {

using thumbnail_bench_clock = std::chrono::steady_clock;

double thumbnail_bench_ms_since(thumbnail_bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(thumbnail_bench_clock::now() - start).count();
}

void thumbnail_bench_fill(int count)
{
    pelarn::history_suspend_scope quiet;
    pelarn::material_list& list = *pelarn::find_material_list();
    for (int i = 0; i < count; ++i) {
        auto* m = new pelarn::normal_material();
        m->set_name("mat" + std::to_string(i + 1));
        pelarn::document::instance().add_data(m);
        list.push_back(m);
    }
}

// Runs the event loop until the box has painted once more; GTK paints on its frame
// clock, not inside Update, so the time includes the wait for the next frame.
void thumbnail_bench_paint(wxWindow* box, const int& painted)
{
    const int before = painted;
    box->Refresh(false);
    while (painted == before) wxYield();
}

class thumbnail_bench_app : public wxApp {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        register_material_lists();
        // A flat picture per material: the bench times the list, not the renderer.
        set_material_thumbnail_renderer([](const rendering_material&, int w, int h) {
            wxImage picture(w, h);
            picture.SetRGB(wxRect(0, 0, w, h), 200, 120, 40);
            return picture;
        });
        for (int count : {100, 500, 2000}) {
            document::instance().init();
            thumbnail_bench_fill(count);
            material_list& list = *find_material_list();
            auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(320, 400));
            frame->Show();
            int painted = 0;
            auto start = thumbnail_bench_clock::now();
            auto* box = new thumbnail_list_box<material_list>(frame);
            // Bound after the box's own handler, so it runs first and passes on.
            box->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& e) {
                ++painted;
                e.Skip();
            });
            box->set_list(&list);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(box, 1, wxEXPAND);
            frame->SetSizer(sizer);
            frame->Layout();
            while (painted == 0) wxYield();
            const double build = thumbnail_bench_ms_since(start);

            const int rounds = 20;
            start = thumbnail_bench_clock::now();
            for (int r = 0; r < rounds; ++r) thumbnail_bench_paint(box, painted);
            const double repaint = thumbnail_bench_ms_since(start) / rounds;

            start = thumbnail_bench_clock::now();
            for (int r = 0; r < rounds; ++r) {
                list.select_only(list.at((r * 37) % count));
                thumbnail_bench_paint(box, painted);
            }
            const double select = thumbnail_bench_ms_since(start) / rounds;

            start = thumbnail_bench_clock::now();
            int y = 0;
            for (int r = 0; r < rounds; ++r) {
                y += 20;
                box->Scroll(0, y);
                thumbnail_bench_paint(box, painted);
            }
            const double scroll = thumbnail_bench_ms_since(start) / rounds;

            start = thumbnail_bench_clock::now();
            int hits = 0;
            for (int r = 0; r < rounds * 10; ++r) hits += box->hit_test(wxPoint(100, 150 + r % 100)) >= 0;
            const double hit = thumbnail_bench_ms_since(start) / (rounds * 10);

            std::printf("%d materials: build and first paint %.1f ms, repaint %.2f ms, select and repaint %.2f ms, "
                        "scroll and repaint %.2f ms, hit test %.3f ms (%d hits)\n",
                        count, build, repaint, select, scroll, hit, hits);
            frame->Destroy();
            for (int i = 0; i < 5; ++i) wxYield();
        }
        document::instance().init();
        set_material_thumbnail_renderer({});
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(thumbnail_bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
