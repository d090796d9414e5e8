// A 2 x 2 grid of child windows split by one vertical and one horizontal sash.
// Either split can be switched off; the grid then shows only its shown column
// or row. The panes keep their proportions when the window is resized.
#pragma once
#include <wx/cursor.h>
#include <wx/window.h>

namespace pelarn {

class splitter_window : public wxWindow {
public:
    splitter_window() = default;
    explicit splitter_window(wxWindow* parent);

    bool Create(wxWindow* parent);

    // Row and column indices are clamped to 0..1 everywhere. The window must be a
    // child of the splitter (std::invalid_argument otherwise); null empties the cell.
    // Does not lay out: the next split, sash or size change places the window.
    void set_window(int row, int column, wxWindow* window);
    wxWindow* window_at(int row, int column) const;
    bool find_window(const wxWindow* window, int& row, int& column) const;
    bool is_shown(int row, int column) const;

    // x is the width of the left column, y the height of the top row.
    wxPoint sash_position() const { return sash_; }
    void set_sash_position(const wxPoint& position);

    bool horizontal_split() const { return horizontal_split_; }
    void set_horizontal_split(bool on);
    bool vertical_split() const { return vertical_split_; }
    void set_vertical_split(bool on);
    int shown_row() const { return shown_row_; }
    void set_shown_row(int row);
    int shown_column() const { return shown_column_; }
    void set_shown_column(int column);

    // A cell's window that is destroyed leaves its cell empty.
    void RemoveChild(wxWindowBase* child) override;

protected:
    // The grid's views take whatever room the window gets and need none of their
    // own: without this the toolkit would take the window's present size as the
    // least it needs, and a dock column of views could never give way.
    wxSize DoGetBestSize() const override { return wxSize(1, 1); }

private:
    enum drag_bits { drag_horizontal_sash = 1, drag_vertical_sash = 2 };

    wxPoint clamp_sash(const wxPoint& p) const;
    void place_sash(const wxPoint& position);
    int hit_test(const wxPoint& p) const;
    void update_visibility();
    void layout();

    void on_size(wxSizeEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    wxWindow* windows_[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    bool vertical_split_ = true;
    bool horizontal_split_ = true;
    int shown_row_ = 0;
    int shown_column_ = 0;
    wxPoint sash_;
    // The sash as a share of the client size, as it was last set: a resize places it
    // from these, so passing through a size too small for it (where it is clamped)
    // loses nothing. Negative: set while the splitter had no size; the position
    // itself counts at the first size.
    double share_x_ = -1.0;
    double share_y_ = -1.0;
    int drag_mode_ = 0;
    int cursor_kind_ = 0;
    wxCursor up_down_cursor_{wxCURSOR_SIZENS};
    wxCursor left_right_cursor_{wxCURSOR_SIZEWE};
    wxCursor four_way_cursor_{wxCURSOR_SIZING};

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
