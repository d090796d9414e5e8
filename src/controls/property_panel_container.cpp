#include "controls/property_panel_container.h"

#include <stdexcept>

#include <wx/panel.h>
#include <wx/sizer.h>

#include "controls/property_panel_interface.h"
#include "core/object.h"
#include "util/error.h"

namespace pelarn {

namespace {

constexpr int container_scroll_rate = 16;

// Detaches a panel's boxes before it goes out of sight.
void hand_object(wxWindow* panel, object* o)
{
    if (auto* face = dynamic_cast<property_panel_interface*>(panel)) face->set_object(o);
}

} // namespace

property_panel_container::property_panel_container(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL,
                       wxT("panel"))
{
    content_ = new wxPanel(this, wxID_ANY);
    content_->SetSizer(new wxBoxSizer(wxVERTICAL));
    // The holder fills the visible area at least, so a stretched panel takes the
    // height, and grows with the shown panel beyond it.
    SetSizerAndFit(new wxBoxSizer(wxVERTICAL));
    GetSizer()->Add(content_, 1, wxEXPAND, 0);
    SetScrollRate(container_scroll_rate, container_scroll_rate);
}

property_panel_container::~property_panel_container() { panels_.clear(); }

void property_panel_container::add_panel(wxWindow* panel, const std::string& class_name, bool expand,
                                         bool stretch)
{
    if (!panel) PELARN_THROW(std::invalid_argument, "null panle");
    if (!panels_.emplace(class_name, panel).second)
        PELARN_THROW(std::invalid_argument, "already added classname's panel");
    if (panel->GetParent() != content_) panel->Reparent(content_);
    content_->GetSizer()->Add(panel, stretch ? 1 : 0, expand ? wxEXPAND : 0, 0);
    content_->GetSizer()->Show(panel, false);
    relayout();
}

void property_panel_container::show_panel(object* o)
{
    wxWindow* panel = nullptr;
    const type_record* type = o ? o->type() : nullptr;
    if (type && type->name) {
        const auto found = panels_.find(type->name);
        if (found != panels_.end()) panel = found->second;
    }
    if (panel != current_) {
        if (current_) {
            // A current panel that was removed meanwhile is no longer in the sizer;
            // it must still go out of sight.
            if (!content_->GetSizer()->Show(current_, false)) current_->Hide();
            hand_object(current_, nullptr);
        }
        current_ = panel;
        if (current_) content_->GetSizer()->Show(current_, true);
        relayout();
        // The new panel may need more room than the one before, or less: the window
        // around (a dock panel, which gives each window the room it needs) lays
        // itself out again.
        if (GetParent()) GetParent()->SendSizeEvent(wxSEND_EVENT_POST);
    }
    if (current_) hand_object(current_, o);
}

void property_panel_container::remove_panel(const std::string& class_name)
{
    const auto found = panels_.find(class_name);
    if (found == panels_.end()) PELARN_THROW(std::invalid_argument, "unknown classname");
    wxWindow* panel = found->second;
    panels_.erase(found);
    content_->GetSizer()->Detach(panel);
    relayout();
}

void property_panel_container::relayout()
{
    // The holder's size depends on which panels its sizer shows.
    content_->InvalidateBestSize();
    // The scroll bars follow the virtual size, and the holder covers all of it.
    SetVirtualSize(GetBestVirtualSize());
    Layout();
    // A holder that keeps its size still places the panels it now shows.
    content_->Layout();
}

} // namespace pelarn
