// Setting the text of a script's text box, up to a few megabytes: text of 80-column
// lines (what a script shows: a log, a listing, a file) and one line without blanks
// (the worst case: the toolkit lays a line out whole). Two times per row, each the
// median of a few settings into a new box, the ways taking turns:
// - "set": the assignment returns (the script goes on);
// - "idle": the event loop has nothing left: the box has been sized, measured and drawn
//   (the toolkit measures the lines the box does not show in its idle work, a few at a
//   time, with the program responsive). Nothing forces a drawing in between: a script
//   cannot, and a forced one would come on top of the toolkit's own.
// A new box is made and laid out by its sizer right before its text is set, as a
// script does, so the toolkit has not yet given it its real size; the row "over 3 MB"
// replaces the text of a box that has settled.
// Rows: the program's assignment (`set_text_box_text` into a box of `text_box_style`)
// beside the toolkit's plain SetValue into the same box and the same with the box
// frozen while it is set (the toolkit then changes a buffer detached from the view);
// the program's assignment into a box that wraps by character (the only way the toolkit
// draws a line wider than about two million pixels right: it counts a line's width in
// 32-bit units of 1/1024 pixel); the ratio lines compare them with the program's. Then
// the toolkit's other ways of wrapping, and the word-wrapping style as the reference,
// on the smaller texts only (a long line takes it minutes). Last, the script panel's
// output pane filled after a run, the panel's way and the toolkit's plain set-text,
// in a fixed-width font. Run under a display, with
// all texts or only those whose name holds the first argument, and all ways or only
// those whose name holds the second:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/text_box_gui_bench ["1 line" ["program multi"]]
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gui_bench_main.h"
#include "python/gui/python_panel.h"
#include "python/gui/text_box_proxy.h"

namespace {

using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;

std::string text_without_blanks(std::size_t size) { return std::string(size, 'x'); }

// One line of letters, digits, '+' and '/' in no order (what encoded data looks like):
// the toolkit shapes it as it comes, with nothing repeated to reuse.
std::string random_line(std::size_t size)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(42);
    std::string text(size, ' ');
    for (char& c : text)
        c = letters[random() % 64];
    return text;
}

// Words of eight letters, a line break every 80 characters.
std::string text_of_lines(std::size_t size, char letter = 'x')
{
    const std::string word = std::string(7, letter) + " ";
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += (text.size() % 81 == 72) ? "\n" : word;
    text.resize(size);
    return text;
}

struct text_case {
    const char* name;
    std::string text;
    // What the box holds before: the new text replaces it.
    std::string before;
};

struct timing {
    double set_ms;
    double idle_ms;
};

using setter = void (*)(wxTextCtrl& box, const wxString& text);

void program_set(wxTextCtrl& box, const wxString& text) { pelarn::py::gui::set_text_box_text(box, text, true); }
void plain_set(wxTextCtrl& box, const wxString& text) { box.SetValue(text); }

