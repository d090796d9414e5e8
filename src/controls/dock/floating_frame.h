// A small tool frame floating over the main window, holding its own dock panel.
// It is made by tearing a tab off or by reading a layout, follows the pointer
// while a tab is dragged or its caption is moved, shows the drop zone of the
// pane under the pointer, and docks all its windows there when the button is
// released.
//
// The rule it keeps: a frame never docks into its own panel, and a frame lives
// exactly while it has windows (or was made empty by a layout file). Its close
// box only hides it, so its windows stay registered and can be shown again.
// When its last window leaves, it leaves the manager at once and is destroyed
// at idle time, since it may be inside one of its own event handlers.
#pragma once
#include <wx/frame.h>

namespace pelarn {

class dock_manager;
class dock_pane;
class dock_panel;

class floating_frame : public wxFrame {
public:
    floating_frame(wxWindow* parent, dock_manager* manager);

    dock_panel* panel() const { return panel_; }
    bool is_dockable() const { return dockable_; }
    void set_dockable(bool dockable) { dockable_ = dockable; }
    // The manager's docking flag and the frame's own, inverted while Ctrl is down.
    bool can_dock() const;
    // Moves every window of this frame into the pane: zone 1 adds them as tabs,
    // zones 2 to 5 split the pane (left, right, top, bottom) first.
    void dock_into(dock_pane* pane, int zone);
    // Hides the frame, takes it out of its manager and destroys it at idle.
    void close_for_good();
    bool is_closing() const { return closing_; }

    dock_pane* target_pane() const { return target_pane_; }
    int target_zone() const { return target_zone_; }
    bool is_moving() const { return moving_; }
    // Ends a move once the button is up; run from idle time, public for tests.
    void end_move();

private:
    void forget_target();
    bool target_is_alive() const;
    void on_move(wxMoveEvent& event);
    void on_idle(wxIdleEvent& event);
    void on_close(wxCloseEvent& event);

    dock_manager* manager_;
    dock_panel* panel_ = nullptr;
    dock_pane* target_pane_ = nullptr;
    dock_panel* target_panel_ = nullptr;
    int target_zone_ = 0;
    bool moving_ = false;
    bool dockable_ = true;
    bool closing_ = false;
};

} // namespace pelarn
