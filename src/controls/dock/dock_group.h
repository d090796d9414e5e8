// The tabbed container at every leaf of a dock pane tree: an ordered list of
// dock windows, one of them shown in the content area, the others hidden, with a
// row of tabs the group draws itself on its panel's surface.
//
// The group is not a window. Its panel hands it paint and mouse events through
// its pane, and the windows are children of the panel, not of the group; the
// group only places, shows and hides them. Every change keeps `selected` inside
// [-1, window count) and the visibility map holding every listed window.
//
// A closed tab stays in the list (it is written to the layout file and comes
// back on `select`) and is drawn one pixel wide, so the next tab covers it.
#pragma once
#include <map>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxMouseEvent;
class wxWindow;

namespace pelarn {

class dock_pane;
class dock_panel;
struct layout_group;

// The rectangle shrunk by dx on the left and right and dy on the top and
// bottom; an extent too small for it collapses to 0 at its middle.
wxRect dock_shrink(const wxRect& rect, int dx, int dy);

class dock_group {
public:
    // Tab row height and the margins of the content area, in pixels.
    static constexpr int tab_row_height = 26;
    static constexpr int content_margin = 4;

    struct tab_geometry {
        wxRect rect;
        wxPoint text;
    };

    dock_group(dock_panel* panel, dock_pane* pane);
    virtual ~dock_group();
    dock_group(const dock_group&) = delete;
    dock_group& operator=(const dock_group&) = delete;

    dock_panel* panel() const { return panel_; }
    dock_pane* pane() const { return pane_; }
    // Only the pane tree calls this, when a pane takes over another's group.
    void set_pane(dock_pane* pane) { pane_ = pane; }

    int window_count() const { return static_cast<int>(windows_.size()); }
    wxWindow* current_window() const;
    bool contains(wxWindow* window) const { return index_of(window) >= 0; }
    int index_of(wxWindow* window) const;
    std::vector<wxWindow*> windows() const { return windows_; }
    std::vector<wxWindow*> visible_windows() const;
    int visible_count() const;
    int visible_index(wxWindow* window) const;
    wxWindow* nth_visible(int n) const;
    // std::invalid_argument "unknown window" for a window that never was here.
    bool is_visible(wxWindow* window) const;
    wxString title_of(wxWindow* window) const;
    int selected() const { return selected_; }
    int first_tab() const { return first_tab_; }
    bool pressed() const { return pressed_; }

    wxRect rect() const { return rect_; }
    // `whole`: the smallest rect that shows the current window whole: its least size
    // (what its sizer needs for its labels and fields, or else the minimum the window
    // sets for itself; for a scrolled window, what it scrolls, and its vertical
    // scroll bar) with the tab row and the margins around it. `least`: the same with
    // what the current window can do with: along the axes a scrolled window scrolls,
    // only the minimum it sets itself. 0 x 0 without a current window.
    struct size_need {
        wxSize whole;
        wxSize least;
    };
    size_need need() const;
    // The width of both is at least what the tab row needs to show the current
    // window's tab whole with the row's buttons (other tabs may go behind the tab
    // menu), so a group always says what it shows. 0 without a current window.
    int tab_row_least_width() const;
    wxRect tab_row_rect() const;
    wxRect content_rect() const;
    wxRect close_button_rect() const;
    wxRect menu_button_rect() const;
    // std::out_of_range "invalid index" outside [0, window count).
    tab_geometry tab_rect(int index, bool ignore_scroll) const;
    bool tabs_overflow() const;
    int tab_at(const wxPoint& point) const;
    bool close_button_hit(const wxPoint& point) const;
    bool menu_button_hit(const wxPoint& point) const;

    // Refusals: std::out_of_range "invalid index", std::invalid_argument
    // "alredy added". The window must already be a child of the panel.
    void add_window(int index, wxWindow* window, bool select);
    void append_window(wxWindow* window, bool select) { add_window(window_count(), window, select); }
    bool remove_window(wxWindow* window);
    // -1 selects nothing; a closed tab is opened first.
    void select(int index);
    void set_visible(wxWindow* window, bool shown);
    void move_tab(int from, int to);

    void layout(const wxRect& rect);
    void paint(wxDC& dc) const;
    void on_left_down(const wxMouseEvent& event);
    void on_motion(const wxMouseEvent& event);
    void end_press() { pressed_ = false; }
    void show_tab_menu();

    void save(layout_group& group) const;
    // Moves the named windows here from wherever they are; names without a
    // window are skipped. std::out_of_range "invalid index" when `select` does
    // not fit the windows the group holds afterwards.
    void load(const layout_group& group);

private:
    void ensure_selected_visible();
    void repaint() const;

    dock_panel* panel_;
    dock_pane* pane_;
    std::vector<wxWindow*> windows_;
    std::map<wxWindow*, bool> visible_;
    int selected_ = -1;
    int first_tab_ = 0;
    wxRect rect_;
    bool pressed_ = false;
    wxPoint press_point_;
};

} // namespace pelarn
