// The window a dock pane tree lives in: the main window has one, every floating
// frame has one. It lays the tree out in its client area (less a 2-pixel
// margin), paints the tab rows, routes the mouse to sashes and tabs, and is the
// one place where dock windows are reparented, split in and taken out.
//
// The rule it keeps: a window is in at most one group of the tree, and every
// window of the tree is a child of this panel. A panel of a floating frame that
// loses its last window destroys its frame (deferred, so the current event can
// finish) and leaves its manager at once, so the layout file never names it.
//
// While a tab is torn off, this panel keeps the mouse capture and moves the new
// floating frame with the pointer; the frame itself finds the drop zones.
//
// A layout read before the panel has its real size belongs to the size its frame
// had then (at start-up the frame is sized first, then the layout is read, then the
// frame is shown). The split positions are applied at that size and scaled from it
// to the real one, so a layout read at the size it was written for comes back
// exactly, and one written for another size keeps its proportions.
#pragma once
#include <optional>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "controls/dock/dock_pane.h"

class wxMenu;

namespace pelarn {

class dock_group;
class dock_manager;
class floating_frame;

class dock_panel : public wxPanel {
public:
    // The "Dockable" item of a floating frame's context menu.
    static constexpr int dockable_menu_id = 1000;
    // A torn-off or dragged frame's top-left corner, relative to the pointer.
    static constexpr int tear_off_offset = -8;
    static constexpr int margin = 2;

    // Registers with the manager (when not null).
    dock_panel(wxWindow* parent, dock_manager* manager);
    ~dock_panel() override;

    dock_manager* manager() const { return manager_; }
    void detach();
    dock_pane& root() { return root_; }
    const dock_pane& root() const { return root_; }

    bool contains(wxWindow* window) const { return root_.contains(window); }
    dock_pane* pane_of(wxWindow* window) const { return root_.pane_of(window); }
    std::vector<wxWindow*> windows() const { return root_.windows(); }
    std::vector<wxWindow*> visible_windows() const { return root_.visible_windows(); }
    int window_count() const { return root_.window_count(); }
    int visible_count() const { return root_.visible_count(); }
    dock_pane* pane_at(const wxPoint& client_point);
    floating_frame* floating_frame_of() const;
    bool is_floating() const { return floating_frame_of() != nullptr; }
    // Whether the panel has had a size event while shown on screen; split
    // positions asked for before are applied then.
    bool has_real_size() const { return has_real_size_; }

    // A null pane means the root. Refusals (std::invalid_argument): "the owner of
    // the given pane isn't this panel", "already splitted pane", "empty pane
    // cannnot be splitted", "already added child", "not added child".
    void add_window(wxWindow* window, dock_pane* pane, bool select);
    dock_pane* split_add_window(wxWindow* window, dock_pane* pane, bool new_first, bool horizontal);
    void remove_window(wxWindow* window, bool collapse);
    void start_drag(wxWindow* window);
    void relayout();
    void show_drop_indicator(const wxRect& client_rect);
    void hide_drop_indicator();
    void popup_tab_menu(wxMenu* menu, dock_group* group);
    floating_frame* dragged_frame() const { return dragged_frame_; }
    wxFrame* indicator() const { return indicator_; }

    // A dock window destroyed by its owner leaves the tree (and the manager)
    // here, so no group keeps a pointer to it.
    void RemoveChild(wxWindowBase* child) override;

    void save(layout_pane& pane) const { root_.save(pane); }
    void load(const layout_pane& pane);

private:
    void check_own_pane(const dock_pane* pane) const;
    void update_cursor(const wxPoint& point);
    void forget_press();

    void on_paint(wxPaintEvent& event);
    void on_paint_indicator(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_size(wxSizeEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_context_menu(wxContextMenuEvent& event);
    void on_menu(wxCommandEvent& event);
    void on_update_dockable(wxUpdateUIEvent& event);

    dock_pane root_;
    dock_manager* manager_;
    dock_pane* pressed_pane_ = nullptr;
    floating_frame* dragged_frame_ = nullptr;
    wxFrame* indicator_ = nullptr;
    dock_group* menu_group_ = nullptr;
    bool has_real_size_ = false;
    // The frame's size when a layout was read before the real size came.
    std::optional<wxSize> layout_frame_size_;
};

} // namespace pelarn
