#include "controls/least_size.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>
#include <wx/toplevel.h>

#include "util/toolkit_symbol.h"

namespace pelarn {

namespace {

// GTK's least for a widget: the minimum of its preferred width and height.
wxSize toolkit_least(const wxWindow& window)
{
    using preferred_call = void (*)(void*, int*, int*);
    static const auto preferred_width = toolkit_symbol<preferred_call>("gtk_widget_get_preferred_width");
    static const auto preferred_height = toolkit_symbol<preferred_call>("gtk_widget_get_preferred_height");
    void* widget = window.GetHandle();
    if (!preferred_width || !preferred_height || !widget) return wxSize(0, 0);
    int least_width = 0;
    int least_height = 0;
    int natural = 0;
    preferred_width(widget, &least_width, &natural);
    preferred_height(widget, &least_height, &natural);
    return wxSize(least_width, least_height);
}

// A scrolled window whose content fits hides its bars and asks the toolkit for all
// of its content, so its own answer changes with its content: the least of its
// bars is asked of a window of the same scroll style made for the question (each
// time: the bars' look follows the toolkit's settings, which may change).
wxSize scrolled_least(const wxWindow& window)
{
    wxWindow* frame = wxGetTopLevelParent(const_cast<wxWindow*>(&window));
    if (!frame) return wxSize(0, 0);
    const long style = window.GetWindowStyleFlag() & (wxVSCROLL | wxHSCROLL);
    auto* probe = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    const wxSize least = toolkit_least(*probe);
    probe->Destroy();
    return least;
}

// A notebook's least with its tab row: asked of a notebook of the same style and
// titles with empty pages, made for the question, since the toolkit's answer for
// the notebook itself counts its pages at their present size.
wxSize tab_row_least(const wxBookCtrlBase& book)
{
    wxWindow* frame = wxGetTopLevelParent(const_cast<wxBookCtrlBase*>(&book));
    if (!frame || !dynamic_cast<const wxNotebook*>(&book)) return wxSize(0, 0);
    auto* probe = new wxNotebook(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, book.GetWindowStyleFlag());
    for (std::size_t i = 0; i < book.GetPageCount(); ++i)
        probe->AddPage(new wxPanel(probe, wxID_ANY), book.GetPageText(i));
    const wxSize least = toolkit_least(*probe);
    probe->Destroy();
    return least;
}

// A list lays its vertical scroll bar out below the room of a column header, a row
// of buttons, whether it shows a header or not, and the toolkit's least for a list
// counts neither: the bar's least length is asked of a bar made for the question,
// the header's of the toolkit's button height.
wxSize list_least(const wxWindow& list)
{
    wxWindow* frame = wxGetTopLevelParent(const_cast<wxWindow*>(&list));
    if (!frame) return wxSize(0, 0);
    auto* probe = new wxScrollBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    const int bar = toolkit_least(*probe).y;
    probe->Destroy();
    return wxSize(0, bar + wxButton::GetDefaultSize(frame).y);
}

} // namespace

wxSize least_size(const wxWindow& window)
{
    // A scrolled window's best size is all it scrolls: only the minimum it sets itself
    // counts.
    const bool scrolled = dynamic_cast<const wxScrollHelper*>(&window) != nullptr;
    wxSize least = scrolled ? window.GetMinSize() : window.GetEffectiveMinSize();
    least.IncTo(wxSize(0, 0));
    if (const auto* book = dynamic_cast<const wxBookCtrlBase*>(&window)) {
        wxSize page_least(0, 0);
        for (std::size_t i = 0; i < book->GetPageCount(); ++i) page_least.IncTo(least_size(*book->GetPage(i)));
        least.IncTo(book->CalcSizeFromPage(page_least));
        least.IncTo(tab_row_least(*book));
    } else if (scrolled) {
        least.IncTo(scrolled_least(window));
    } else if (!window.GetSizer()) {
        least.IncTo(toolkit_least(window));
        if (dynamic_cast<const wxListBoxBase*>(&window)) least.IncTo(list_least(window));
    }
    return least;
}

void keep_splitter_panes_least(wxSplitterWindow& splitter)
{
    wxWindow* first = splitter.GetWindow1();
    wxWindow* second = splitter.GetWindow2();
    if (!first || !second) return;
    const bool stacked = splitter.GetSplitMode() == wxSPLIT_HORIZONTAL;
    const auto along = [stacked](const wxSize& size) { return stacked ? size.y : size.x; };
    const auto across = [stacked](const wxSize& size) { return stacked ? size.x : size.y; };
    const auto sized = [stacked](int along_extent, int across_extent) {
        return stacked ? wxSize(across_extent, along_extent) : wxSize(along_extent, across_extent);
    };
    // The panes' minimums are this function's own: the ones it set before must not
    // count in the new measure.
    first->SetMinSize(wxDefaultSize);
    second->SetMinSize(wxDefaultSize);
    const wxSize first_least = least_size(*first);
    const wxSize second_least = least_size(*second);
    first->SetMinSize(sized(along(first_least), -1));
    second->SetMinSize(sized(along(second_least), -1));
    // Across the split both panes take all the splitter has: it needs the larger
    // of their leasts there, whichever page of a notebook in them is in front.
    const int border = 2 * splitter.GetBorderSize();
    splitter.SetMinSize(sized(along(first_least) + splitter.GetSashSize() + along(second_least) + border,
                              std::max(across(first_least), across(second_least)) + border));
}

} // namespace pelarn
