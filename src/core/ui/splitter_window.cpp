/*
 * Places up to four child windows around two draggable sashes and keeps the sash in proportion as
 * the window is resized. Each change of sash, split or shown cell ends in layout(), which computes
 * the cells' rectangles from sash_ and the client size; a split or shown-cell change calls
 * update_visibility() first. A position given by a caller or a drag is stored as shares of the
 * client size before it is clamped, and on_size works from those shares. The mouse handlers share
 * drag_mode_, which is non-zero only between a press on a sash and its release or the loss of the
 * capture.
 */
#include "core/ui/splitter_window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

namespace {

constexpr int sash_thickness = 4;
// Every pane keeps at least this many pixels; the far bound leaves room for the
// sash and a pane of the same size.
constexpr int min_pane = 32;
constexpr int max_sash_margin = min_pane + sash_thickness;

// Out-of-range indices go to the nearest cell: -3 becomes 0 and 7 becomes 1, so windows_ is never
// indexed outside its bounds.
int clamp_index(int index) { return std::clamp(index, 0, 1); }

} // namespace

wxBEGIN_EVENT_TABLE(splitter_window, wxWindow)
    EVT_SIZE(splitter_window::on_size)
    EVT_LEFT_DOWN(splitter_window::on_left_down)
    EVT_LEFT_UP(splitter_window::on_left_up)
    EVT_MOTION(splitter_window::on_motion)
    EVT_MOUSE_CAPTURE_LOST(splitter_window::on_capture_lost)
wxEND_EVENT_TABLE()

splitter_window::splitter_window(wxWindow* parent) { Create(parent); }

// Shares of one half keep the sash in the middle at later sizes, whatever size the window has at
// creation.
bool splitter_window::Create(wxWindow* parent)
{
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"))
        return false;
    const wxSize client = GetClientSize();
    sash_ = wxPoint(client.x / 2, client.y / 2);
    share_x_ = share_y_ = 0.5;
    return true;
}

// The window that was in the cell before is neither hidden nor moved here; that stays with the
// caller.
void splitter_window::set_window(int row, int column, wxWindow* window)
{
    row = clamp_index(row);
    column = clamp_index(column);
    if (windows_[row][column] == window)
        return;
    if (window != nullptr && window->GetParent() != this)
        PELARN_THROW(std::invalid_argument, "not a child window of this splitter_window");
    windows_[row][column] = window;
    // The sizing cursors belong to the sashes, not to the panes.
    if (window != nullptr)
        window->SetCursor(*wxSTANDARD_CURSOR);
}

wxWindow* splitter_window::window_at(int row, int column) const
{
    return windows_[clamp_index(row)][clamp_index(column)];
}

bool splitter_window::find_window(const wxWindow* window, int& row, int& column) const
{
    if (window == nullptr)
        return false;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            if (windows_[r][c] == window) {
                row = r;
                column = c;
                return true;
            }
    return false;
}

// A split that is on shows both of its sides, so the shown row or column counts only while its
// split is off. With both off, a single cell is left.
bool splitter_window::is_shown(int row, int column) const
{
    row = clamp_index(row);
    column = clamp_index(column);
    return (horizontal_split_ || row == shown_row_) && (vertical_split_ || column == shown_column_);
}

// The shares come from the position as asked for, not the clamped one. In a client 400 wide, x =
// 380 gives the share 0.95 but a sash at 364; widened to 1000, the sash goes to 950, where the
// clamped value would have given 910.
void splitter_window::set_sash_position(const wxPoint& position)
{
    const wxSize client = GetClientSize();
    share_x_ = client.x > 0 ? double(position.x) / client.x : -1.0;
    share_y_ = client.y > 0 ? double(position.y) / client.y : -1.0;
    place_sash(position);
}

void splitter_window::place_sash(const wxPoint& position)
{
    const wxPoint clamped = clamp_sash(position);
    if (clamped == sash_)
        return;
    sash_ = clamped;
    layout();
}

void splitter_window::set_horizontal_split(bool on)
{
    if (on == horizontal_split_)
        return;
    horizontal_split_ = on;
    update_visibility();
    layout();
}

void splitter_window::set_vertical_split(bool on)
{
    if (on == vertical_split_)
        return;
    vertical_split_ = on;
    update_visibility();
    layout();
}

// There is no early return for an unchanged row, so the call also places a window that set_window
// has just put in.
void splitter_window::set_shown_row(int row)
{
    shown_row_ = clamp_index(row);
    update_visibility();
    layout();
}

void splitter_window::set_shown_column(int column)
{
    shown_column_ = clamp_index(column);
    update_visibility();
    layout();
}

// The toolkit calls this when a child is destroyed or given another parent. The cell is cleared so
// that layout() and update_visibility() don't use a dangling pointer.
void splitter_window::RemoveChild(wxWindowBase* child)
{
    for (auto& row : windows_)
        for (wxWindow*& cell : row)
            if (cell == child)
                cell = nullptr;
    wxWindow::RemoveChild(child);
}

