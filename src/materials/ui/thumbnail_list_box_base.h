// The window half of the thumbnail lists: a wrapping grid of cells, each an
// element's thumbnail over its name, selected with the mouse and the arrow keys,
// reordered by dragging, renamed by a double click or from the context menu, and
// copied and deleted from the context menu.
//
// Rule: the box keeps no cell positions past the event that asked for them. The
// flow is walked again from the elements on every paint and hit test, so whatever
// changed the list (this box, undo, a script, a file) the next paint is right. A
// scroll request keeps the cells it walked until the end of its event, or until the
// list changes otherwise than by a selection, so that an event selecting thousands
// of elements one by one (a shift+click, a script) walks the flow once. What it keeps
// are caches keyed by content: the bitmap made from each thumbnail image (remade
// when the element hands out another image) and the extent of each name, so that a
// list of hundreds of elements repaints without converting or measuring them all.
// Only the cells in sight ask for their elements' thumbnails; the flow asks only for
// their sizes, so a list of thousands of materials renders no picture it does not
// show. The scrolled area follows changes of the list once they are over: a file
// that adds thousands of elements one by one walks the flow once, not once for
// each of them.
//
// The element list is reached only through the virtual accessors below; the
// template `thumbnail_list_box` binds them to one document item list and follows its
// signals. Only the cells in the damaged area are drawn.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "core/mouse_drag_tracker.h"

class wxMenu;

namespace pelarn {

class thumbnail_list_box_base : public wxScrolledWindow {
public:
    enum : int { rename_id = 1, copy_id = 2, delete_id = 3 };
    static constexpr int spacing = 4;
    static constexpr int min_cell_width = 40;
    static constexpr int max_cell_width = 128;
    static constexpr int scroll_unit = 16;

    thumbnail_list_box_base(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                            const wxString& name);
    ~thumbnail_list_box_base() override;

    // The cells of every element in list order, in unscrolled coordinates.
    std::vector<wxRect> cell_rects() const;
    // The element under a client point (its cell grown by half the spacing), or -1;
    // `before` tells whether the point lies on the cell's left half.
    int hit_test(const wxPoint& client_point, bool* before = nullptr) const;
    // The bitmap the element's cell shows: made from its thumbnail, remade when the
    // element hands out another picture.
    const wxBitmap& cell_bitmap(int index) const;
    // Scrolls so that the element's cell is wholly visible, when it is not.
    void scroll_into_view(int index);
    // The same for the element of that key, when it is in the list.
    void scroll_key_into_view(const void* key);
    // Asks for a name and gives it to every selected element, as one undo step.
    void rename_selected();
    // The context menu's commands by id (rename_id, copy_id, delete_id).
    void run_menu_command(int id);

    // The element the pointer is over while a drag runs, or -1.
    int drop_index() const { return dragging_ ? drop_index_ : -1; }
    bool drop_before() const { return drop_before_; }

protected:
    virtual bool has_list() const = 0;
    virtual int item_count() const = 0;
    virtual std::string item_name(int index) const = 0;
    virtual wxImage item_thumbnail(int index) const = 0;
    // The size of that thumbnail, (0, 0) for none.
    virtual wxSize item_thumbnail_size(int index) const = 0;
    // Identifies the element for the bitmap cache.
    virtual const void* item_key(int index) const = 0;
    virtual bool item_selected(int index) const = 0;
    virtual void set_item_selected(int index, bool select) = 0;
    // -1 deselects every element.
    virtual void select_only_item(int index) = 0;
    virtual void rename_item(int index, const std::string& name) = 0;
    virtual void rename_selection(const std::string& name) = 0;
    virtual void move_selection(int index) = 0;
    virtual void copy_selection() = 0;
    virtual void delete_selection() = 0;

    // For the template's signal handlers: the list changed; the scrolled area
    // follows after the current event.
    void on_items_changed();
    void forget_item(const void* key);
    void forget_all_items();
    // A change of the list other than a selection: the cells kept for scrolling go.
    void forget_scroll_cells() { scroll_cells_.reset(); }

private:
    // The cells and each element's index by key, kept for the scroll requests of
    // the current event.
    struct scroll_cells {
        std::vector<wxRect> cells;
        std::unordered_map<const void*, int> index_of_key;
    };
    wxSize name_extent(const std::string& name) const;
    const scroll_cells& cells_for_scrolling();
    void scroll_cell_into_view(const wxRect& cell);
    void update_virtual_size();
    // The scrolled area of the list as it is now, when a change has not been followed.
    void update_virtual_size_if_due();
    bool any_selected() const;
    // The plain-click selection of a press at `point`, with its modifiers.
    void press_at(const wxPoint& point, bool ctrl, bool shift);
    void select_neighbour(int key_code);
    void end_drag();

    void on_paint(wxPaintEvent& e);
    void on_left_down(wxMouseEvent& e);
    void on_motion(wxMouseEvent& e);
    void on_left_up(wxMouseEvent& e);
    void on_left_dclick(wxMouseEvent& e);
    void on_capture_lost(wxMouseCaptureLostEvent& e);
    void on_key_down(wxKeyEvent& e);
    void on_focus(wxFocusEvent& e);
    void on_size(wxSizeEvent& e);
    void on_context_menu(wxContextMenuEvent& e);
    void on_menu(wxCommandEvent& e);

    struct cached_bitmap {
        wxImage image;
        wxBitmap bitmap;
    };
    mutable std::unordered_map<const void*, cached_bitmap> bitmaps_;
    mutable std::unordered_map<std::string, wxSize> name_extents_;

    // The list changed since the scrolled area was last set; a call that sets it
    // is waiting.
    std::unique_ptr<scroll_cells> scroll_cells_;
    bool scroll_cells_drop_waiting_ = false;
    bool virtual_size_due_ = false;
    bool virtual_size_call_waiting_ = false;
    int drop_index_ = -1;
    bool drop_before_ = false;
    bool dragging_ = false;
    mouse_drag_tracker tracker_;
};

} // namespace pelarn
