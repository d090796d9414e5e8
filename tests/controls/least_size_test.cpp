// The least a splitter's pane is kept at: a notebook keeps what its tab row needs, a
// scrolled window gives way to its bars, whatever it scrolls. Laid out at those
// leasts, the toolkit prints nothing.
#include "controls/least_size.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class least_size_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        fail_on_wx_asserts();
        frame = new wxFrame(nullptr, wxID_ANY, "least", wxPoint(0, 0), wxSize(900, 700));
        splitter = new wxSplitterWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
        frame->Show();
        pump_until([this] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        frame->Destroy();
        pump_events();
    }

    // Splits the splitter with `first` beside or above a plain panel, keeps the
    // panes' leasts and moves the sash as far towards `first` as it goes.
    void squeeze(wxWindow* first, wxSplitMode mode)
    {
        auto* other = new wxPanel(splitter, wxID_ANY);
        if (mode == wxSPLIT_VERTICAL)
            splitter->SplitVertically(first, other, 400);
        else
            splitter->SplitHorizontally(first, other, 400);
        pump_events(5);
        keep_splitter_panes_least(*splitter);
        splitter->SetSashPosition(1);
        pump_events(10);
    }

    wxFrame* frame = nullptr;
    wxSplitterWindow* splitter = nullptr;
};

// Tabs whose titles are wider than the pages: the notebook keeps what its tab row
// needs.
TEST_F(least_size_test, a_notebook_keeps_its_tab_row)
{
    stderr_capture captured;
    auto* book = new wxNotebook(splitter, wxID_ANY);
    for (const char* title : {"A page with a long title", "Another long title", "A third long title"})
        book->AddPage(new wxPanel(book, wxID_ANY, wxDefaultPosition, wxSize(20, 20)), title);
    squeeze(book, wxSPLIT_VERTICAL);
    // The toolkit scrolls the row: the longest title shows whole, with the arrows.
    EXPECT_GT(book->GetSize().x, book->GetTextExtent(wxT("A page with a long title")).x);
    EXPECT_EQ(captured.text(), "");
}

// A scrolled window whose best size is its content, larger than its bars need,
// gives way down to its bars: its pane is kept at less than its best size.
TEST_F(least_size_test, a_scrolled_pane_gives_way_down_to_its_bars)
{
    for (const wxSplitMode mode : {wxSPLIT_VERTICAL, wxSPLIT_HORIZONTAL}) {
        SCOPED_TRACE(mode == wxSPLIT_VERTICAL ? "side by side" : "stacked");
        stderr_capture captured;
        auto* scrolled = new wxScrolledWindow(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxHSCROLL | wxVSCROLL);
        // Laid out by hand: its best size is where its content ends.
        new wxPanel(scrolled, wxID_ANY, wxDefaultPosition, wxSize(300, 300));
        scrolled->SetVirtualSize(300, 300);
        scrolled->SetScrollRate(16, 16);
        squeeze(scrolled, mode);
        const wxSize best = scrolled->GetBestSize();
        ASSERT_GE(mode == wxSPLIT_VERTICAL ? best.x : best.y, 300);
        const wxSize size = scrolled->GetSize();
        EXPECT_LT(mode == wxSPLIT_VERTICAL ? size.x : size.y, 100);
        EXPECT_EQ(captured.text(), "");
        splitter->Unsplit();
        const std::vector<wxWindow*> panes(splitter->GetChildren().begin(), splitter->GetChildren().end());
        for (wxWindow* pane : panes) pane->Destroy();
        pump_events(5);
    }
}

// The windows around a splitter respect its least: laid out at it, with the sash as
// far towards the first pane as it goes, each pane has at least its own least along
// the split and across it, where the pane that needs more across may be either.
TEST_F(least_size_test, a_splitter_at_its_least_gives_each_pane_its_least_both_ways)
{
    struct split_case {
        const char* name;
        wxSplitMode mode;
        wxSize first_least;
        wxSize second_least;
    };
    const split_case cases[] = {
        {"side by side, the second taller", wxSPLIT_VERTICAL, wxSize(120, 150), wxSize(90, 260)},
        {"stacked, the first wider", wxSPLIT_HORIZONTAL, wxSize(270, 110), wxSize(160, 80)},
    };
    // A splitter of each case's own in the frame's sizer, in place of the fixture's.
    splitter->Destroy();
    auto* around = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(around);
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.name);
        splitter = new wxSplitterWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
        around->Add(splitter, 1, wxEXPAND);
        stderr_capture captured;
        // Panes whose content asks for their least.
        const auto pane = [this](const wxSize& least) {
            auto* p = new wxPanel(splitter, wxID_ANY);
            auto* content = new wxBoxSizer(wxVERTICAL);
            content->Add(least.x, least.y);
            p->SetSizer(content);
            return p;
        };
        wxPanel* first = pane(c.first_least);
        wxPanel* second = pane(c.second_least);
        if (c.mode == wxSPLIT_VERTICAL)
            splitter->SplitVertically(first, second, 400);
        else
            splitter->SplitHorizontally(first, second, 400);
        pump_events(5);
        keep_splitter_panes_least(*splitter);
        // The frame takes the least its sizer asks, the splitter's.
        around->SetSizeHints(frame);
        splitter->SetSashPosition(1);
        ASSERT_TRUE(pump_until([&] { return splitter->GetSize() == splitter->GetMinSize(); }))
            << "the splitter is " << splitter->GetSize().x << " x " << splitter->GetSize().y << ", its least "
            << splitter->GetMinSize().x << " x " << splitter->GetMinSize().y;
        splitter->UpdateSize();
        pump_events(5);
        for (const auto& [laid_out, least] :
             {std::pair<wxWindow*, wxSize>{first, c.first_least}, {second, c.second_least}}) {
            EXPECT_GE(laid_out->GetSize().x, least.x) << (laid_out == first ? "first" : "second");
            EXPECT_GE(laid_out->GetSize().y, least.y) << (laid_out == first ? "first" : "second");
        }
        EXPECT_EQ(captured.text(), "");
        around->Detach(splitter);
        splitter->Destroy();
        frame->SetMinSize(wxDefaultSize);
        frame->SetSize(900, 700);
        pump_events(5);
    }
}

} // namespace
} // namespace pelarn::test
