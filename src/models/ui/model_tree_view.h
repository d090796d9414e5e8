// The custom-drawn tree of the document's models: one row per model from the root
// down (children only below expanded models), with an expand toggle, the class icon,
// the name and a shown/hidden icon at the right edge. The user selects, expands,
// shows, renames and re-parents models here.
//
// The visibility column stays at the window's right edge whatever the scroll
// position, so a row's body is clipped where the column begins: a long name scrolled
// sideways ends before the icon instead of running under it. The scrolled width
// leaves room for the column, so the end of the widest name can be scrolled clear
// of it.
//
// The view keeps no copy of the tree: every row and hit is worked out from the live
// model tree each time, so any change made elsewhere (undo, a script, a file open)
// shows at the next repaint. The scrolled size is measured once after a burst of
// changes (an import adds thousands of models), not at each, and each name's width
// is kept until the name changes, so a step on one model of many measures one name. Every change goes through the models' setters and
// the model operations, which record the undo steps. Errors that bad input causes (a
// singular matrix, a refused move) are shown to the user and change nothing.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include <boost/signals2/connection.hpp>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/scrolwin.h>

#include "core/event_args.h"
#include "core/mouse_drag_tracker.h"

namespace pelarn {

class model;
struct type_record;

class model_tree_view : public wxScrolledWindow {
public:
    // Where a point lies: `part` 0/1/2 = upper quarter, middle half, lower quarter of
    // the row; `area` 0/1/2 = expand toggle, elsewhere on the row, visibility column.
    struct tree_hit {
        model* hit_model = nullptr;
        int row = -1;
        int part = 0;
        int area = 1;
    };

    // Pop-up menu ids.
    enum : int {
        rename_id = 1,
        copy_id = 2,
        delete_id = 3,
        compose_id = 4,
        divide_id = 5,
        matrix_id = 6,
        reset_matrix_id = 7,
    };

    explicit model_tree_view(wxWindow* parent);

    int row_height() const { return row_height_; }
    void set_row_height(int h);
    int margin() const { return margin_; }
    void set_margin(int m);
    int pitch() const { return margin_ + row_height_; }

    int row_count() const;
    int row_of(const model* m) const;
    // Null for a negative index; past the end gives the last row's model.
    model* model_at_row(int index) const;
    // Width and height of a row (with the toggle column), and of its shown subtree.
    wxSize measure(model* m, bool with_toggle, bool with_children) const;
    tree_hit hit_test(const wxPoint& client_point, bool loose) const;
    // The parent and index the selection lands at when dropped on `hit`; parent null
    // when there is none (beside the root).
    std::pair<model*, int> drop_destination(const tree_hit& hit) const;
    bool can_drop(const tree_hit& hit) const;
    const tree_hit& pointed() const { return pointed_; }

    // The user's actions, also reachable by tests without synthesising input.
    bool click_select(const wxPoint& client_point, bool ctrl, bool shift);
    void press_key(int key_code, bool shift);
    void run_menu_command(int id);
    void ensure_visible(model* m);
    void update_virtual_size();
    // The client x where the visibility column begins; row bodies end before it.
    int visibility_column_x() const;
    // Draws every row and the drop indicator as a paint does, onto any device
    // context of the client area's size (a paint's, or a bitmap's for a test).
    void draw(wxDC& dc);
    // How many names have been measured so far: the work, for tests to bound.
    std::size_t rows_measured() const { return rows_measured_; }
    // How many characters those names held as the toolkit measured them.
    std::size_t characters_measured() const { return characters_measured_; }

private:
    // Calls visit(model, depth below top) for top and every row shown below it, in
    // row order.
    template <class Visit>
    static void for_each_shown_row(model* top, Visit visit);
    // The x of a row `depth` levels below the root.
    int indent_at(int depth) const;
    // The column's left edge lies one pixel more than a row height left of the
    // client's right edge.
    int visibility_column_width() const { return row_height_ + 1; }
    int indent_of(const model* m) const;
    int text_width(const model* m) const;
    void draw_row(wxDC& dc, model* m, int x, int y, bool single) const;
    // Changes of the tree, of names and of expand states are gathered: the virtual
    // size is measured again once, after the change that caused it has run its course.
    void request_layout();
    void apply_layout();
    void draw_drop_indicator(wxDC& dc) const;
    // The class icon as a bitmap, converted once per class.
    const wxBitmap& icon_of(const model* m) const;
    void rename_selected();
    void edit_transformation_matrix();

    void on_paint(wxPaintEvent& e);
    void on_size(wxSizeEvent& e);
    void on_left_down(wxMouseEvent& e);
    void on_left_up(wxMouseEvent& e);
    void on_motion(wxMouseEvent& e);
    void on_left_dclick(wxMouseEvent& e);
    void on_capture_lost(wxMouseCaptureLostEvent& e);
    void on_key_down(wxKeyEvent& e);
    void on_focus(wxFocusEvent& e);
    void on_context_menu(wxContextMenuEvent& e);
    void on_menu(wxCommandEvent& e);
    void on_model_property_changed(const property_event_args& e);
    void on_model_tree_changed();

    mouse_drag_tracker drag_tracker_;
    tree_hit pointed_;
    int margin_ = 2;
    int row_height_ = 16;
    wxBitmap toggle_opened_, toggle_closed_, model_shown_, model_hidden_;
    wxBrush window_brush_, highlight_brush_;
    boost::signals2::scoped_connection tree_connection_, property_connection_;
    mutable std::map<const type_record*, wxBitmap> icons_;
    // The band of virtual rows the current paint shows.
    int visible_top_ = 0, visible_bottom_ = 0;
    bool layout_pending_ = false;
    mutable std::size_t rows_measured_ = 0;
    mutable std::size_t characters_measured_ = 0;
    // Each model's name as last measured, with its width: a layout after a rename, a
    // delete or an undo measures the names that changed, not every row again.
    struct measured_name {
        std::string name;
        wxString shown;  // as the row shows it
        int width = -1;
    };
    const measured_name& measured(const model* m) const;
    mutable std::unordered_map<const model*, measured_name> measured_names_;
    std::size_t most_rows_ = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