// The lower bound is applied last and wins when both cannot hold. A client 200 wide limits x to
// 164, which leaves 32 for the right pane; one 50 wide gives 32, not 14.
wxPoint splitter_window::clamp_sash(const wxPoint& p) const
{
    const wxSize client = GetClientSize();
    return wxPoint(std::max(min_pane, std::min(p.x, client.x - max_sash_margin)),
                   std::max(min_pane, std::min(p.y, client.y - max_sash_margin)));
}

// Returns drag_bits: both where the sashes cross, 0 off the sashes. A split that is off has no
// sash to hit.
int splitter_window::hit_test(const wxPoint& p) const
{
    int mode = 0;
    if (horizontal_split_ && sash_.y <= p.y && p.y <= sash_.y + sash_thickness)
        mode |= drag_horizontal_sash;
    if (vertical_split_ && sash_.x <= p.x && p.x <= sash_.x + sash_thickness)
        mode |= drag_vertical_sash;
    return mode;
}

void splitter_window::update_visibility()
{
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            if (windows_[r][c] != nullptr)
                windows_[r][c]->Show(is_shown(r, c));
}

void splitter_window::layout()
{
    const wxSize client = GetClientSize();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            wxWindow* window = windows_[r][c];
            if (window == nullptr)
                continue;
            if (!is_shown(r, c)) {
                // A cell that is not shown is parked just past the bottom right corner and keeps
                // its size.
                window->Move(client.x, client.y);
                continue;
            }
            // With a 400 x 300 client and the sash at (100, 80), the lower right cell starts at
            // (104, 84) and measures 296 x 216. With a split off, the shown cell starts at 0 and
            // takes the full extent, also when its index is 1.
            const int x = (c == 0 || !vertical_split_) ? 0 : sash_.x + sash_thickness;
            const int y = (r == 0 || !horizontal_split_) ? 0 : sash_.y + sash_thickness;
            const int width = !vertical_split_ ? client.x
                              : c == 0          ? sash_.x
                                                : client.x - sash_.x - sash_thickness;
            const int height = !horizontal_split_ ? client.y
                               : r == 0            ? sash_.y
                                                   : client.y - sash_.y - sash_thickness;
            // A splitter narrower than its sash leaves no room: an empty cell, never a
            // negative size, which the toolkit refuses.
            window->SetSize(x, y, std::max(width, 0), std::max(height, 0));
        }
}

void splitter_window::on_size(wxSizeEvent&)
{
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    // A position set before the first size counts as it was given.
    if (share_x_ < 0) share_x_ = double(sash_.x) / client.x;
    if (share_y_ < 0) share_y_ = double(sash_.y) / client.y;
    const wxPoint scaled = clamp_sash(
        wxPoint(static_cast<int>(std::lround(share_x_ * client.x)), static_cast<int>(std::lround(share_y_ * client.y))));
    // The panes must follow the new client size even when the sash stays put, and place_sash would
    // return without a layout.
    if (scaled == sash_)
        layout();
    else
        place_sash(scaled);
}

void splitter_window::on_left_down(wxMouseEvent& event)
{
    drag_mode_ = hit_test(event.GetPosition());
    // The capture keeps motion and release events coming here while the pointer is over a pane or
    // outside the window.
    if (drag_mode_ != 0 && !HasCapture())
        CaptureMouse();
}

void splitter_window::on_motion(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    if (drag_mode_ != 0) {
        // On a single sash the other coordinate stays as it is; from the crossing both follow the
        // pointer.
        wxPoint target = p;
        if (drag_mode_ == drag_vertical_sash)
            target.y = sash_.y;
        else if (drag_mode_ == drag_horizontal_sash)
            target.x = sash_.x;
        set_sash_position(target);
        return;
    }
    // With no drag going on, the cursor follows the sash under the pointer and is set only when
    // that changes.
    const int kind = hit_test(p);
    if (kind == cursor_kind_)
        return;
    cursor_kind_ = kind;
    switch (kind) {
    case drag_horizontal_sash: SetCursor(up_down_cursor_); break;
    case drag_vertical_sash: SetCursor(left_right_cursor_); break;
    case drag_horizontal_sash | drag_vertical_sash: SetCursor(four_way_cursor_); break;
    default: SetCursor(*wxSTANDARD_CURSOR); break;
    }
}

void splitter_window::on_left_up(wxMouseEvent&)
{
    if (drag_mode_ == 0)
        return;
    drag_mode_ = 0;
    if (HasCapture())
        ReleaseMouse();
}

// The capture is already gone here, so there is nothing to release; the drag just ends where the
// sash is.
void splitter_window::on_capture_lost(wxMouseCaptureLostEvent&) { drag_mode_ = 0; }

} // namespace pelarn
