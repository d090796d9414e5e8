// A node of a dock panel's pane tree: a leaf holds one tab group, an inner pane
// is split in two children, side by side or one above the other, with a sash
// of `sash_size` pixels between them.
//
// Invariants: a leaf has a group whose pane is the leaf, no children and dir
// `dir_leaf`; a split pane has no group, two children whose parent is itself, and
// dir `dir_horizontal` (horizontal sash, first child on top) or `dir_vertical`
// (vertical sash, first child left).
// Panes never own windows: deleting a pane deletes its groups, not their windows.
//
// The sash keeps its proportion when the pane is resized, as far as each side keeps
// the room its windows need (`need`): a layout saved in a larger window, or a
// smaller window, moves the sash away from a side of panels rather than cutting
// them. A window needs its whole size (a label cut at its end stays cut), except
// along the axes it scrolls, where it can do with its least (a list keeps the rows
// it sets as its minimum, a panel of fields scrolls); side by side a side never
// needs less than its front tab's title with the tab row's buttons, so it always
// says what it shows, and a dragged sash stops there as at a window's need. Where
// both sides fit whole they are; where they do not, the sash stays where it stands
// as far as neither side gets less than its least nor more than its whole, so a
// side that scrolls gives way to one that cannot (the model views keep their tool
// bar whole, the editor panel beside them scrolls). When not even the leasts fit,
// the sides share by them. The asked share is kept, so the sash goes back as the
// pane grows. A sash moved for a side's windows while the pane keeps its size (a
// window brought to front needs more) takes that place as the asked one: a column
// grows for a wider window, a stacked side for a taller one, and keeps that room
// when one that needs less comes to front, so the windows beside hold still.
// A position set before
// the panel had its real size (at start-up, the layout is read before the main
// window is shown) is kept as asked and applied at the first real layout, so a
// saved sash comes back where it was instead of in the middle.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include <wx/gdicmn.h>

class wxDC;
class wxMouseEvent;
class wxWindow;

namespace pelarn {

class dock_group;
class dock_panel;
struct layout_pane;

class dock_pane {
public:
    static constexpr int sash_size = 6;
    // The values of `dir`, as the layout file and the sash cursor know them.
    enum split_dir { dir_leaf = 0, dir_horizontal = 1, dir_vertical = 2 };

    enum zone { zone_none = 0, zone_center = 1, zone_left = 2, zone_right = 3, zone_top = 4, zone_bottom = 5 };

    dock_pane(dock_panel* panel, dock_pane* parent);
    virtual ~dock_pane();
    dock_pane(const dock_pane&) = delete;
    dock_pane& operator=(const dock_pane&) = delete;

    dock_panel* panel() const { return panel_; }
    dock_pane* parent() const { return parent_; }
    dock_group* group() const { return group_.get(); }
    dock_pane* first() const { return first_.get(); }
    dock_pane* second() const { return second_.get(); }
    int dir() const { return dir_; }
    int split_pos() const { return pos_; }
    wxRect rect() const { return rect_; }
    wxRect sash_rect() const;
    bool is_split() const { return dir_ != dir_leaf; }
    bool is_leaf() const { return dir_ == dir_leaf; }

    bool contains(wxWindow* window) const { return pane_of(window) != nullptr; }
    dock_pane* pane_of(wxWindow* window) const;
    // Whether the pane is this one or lies below it; compares pointers only.
    bool holds_pane(const dock_pane* pane) const;
    int window_count() const;
    int visible_count() const;
    bool is_empty() const { return window_count() == 0; }
    std::vector<wxWindow*> windows() const;
    std::vector<wxWindow*> visible_windows() const;

    void add_to_first_group(wxWindow* window, bool select);
    bool remove_window(wxWindow* window, bool collapse);
    void layout(const wxRect& rect);
    // What the subtree's windows with a shown tab need along the axis of `dir`
    // (`dir_horizontal`: height, `dir_vertical`: width): `whole` shows every one of them whole, `least` is
    // what they can do with (their scrolled windows scrolling).
    struct extent_need {
        int least;
        int whole;
    };
    extent_need need(int dir) const;
    void set_split_pos(int pos);
    // std::runtime_error "already splitted"; returns the child given the window.
    dock_pane* split(wxWindow* window, bool new_first, bool horizontal);
    // std::runtime_error "not splitted".
    void unsplit();
    dock_pane* find_pane(const wxPoint& point);
    int sash_at(const wxPoint& point) const;

    void paint(wxDC& dc) const;
    void on_left_down(const wxMouseEvent& event);
    void on_motion(const wxMouseEvent& event);
    void on_left_up(const wxMouseEvent& event);

    void save(layout_pane& pane) const;
    void load(const layout_pane& pane);
    // Sets the split positions of a loaded tree again, outer splits first. While
    // a tree is read, a nested split gets its position before its parent has
    // its final size, and the parent's later resize would scale it.
    void apply_split_positions(const layout_pane& pane);

    int drop_zone(const wxPoint& point) const;
    wxRect drop_zone_rect(const wxPoint& point) const;
    void show_drop_indicator(const wxPoint& point) const;
    void hide_drop_indicator() const;

private:
    std::vector<wxWindow*> collect_windows(bool only_visible) const;
    void collapse_from_here();
    void clear_children();
    void set_pos_at(int pos, int extent);

    dock_panel* panel_;
    dock_pane* parent_;
    std::unique_ptr<dock_group> group_;
    std::unique_ptr<dock_pane> first_;
    std::unique_ptr<dock_pane> second_;
    int dir_ = dir_leaf;
    int pos_ = 0;
    // pos_ as a share of the extent it was set at: resizes place the sash from it, so
    // rounding never creeps and a pass through a tiny size loses nothing. Negative
    // while unknown.
    double share_ = -1.0;
    // A position asked for before the panel had its real size; see above.
    std::optional<int> pending_pos_;
    bool sash_dragging_ = false;
    wxRect rect_;
};

} // namespace pelarn