// The script panel's output panes: fixed-width text, shown after each run.
const wxFont& pane_font()
{
    static const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    return font;
}
constexpr long pane_style = wxTE_MULTILINE | wxHSCROLL | wxTE_PROCESS_TAB;
void pane_set(wxTextCtrl& box, const wxString& text) { pelarn::py::show_run_output(box, text, pane_font()); }
// What the panel did before: the toolkit's set-text, then the font (the same one: the
// toolkit leaves it).
void pane_plain_set(wxTextCtrl& box, const wxString& text)
{
    box.SetValue(text);
    box.SetFont(pane_font());
}
void frozen_set(wxTextCtrl& box, const wxString& text)
{
    box.Freeze();
    box.SetValue(text);
    box.Thaw();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the event loop until it has had nothing to do for a while and returns when the
// last work ended. GTK sizes, measures and draws on its frame clock, whose ticks come
// milliseconds apart, so a loop that stopped at the first empty round could stop
// between them. A round of 2 ms or more counts as work; shorter ones are the toolkit's
// small animations (the fading scroll bars), which would keep the loop busy for a
// third of a second after any change.
bench_clock::time_point run_until_quiet()
{
    constexpr auto quiet = std::chrono::milliseconds(100);
    constexpr auto empty_round = std::chrono::milliseconds(2);
    auto last = bench_clock::now();
    while (bench_clock::now() - last < quiet) {
        const auto round_start = bench_clock::now();
        wxYield();
        const auto round_end = bench_clock::now();
        if (round_end - round_start > empty_round)
            last = round_end;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return last;
}

// One setting of the text into a new box of the style.
timing one_setting(wxFrame* frame, long style, setter set, const wxString& before, const wxString& text)
{
    auto* box = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    // An output pane has the panel's font from its start, and has settled long before
    // a run ends.
    const bool pane = set == &pane_set || set == &pane_plain_set;
    if (pane)
        box->SetFont(pane_font());
    frame->GetSizer()->Add(box, 1, wxEXPAND);
    frame->Layout();
    // A box that held a text before has settled at its size; a new one is given its
    // text at once, as a script does.
    if (!before.empty() || pane) {
        box->ChangeValue(before);
        run_until_quiet();
    }
    const auto start = bench_clock::now();
    set(*box, text);
    const double set_ms = bench_ms_since(start);
    const double idle_ms = std::chrono::duration<double, std::milli>(run_until_quiet() - start).count();
    frame->GetSizer()->Detach(box);
    box->Destroy();
    wxYield();
    return {set_ms, idle_ms};
}

timing median(const std::vector<timing>& samples)
{
    std::vector<double> set_ms;
    std::vector<double> idle_ms;
    for (const timing& t : samples) {
        set_ms.push_back(t.set_ms);
        idle_ms.push_back(t.idle_ms);
    }
    return {median(set_ms), median(idle_ms)};
}

class text_box_bench_app : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(500, 400));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->Show();
        wxYield();
        std::vector<text_case> texts = {
            {"100 KB of 80-column lines", text_of_lines(100000), ""},
            {"1 MB of 80-column lines", text_of_lines(1 << 20), ""},
            {"3 MB of 80-column lines", text_of_lines(3 << 20), ""},
            {"3 MB of lines over 3 MB", text_of_lines(3 << 20), text_of_lines(3 << 20, 'y')},
            {"10,000 characters, no blank", text_without_blanks(10000), ""},
            {"100,000 characters, no blank", text_without_blanks(100000), ""},
            {"1 MB, no blank", text_without_blanks(1 << 20), ""},
            {"3 MB, no blank", text_without_blanks(3 << 20), ""},
            {"1 MB of random letters, 1 line", random_line(1 << 20), ""},
            {"3 MB of random letters, 1 line", random_line(3 << 20), ""},
        };
        // An argument keeps only the texts whose name holds it (e.g. "1 line").
        if (argc > 1) {
            const std::string only(argv[1].utf8_str());
            texts.erase(std::remove_if(texts.begin(), texts.end(),
                                       [&only](const text_case& t) { return std::string(t.name).find(only) == std::string::npos; }),
                        texts.end());
        }
        const long multi = pelarn::py::gui::text_box_style(true);
        const struct {
            const char* name;
            long style;
            setter set;
            std::size_t longest;
        } ways[] = {
            {"program multi-line", multi, &program_set, std::string::npos},
            {"multi-line, plain SetValue", multi, &plain_set, std::string::npos},
            {"multi-line, SetValue frozen", multi, &frozen_set, std::string::npos},
            {"program multi-line, wrap by character", wxTE_MULTILINE | wxTE_CHARWRAP, &program_set,
             std::string::npos},
            {"program single-line", pelarn::py::gui::text_box_style(false), &program_set, 1u << 20},
            {"multi-line, wrap by character", wxTE_MULTILINE | wxTE_CHARWRAP, &plain_set, 1u << 20},
            {"word-wrapping multi-line (reference)", wxTE_MULTILINE, &plain_set, 10000},
            {"script output pane", pane_style, &pane_set, std::string::npos},
            {"script output pane, plain SetValue", pane_style, &pane_plain_set, std::string::npos},
        };
        // A second argument keeps only the ways whose name holds it.
        const std::string only_ways = argc > 2 ? std::string(argv[2].utf8_str()) : std::string();
        std::vector<bool> kept(std::size(ways));
        for (std::size_t w = 0; w < std::size(ways); ++w)
            kept[w] = std::string(ways[w].name).find(only_ways) != std::string::npos;
        std::printf("%-38s %-30s %10s %10s\n", "way", "text", "set ms", "idle ms");
        std::vector<std::vector<timing>> found(std::size(ways), std::vector<timing>(texts.size()));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const text_case& t = texts[i];
            const wxString before = wxString::FromUTF8(t.before.c_str());
            const wxString text = wxString::FromUTF8(t.text.c_str());
            const int rounds = t.text.size() >= (1u << 20) ? 3 : 5;
            // Round by round, each way in turn: no way alone meets the fresh memory of
            // the first settings.
            std::vector<std::vector<timing>> samples(std::size(ways));
            for (int round = 0; round < rounds; ++round)
                for (std::size_t w = 0; w < std::size(ways); ++w)
                    if (kept[w] && t.text.size() <= ways[w].longest)
                        samples[w].push_back(one_setting(frame, ways[w].style, ways[w].set, before, text));
            for (std::size_t w = 0; w < std::size(ways); ++w) {
                if (samples[w].empty())
                    continue;
                found[w][i] = median(samples[w]);
                std::printf("%-38s %-30s %10.1f %10.1f\n", ways[w].name, t.name, found[w][i].set_ms,
                            found[w][i].idle_ms);
                std::fflush(stdout);
            }
        }
        // The toolkit's plain and frozen settings and the program's own into a box that
        // wraps, against the program's, text by text: above 1, the program's way is faster.
        const char* const ratio_names[] = {"", "plain", "frozen", "wrapped"};
        for (std::size_t w = 1; w <= 3; ++w)
            for (std::size_t i = 0; i < texts.size() && kept[0] && kept[w]; ++i) {
                const timing& program = found[0][i];
                const timing& other = found[w][i];
                std::printf("ratio %s / program, %-30s set %6.2fx  idle %6.2fx\n", ratio_names[w], texts[i].name,
                            other.set_ms / program.set_ms, other.idle_ms / program.idle_ms);
            }
        // The output pane as the panel filled it before, against the panel's way now.
        const std::size_t pane = std::size(ways) - 2;
        for (std::size_t i = 0; i < texts.size() && kept[pane] && kept[pane + 1]; ++i) {
            const timing& now = found[pane][i];
            const timing& before_fill = found[pane + 1][i];
            std::printf("ratio plain pane / pane, %-30s set %6.2fx  idle %6.2fx\n", texts[i].name,
                        before_fill.set_ms / now.set_ms, before_fill.idle_ms / now.idle_ms);
        }
        frame->Destroy();
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(text_box_bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
