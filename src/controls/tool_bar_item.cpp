#include "controls/tool_bar_item.h"

#include <wx/event.h>

#include "commands/command_manager.h"
#include "controls/tool_bar.h"

namespace pelarn {

tool_bar_item::tool_bar_item(tool_bar* owner, int id, const wxString& label,
                             const wxBitmap& bitmap, const wxString& help, int kind,
                             const std::string& command_name, wxWindow* control)
    : id_(id), label_(label), bitmap_(bitmap), help_(help), kind_(kind),
      command_name_(command_name), control_(control), owner_(owner)
{
}

tool_bar_item::~tool_bar_item() = default;

void tool_bar_item::set_checked(bool checked)
{
    if (checked == checked_)
        return;
    const bool switches_group = checked && kind_ == radio;
    if (switches_group)
        owner_->switch_off_radio_group_of(this);  // throws before any change for a stray item
    checked_ = checked;
    owner_->Refresh(true);
}

void tool_bar_item::click()
{
    // A handler may delete the bar and this item: keep what is needed afterwards.
    const std::string command = command_name_;
    tool_bar* bar = owner_;

    wxCommandEvent event(wxEVT_MENU, id_);
    event.SetInt(checked_ ? 1 : 0);
    event.SetEventObject(bar);
    bar->HandleWindowEvent(event);

    if (!command.empty())
        command_manager::instance().exec(command);
}

} // namespace pelarn
