// Setting the text of a script's text box: long lines without blanks, which a
// word-wrapping multi-line box lays out in time growing with the square of the line,
// beside texts of a few megabytes. Each row times setting the text and letting the
// box lay itself out and draw (the event loop is run until nothing is pending).
// The program's styles (`text_box_style`) come first, then the two ways of wrapping
// the toolkit offers, then the plain word-wrapping multi-line style as the
// reference, on the short lines only (100,000 characters take minutes there). Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/text_box_gui_bench
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gui_bench_main.h"
#include "python/gui/text_box_proxy.h"

namespace {

using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;

struct text_case {
    const char* name;
    std::string text;
};

std::string text_without_blanks(std::size_t size) { return std::string(size, 'x'); }

// Words of eight letters, a line break every 80 characters.
std::string text_of_lines(std::size_t size)
{
    std::string text;
    text.reserve(size);
    while (text.size() < size) text += (text.size() % 81 == 72) ? "\n" : "xxxxxxx ";
    text.resize(size);
    return text;
}

// The median of `rounds` settings of the text into a new box of the style.
double median_set_ms(wxFrame* frame, long style, const wxString& text, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto* box = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
        frame->GetSizer()->Add(box, 1, wxEXPAND);
        frame->Layout();
        wxYield();
        const auto start = bench_clock::now();
        box->SetValue(text);
        box->Refresh();
        box->Update();
        // GTK lays the text out in its idle and drawing work: run the loop until
        // nothing is pending.
        for (int round = 0; round < 3; ++round) wxYield();
        times.push_back(bench_ms_since(start));
        frame->GetSizer()->Detach(box);
        box->Destroy();
        wxYield();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

class text_box_bench_app : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(500, 400));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->Show();
        wxYield();
        const std::vector<text_case> texts = {
            {"10,000 characters, no blank", text_without_blanks(10000)},
            {"30,000 characters, no blank", text_without_blanks(30000)},
            {"100,000 characters, no blank", text_without_blanks(100000)},
            {"1 MB, no blank", text_without_blanks(1 << 20)},
            {"3 MB, no blank", text_without_blanks(3 << 20)},
            {"3 MB of 80-column lines", text_of_lines(3 << 20)},
        };
        const struct {
            const char* name;
            long style;
            std::size_t longest;
        } styles[] = {
            {"program multi-line", pelarn::py::gui::text_box_style(true), std::string::npos},
            {"program single-line", pelarn::py::gui::text_box_style(false), std::string::npos},
            {"multi-line, wrap by character", wxTE_MULTILINE | wxTE_CHARWRAP, std::string::npos},
            {"multi-line, no wrapping", wxTE_MULTILINE | wxTE_DONTWRAP, std::string::npos},
            {"word-wrapping multi-line (reference)", wxTE_MULTILINE, 10000},
        };
        std::printf("%-38s %-30s %12s\n", "style", "text", "median ms");
        for (const auto& s : styles) {
            for (const text_case& t : texts) {
                if (t.text.size() > s.longest) continue;
                const int rounds = t.text.size() >= (1u << 20) ? 3 : 5;
                const double ms = median_set_ms(frame, s.style, wxString::FromUTF8(t.text.c_str()), rounds);
                std::printf("%-38s %-30s %12.1f\n", s.name, t.name, ms);
                std::fflush(stdout);
            }
        }
        frame->Destroy();
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(text_box_bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
