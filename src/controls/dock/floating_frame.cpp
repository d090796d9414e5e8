#include "controls/dock/floating_frame.h"

#include "controls/dock/dock_manager.h"
#include "controls/dock/dock_pane.h"
#include "controls/dock/dock_panel.h"

#include <algorithm>
#include <vector>

#include <wx/sizer.h>
#include <wx/utils.h>

namespace pelarn {

floating_frame::floating_frame(wxWindow* parent, dock_manager* manager)
    : wxFrame(parent, wxID_ANY, "floating", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW, "frame"),
      manager_(manager)
{
    // A frame with one child gives it its whole client area.
    panel_ = new dock_panel(this, manager);
    Bind(wxEVT_MOVE, &floating_frame::on_move, this);
    Bind(wxEVT_IDLE, &floating_frame::on_idle, this);
    Bind(wxEVT_CLOSE_WINDOW, &floating_frame::on_close, this);
}

bool floating_frame::can_dock() const
{
    const bool flag = manager_ && manager_->docking_enabled() && dockable_;
    return wxGetKeyState(WXK_CONTROL) ? !flag : flag;
}

void floating_frame::forget_target()
{
    if (target_pane_ && target_is_alive()) target_pane_->hide_drop_indicator();
    target_pane_ = nullptr;
    target_panel_ = nullptr;
    target_zone_ = 0;
}

void floating_frame::on_move(wxMoveEvent& event)
{
    event.Skip();
    if (closing_ || !wxGetMouseState().LeftIsDown()) return;
    moving_ = true;
    // The frame's own panel is passed over: without a caption above it (a
    // window system without frame decorations) the pointer that drags the frame
    // lies on that panel the whole time, and would hide every panel below.
    dock_pane* candidate = can_dock() && manager_ ? manager_->pane_at(wxGetMousePosition(), panel_) : nullptr;
    if (candidate && candidate->panel() != panel_) {
        const int zone = candidate->drop_zone(candidate->panel()->ScreenToClient(wxGetMousePosition()));
        if (target_pane_ && (target_pane_ != candidate || target_zone_ != zone)) target_pane_->hide_drop_indicator();
        target_pane_ = candidate;
        target_panel_ = candidate->panel();
        target_zone_ = zone;
        candidate->show_drop_indicator(candidate->panel()->ScreenToClient(wxGetMousePosition()));
        return;
    }
    forget_target();
}

void floating_frame::on_idle(wxIdleEvent& event)
{
    event.Skip();
    if (!moving_ || closing_) return;
    if (wxGetMouseState().LeftIsDown()) {
        event.RequestMore();
        return;
    }
    end_move();
}

bool floating_frame::target_is_alive() const
{
    // The pane may have been merged away, or its frame closed, since the zone
    // was shown: look it up before touching it.
    if (!manager_ || !target_panel_) return false;
    const std::vector<dock_panel*> panels = manager_->panels();
    return std::find(panels.begin(), panels.end(), target_panel_) != panels.end()
        && target_panel_->root().holds_pane(target_pane_);
}

void floating_frame::end_move()
{
    moving_ = false;
    if (HasCapture()) ReleaseMouse();
    dock_pane* target = target_pane_;
    if (!target) return;
    const bool alive = target_is_alive();
    forget_target();
    if (!alive || !can_dock()) return;
    const int zone = target->drop_zone(target->panel()->ScreenToClient(wxGetMousePosition()));
    if (zone != 0) dock_into(target, zone);
}

void floating_frame::dock_into(dock_pane* pane, int zone)
{
    const std::vector<wxWindow*> windows = panel_->windows();
    // An empty pane takes the windows as tabs whatever the zone; so does a split
    // pane, which cannot be split again (its sash lay in the outer band).
    if (pane->is_empty() || pane->is_split()) zone = dock_pane::zone_center;
    dock_panel* target_panel = pane->panel();
    bool first = true;
    for (wxWindow* window : windows) {
        panel_->remove_window(window, true);
        if (first && zone != dock_pane::zone_center) {
            pane = target_panel->split_add_window(window, pane, zone == dock_pane::zone_left || zone == dock_pane::zone_top,
                                                  zone == dock_pane::zone_top || zone == dock_pane::zone_bottom);
        } else {
            target_panel->add_window(window, pane, first);
        }
        first = false;
    }
    close_for_good();
}

void floating_frame::close_for_good()
{
    if (closing_) return;
    closing_ = true;
    forget_target();
    panel_->detach();
    Hide();
    Destroy();
}

void floating_frame::on_close(wxCloseEvent& event)
{
    if (event.CanVeto() && !closing_) {
        event.Veto();
        Hide();
        return;
    }
    event.Skip();
}

} // namespace pelarn
