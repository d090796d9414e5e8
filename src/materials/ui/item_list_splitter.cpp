#include "materials/ui/item_list_splitter.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include "controls/tool_bar.h"
#include "controls/tool_bar_item.h"
#include "core/pelarn_config.h"
#include "models/ui/model_ui_support.h"

namespace pelarn {

item_list_splitter::item_list_splitter(wxWindow* parent, std::string split_key)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE,
                       wxT("splitter")),
      split_key_(std::move(split_key))
{
    upper_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                         wxT("panel"));
    tools_ = new tool_bar(upper_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, wxT("tool_bar"));
    Bind(wxEVT_SIZE, &item_list_splitter::on_size, this);
    // A sash the user moves wins over a restored position still waiting. Only a
    // drag says "changing": the splitter's own moves by the gravity, when it first
    // gets a size, report only "changed" and must not drop the restored position.
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent& e) {
        e.Skip();
        pending_split_pos_ = -1;
    });
}

item_list_splitter::~item_list_splitter()
{
    list_connection_.disconnect();
    item_connection_.disconnect();
    save_split_pos();
}

void item_list_splitter::add_tool(int id, const wxString& label, const wxString& help, const char* bitmap_file)
{
    tools_->add_item(id, label, model_ui_bitmap(bitmap_file, tool_size), help, tool_bar_item::normal);
}

void item_list_splitter::finish_layout(wxWindow* list_box)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tools_, 0, wxEXPAND | wxALL, 2);
    sizer->Add(list_box, 1, wxEXPAND | wxALL, 2);
    upper_->SetSizer(sizer);
    container_ = new property_panel_container(this);
    SplitHorizontally(upper_, container_, 0);
    SetMinimumPaneSize(min_pane_size);
    SetSashGravity(0.5);
    // What the list cannot do without, which the dock leaves it when the panels beside
    // it want the room: both panes at the least the splitter allows them.
    SetMinSize(wxSize(-1, 2 * min_pane_size + GetSashSize()));
}

void item_list_splitter::restore_split_pos()
{
    const int pos = pelarn_config::instance().get_int(split_key_, default_split_pos);
    SetSashPosition(pos, true);
    // Already at its real size: nothing will move the sash any more.
    pending_split_pos_ = GetClientSize().y > 2 * min_pane_size && IsShownOnScreen() ? -1 : pos;
}

void item_list_splitter::save_split_pos()
{
    // Until the restored position has been applied the sash stands where the
    // gravity put it; keep the stored one instead.
    const int pos = pending_split_pos_ >= 0 ? pending_split_pos_ : GetSashPosition();
    pelarn_config::instance().set_int(split_key_, pos);
}

void item_list_splitter::on_size(wxSizeEvent& e)
{
    e.Skip();
    if (pending_split_pos_ < 0 || GetClientSize().y <= 2 * min_pane_size) return;
    // After the splitter's own handling of this size, which applies the gravity.
    CallAfter([this]() {
        if (pending_split_pos_ < 0) return;
        SetSashPosition(pending_split_pos_, true);
        pending_split_pos_ = -1;
    });
}

} // namespace pelarn
