/*
 * Lays out, paints and handles input for a scrolling grid of thumbnails with names below them,
 * reaching the elements only through virtual calls that take an index. Painting, hit tests, arrow
 * keys and scrolling all take their geometry from cell_rects, in unscrolled coordinates, so they
 * agree on where a cell is. A press sets the selection, a drag moves the drop target, and the
 * release moves the selection there. List changes only mark the scrolled area as out of date; it
 * is measured once after the event, or earlier if a scroll needs it.
 */
#include "materials/ui/thumbnail_list_box_base.h"

#include <algorithm>
#include <stdexcept>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "controls/rename_dialog.h"
#include "models/ui/model_ui_support.h"
#include "util/string_functions.h"

namespace pelarn {

namespace thumbnail_list_detail {
// The cell's frame and the drop bar: half the spacing around a cell, and the bar's width.
constexpr int cell_margin = thumbnail_list_box_base::spacing / 2;
constexpr int drop_bar_width = 2;

// Works on a copy, because Inflate changes the rectangle it is called on. Half the spacing on each
// side means that neighbouring frames never overlap.
wxRect grown(const wxRect& r) { return wxRect(r).Inflate(cell_margin, cell_margin); }
} // namespace thumbnail_list_detail

thumbnail_list_box_base::thumbnail_list_box_base(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                 const wxSize& size, long style, const wxString& name)
{
    // The paint handler fills every pixel itself; the toolkit must not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The base window is created in this second step, so the background style set above is already
    // in place. Full repaint on resize is needed because a new width can move cells to other rows.
    Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    SetScrollRate(scroll_unit, scroll_unit);

    Bind(wxEVT_PAINT, &thumbnail_list_box_base::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &thumbnail_list_box_base::on_left_down, this);
    Bind(wxEVT_MOTION, &thumbnail_list_box_base::on_motion, this);
    Bind(wxEVT_LEFT_UP, &thumbnail_list_box_base::on_left_up, this);
    Bind(wxEVT_LEFT_DCLICK, &thumbnail_list_box_base::on_left_dclick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &thumbnail_list_box_base::on_capture_lost, this);
    Bind(wxEVT_KEY_DOWN, &thumbnail_list_box_base::on_key_down, this);
    // Gaining and losing the focus share one handler, which just repaints.
    Bind(wxEVT_SET_FOCUS, &thumbnail_list_box_base::on_focus, this);
    Bind(wxEVT_KILL_FOCUS, &thumbnail_list_box_base::on_focus, this);
    Bind(wxEVT_SIZE, &thumbnail_list_box_base::on_size, this);
    Bind(wxEVT_CONTEXT_MENU, &thumbnail_list_box_base::on_context_menu, this);
    // Binds menu ids 0 to 4; run_menu_command ignores those it does not know.
    Bind(wxEVT_MENU, &thumbnail_list_box_base::on_menu, this, 0, 4);
}

thumbnail_list_box_base::~thumbnail_list_box_base()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse, which can happen
    // when the box goes in the middle of a drag.
    if (HasCapture()) ReleaseMouse();
}

// --- layout ---

wxSize thumbnail_list_box_base::name_extent(const std::string& name) const
{
    // Each layout pass asks for the name of every element, and measuring text is slow, so an
    // extent is measured once per distinct name. Elements with the same name share the entry.
    const auto found = name_extents_.find(name);
    if (found != name_extents_.end()) return found->second;
    // Measuring needs a device context of this window, and that takes a non-const pointer; the
    // window itself is not changed.
    wxClientDC dc(const_cast<thumbnail_list_box_base*>(this));
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc.GetTextExtent(window_text(name), &w, &h, &descent, &leading);
    // The height already holds the descent; the leading keeps lines apart.
    const wxSize extent(w, h + leading);
    name_extents_.emplace(name, extent);
    return extent;
}

// Flows the cells left to right and starts a new row when the next one would pass the client
// width. With a spacing of 8, a client width of 200 and cells 80 wide, the first two start at x =
// 8 and 96. The third would start at 184 and end at 264, so it goes back to x = 8 on a new row.
// The result has one rectangle per element, in list order, and is empty without a list.
std::vector<wxRect> thumbnail_list_box_base::cell_rects() const
{
    std::vector<wxRect> cells;
    if (!has_list()) return cells;
    const int n = item_count();
    cells.reserve(static_cast<std::size_t>(n));
    const int client_width = GetClientSize().x;
    int x = spacing, y = spacing, row_bottom = spacing;
    for (int i = 0; i < n; ++i) {
        const wxSize image = item_thumbnail_size(i);
        const wxSize text = name_extent(item_name(i));
        // The wider of picture and name decides, within fixed limits; a name longer than the upper
        // limit is cut when painted.
        const int w = std::clamp(std::max(image.x, text.x), int(min_cell_width), int(max_cell_width));
        const int h = image.y + text.y;
        // Also for the first cell of a row: a cell wider than the window gets a row
        // of its own.
        if (x + w > client_width) {
            x = spacing;
            y = row_bottom + spacing;
        }
        cells.emplace_back(x, y, w, h);
        // Rows have no fixed height: the tallest cell so far decides where the next row begins.
        row_bottom = std::max(row_bottom, y + h);
        x += w + spacing;
    }
    return cells;
}

void thumbnail_list_box_base::update_virtual_size()
{
    virtual_size_due_ = false;
    if (!has_list()) {
        SetVirtualSize(0, 0);
        return;
    }
    int right = spacing, bottom = spacing;
    for (const wxRect& r : cell_rects()) {
        // wxRect::GetRight is the last pixel inside, hence the + 1: a cell at x = 8 that is 80
        // wide gives 87, and the area must reach 88.
        right = std::max(right, r.GetRight() + 1);
        bottom = std::max(bottom, r.GetBottom() + 1);
    }
    SetVirtualSize(right, bottom);
    SetScrollRate(scroll_unit, scroll_unit);
}

void thumbnail_list_box_base::update_virtual_size_if_due()
{
    if (virtual_size_due_) update_virtual_size();
}

// Returns the index of the cell under a window point, or -1. Cells are tested with their frames,
// so most of the gap between two cells belongs to one of them. Without a hit, before is left as it
// was, which is why callers set it to false first.
int thumbnail_list_box_base::hit_test(const wxPoint& client_point, bool* before) const
{
    const wxPoint p = CalcUnscrolledPosition(client_point);
    const std::vector<wxRect> cells = cell_rects();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const wxRect r = thumbnail_list_detail::grown(cells[i]);
        if (!r.Contains(p)) continue;
        // Says which half was hit: for a frame at x = 4 that is 88 wide, x = 47 is in the left
        // half (43 < 44) and x = 48 in the right.
        if (before) *before = (p.x - r.x) < r.width / 2;
        return static_cast<int>(i);
    }
    return -1;
}

// Keeps one layout for all the scrolling done during an event. Selecting many elements scrolls to
// each of them, and laying out the whole list every time would make the cost grow with the square
// of its length. The returned reference is good only until forget_scroll_cells runs.
const thumbnail_list_box_base::scroll_cells& thumbnail_list_box_base::cells_for_scrolling()
{
    if (scroll_cells_) return *scroll_cells_;
    auto made = std::make_unique<scroll_cells>();
    made->cells = cell_rects();
    made->index_of_key.reserve(made->cells.size());
    for (int i = 0; i < static_cast<int>(made->cells.size()); ++i) made->index_of_key.emplace(item_key(i), i);
    scroll_cells_ = std::move(made);
    // If the layout is forgotten and made again before the waiting call has run, that call serves
    // for the new one too; no second is queued.
    if (!scroll_cells_drop_waiting_) {
        scroll_cells_drop_waiting_ = true;
        // A window destroyed before drops the call with its other pending events.
        CallAfter([this]() {
            scroll_cells_drop_waiting_ = false;
            forget_scroll_cells();
        });
    }
    return *scroll_cells_;
}

// An index outside the layout is ignored.
void thumbnail_list_box_base::scroll_into_view(int index)
{
    const std::vector<wxRect>& cells = cells_for_scrolling().cells;
    if (index < 0 || index >= static_cast<int>(cells.size())) return;
    scroll_cell_into_view(cells[static_cast<std::size_t>(index)]);
}

// Finds the cell by the element's key instead of its index, for callers that know only the
// element. A key that is not in the list is ignored.
void thumbnail_list_box_base::scroll_key_into_view(const void* key)
{
    const scroll_cells& kept = cells_for_scrolling();
    const auto found = kept.index_of_key.find(key);
    if (found != kept.index_of_key.end()) scroll_cell_into_view(kept.cells[static_cast<std::size_t>(found->second)]);
}

void thumbnail_list_box_base::scroll_cell_into_view(const wxRect& cell)
{
    // Scrolling stops at the end of the scrolled area: it must hold the cell.
    update_virtual_size_if_due();
    int sx = 0, sy = 0;
    GetViewStart(&sx, &sy);
    // The view start is counted in scroll units, so it is multiplied back to pixels before it is
    // compared with the cell.
    const wxRect visible(sx * scroll_unit, sy * scroll_unit, GetClientSize().x, GetClientSize().y);
    if (visible.Contains(cell)) return;
    // The division rounds down, so the cell's corner is not pushed out of view: with a unit of 10,
    // a cell at y = 137 scrolls to 13, which is pixel 130.
    Scroll(cell.x / scroll_unit, cell.y / scroll_unit);
}

// --- painting ---

const wxBitmap& thumbnail_list_box_base::cell_bitmap(int index) const
{
    // Makes an empty entry for a key seen for the first time; it counts as out of date below,
    // because its image is null.
    cached_bitmap& entry = bitmaps_[item_key(index)];
    const wxImage image = item_thumbnail(index);
    // Thumbnails are shared images: the same one back means the same picture.
    if (!entry.image.IsOk() || !image.IsOk() || !entry.image.IsSameAs(image)) {
        // Keeping the image as well as the bitmap holds its shared data alive. Otherwise a new
        // picture could get the address of a freed one and pass for the same.
        entry.image = image;
        entry.bitmap = image.IsOk() ? wxBitmap(image) : wxBitmap();
    }
    return entry.bitmap;
}

void thumbnail_list_box_base::on_paint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    // Drawn before DoPrepareDC, so in window coordinates: it covers the visible area wherever the
    // box is scrolled to. What follows is drawn in unscrolled coordinates, like the cells.
    dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
    if (!has_list()) return;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    DoPrepareDC(dc);

    const wxBrush selected_brush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    const wxBrush normal_brush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    const wxColour selected_text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const wxColour normal_text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxRect visible(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize());

    const std::vector<wxRect> cells = cell_rects();
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int i = static_cast<int>(k);
        const wxRect frame = thumbnail_list_detail::grown(cells[k]);
        // Cells out of view are skipped before cell_bitmap is called, so no bitmap is made for
        // them here.
        if (!frame.Intersects(visible)) continue;
        const bool selected = item_selected(i);
        dc.SetBrush(selected ? selected_brush : normal_brush);
        dc.DrawRectangle(frame);
        dc.SetTextForeground(selected ? selected_text : normal_text);
        // A long name is cut at the frame rather than drawn over its neighbour.
        dc.SetClippingRegion(frame);
        const wxBitmap& bitmap = cell_bitmap(i);
        const int bw = bitmap.IsOk() ? bitmap.GetWidth() : 0;
        const int bh = bitmap.IsOk() ? bitmap.GetHeight() : 0;
        const wxRect& cell = cells[k];
        // The lower limit of 0 makes a picture wider than its cell start at the left edge instead
        // of outside it.
        if (bitmap.IsOk()) dc.DrawBitmap(bitmap, cell.x + std::max(0, (cell.width - bw) / 2), cell.y, true);
        const std::string name = item_name(i);
        const int tw = name_extent(name).x;
        dc.DrawText(window_text(name), cell.x + std::max(0, (cell.width - tw) / 2), cell.y + bh);
        // Clipping regions add up by intersection, so without this the next cell would be clipped
        // to its overlap with this one.
        dc.DestroyClippingRegion();
    }

    const int drop = drop_index();
    if (drop >= 0 && drop < static_cast<int>(cells.size())) {
        const wxRect& cell = cells[static_cast<std::size_t>(drop)];
        // For a drop behind the cell the bar stands just before the next one: with x = 8, width 80
        // and spacing 8 it starts at 95, and the neighbour at 96.
        const int x = drop_before_ ? cell.x : cell.x + cell.width + spacing - 1;
        dc.SetBrush(selected_brush);
        dc.DrawRectangle(x, cell.y, thumbnail_list_detail::drop_bar_width, cell.height);
    }
}

// --- selection ---

bool thumbnail_list_box_base::any_selected() const
{
    for (int i = 0; i < item_count(); ++i)
        if (item_selected(i)) return true;
    return false;
}

// The selection rules for a press, used by the left button and, without modifiers, by the context
// menu. Ctrl toggles the element hit, Shift extends the selection to it, and both leave the
// selection alone over empty space. A plain press there clears it.
void thumbnail_list_box_base::press_at(const wxPoint& point, bool ctrl, bool shift)
{
    SetFocus();
    bool before = false;
    const int hit = hit_test(point, &before);
    // The press point is the first drop target, so on_motion sees a change only when the pointer
    // reaches another cell or half.
    drop_index_ = hit;
    drop_before_ = before;
    if (ctrl) {
        if (hit >= 0) set_item_selected(hit, !item_selected(hit));
    } else if (shift) {
        if (hit >= 0) {
            // The range runs from the first to the last selected element, widened to hold the one
            // hit. With 2 and 5 selected, Shift on 8 selects 2 to 8, and Shift on 3 fills 2 to 5.
            // With nothing selected it is just the element hit.
            int first = hit, last = hit;
            for (int i = 0; i < item_count(); ++i) {
                if (!item_selected(i)) continue;
                first = std::min(first, i);
                last = std::max(last, i);
            }
            for (int i = first; i <= last; ++i) set_item_selected(i, true);
        }
    } else if (hit < 0) {
        select_only_item(-1);
    } else if (!item_selected(hit)) {
        select_only_item(hit);
    }
    // A click on a selected element keeps a multiple selection, so it can be dragged.
    Refresh(false);
}

void thumbnail_list_box_base::on_left_down(wxMouseEvent& e)
{
    if (!has_list()) return;
    press_at(e.GetPosition(), e.ControlDown(), e.ShiftDown());
    tracker_.on_button_down(this, e);
}

void thumbnail_list_box_base::on_motion(wxMouseEvent& e)
{
    if (!has_list() || !tracker_.on_motion(e)) return;
    if (!(tracker_.buttons & mouse_drag_tracker::left_dragging)) return;
    // on_left_up drops only if this was set, so a plain click moves nothing.
    dragging_ = true;
    bool before = false;
    const int hit = hit_test(e.GetPosition(), &before);
    // Scrolling waits for a new target; small movements inside one half of a cell do not move the
    // view.
    if (hit != drop_index_ || before != drop_before_) {
        drop_index_ = hit;
        drop_before_ = before;
        if (hit >= 0) scroll_into_view(hit);
    }
    Refresh(false);
}

void thumbnail_list_box_base::on_left_up(wxMouseEvent& e)
{
    // The tracker is asked first, so it sees the button go up even when there was no drag.
    const bool was_drag = tracker_.on_button_up(this, e) && dragging_;
    dragging_ = false;
    if (!has_list() || !was_drag) return;
    Refresh(false);
    bool before = false;
    const int hit = hit_test(e.GetPosition(), &before);
    drop_index_ = hit;
    drop_before_ = before;
    if (hit < 0) return;
    try {
        // The position counts the gaps between elements: a drop on the left half of element 3
        // inserts at 3, on its right half at 4.
        move_selection(before ? hit : hit + 1);
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

// Ends a drag from the program's side, with nothing dropped. The tracker is given the window here,
// since the mouse may still be captured.
void thumbnail_list_box_base::end_drag()
{
    tracker_.reset(this);
    dragging_ = false;
    drop_index_ = -1;
    Refresh(false);
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone when it arrives, so the tracker is given no window, unlike in end_drag.
void thumbnail_list_box_base::on_capture_lost(wxMouseCaptureLostEvent&)
{
    // The drag ends where it is and drops nothing.
    tracker_.reset(nullptr);
    dragging_ = false;
    drop_index_ = -1;
    Refresh(false);
}

void thumbnail_list_box_base::on_left_dclick(wxMouseEvent& e)
{
    if (!has_list()) return;
    // Empty space names no element: nothing to rename.
    const int hit = hit_test(e.GetPosition());
    if (hit < 0) return;
    // The press before the double click may have captured the mouse, and the modal dialog needs it
    // free.
    if (HasCapture()) end_drag();
    rename_dialog dialog(this);
    dialog.set_name(item_name(hit));
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK) return;
    // The list may have changed while the dialog was open.
    if (hit >= item_count()) return;
    try {
        rename_item(hit, dialog.name());
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

// Gives one new name to the whole selection, whereas a double click renames just the element under
// the pointer. The dialog starts with the name of the first selected element.
void thumbnail_list_box_base::rename_selected()
{
    if (!has_list()) return;
    std::string name = "no name";
    for (int i = 0; i < item_count(); ++i) {
        if (!item_selected(i)) continue;
        name = item_name(i);
        break;
    }
    rename_dialog dialog(this);
    dialog.set_name(name);
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK) return;
    try {
        rename_selection(dialog.name());
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

// Moves the selection from the first selected element to its neighbour in the key's direction.
// Without a selection, or at the edge of the list, nothing changes.
void thumbnail_list_box_base::select_neighbour(int key_code)
{
    int current = -1;
    for (int i = 0; i < item_count() && current < 0; ++i)
        if (item_selected(i)) current = i;
    if (current < 0) return;
    const std::vector<wxRect> cells = cell_rects();
    const wxRect& r = cells[static_cast<std::size_t>(current)];
    const int n = static_cast<int>(cells.size());
    int target = -1;
    switch (key_code) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        target = current > 0 ? current - 1 : -1;
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        target = current + 1 < n ? current + 1 : -1;
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        // Searches backwards for the nearest cell in a higher row that starts at or left of the
        // current one. With cells at x = 8, 96, 184 and below them 8, 96, the fifth cell (x = 96)
        // skips the fourth (same row) and the third (184) and finds the second.
        for (int i = current - 1; i >= 0 && target < 0; --i) {
            const wxRect& s = cells[static_cast<std::size_t>(i)];
            if (s.y < r.y && s.x <= r.x) target = i;
        }
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        // Searches forwards for the first cell in a lower row whose right edge lies beyond the
        // current left edge. If the row below is too short to reach that far and no later row
        // does, the selection stays.
        for (int i = current + 1; i < n && target < 0; ++i) {
            const wxRect& s = cells[static_cast<std::size_t>(i)];
            if (s.y > r.y && s.x + s.width > r.x) target = i;
        }
        break;
    default:
        return;
    }
    if (target >= 0) select_only_item(target);
}

void thumbnail_list_box_base::on_key_down(wxKeyEvent& e)
{
    // Every key is consumed: only the arrows do something.
    if (!has_list()) return;
    select_neighbour(e.GetKeyCode());
    Refresh(false);
}

void thumbnail_list_box_base::on_focus(wxFocusEvent& e)
{
    // Skipping passes the event on, so the toolkit's own focus handling still runs.
    e.Skip();
    Refresh(false);
}

void thumbnail_list_box_base::on_size(wxSizeEvent& e)
{
    e.Skip();
    // The width decides where rows break, so a kept layout is wrong after a resize. The scrolled
    // area is measured at once here, not later as for list changes.
    forget_scroll_cells();
    update_virtual_size();
    Refresh(false);
}

void thumbnail_list_box_base::on_context_menu(wxContextMenuEvent& e)
{
    if (!has_list()) return;
    // A context menu opened from the keyboard may carry no position; the mouse pointer's is used
    // then.
    const wxPoint point = e.GetPosition() == wxDefaultPosition ? ScreenToClient(wxGetMousePosition())
                                                                 : ScreenToClient(e.GetPosition());
    // Acts like a plain left press: an unselected element becomes the only selected one, while a
    // multiple selection under the pointer is kept. Over empty space the selection is cleared, and
    // so no menu opens.
    press_at(point, false, false);
    if (!any_selected()) return;
    wxMenu menu;
    menu.Append(rename_id, _("Rename"), _("Rename selections"));
    menu.AppendSeparator();
    menu.Append(copy_id, _("Copy"), _("Copy selections"));
    menu.Append(delete_id, _("Delete"), _("Delete selections"));
    PopupMenu(&menu, point);
}

void thumbnail_list_box_base::on_menu(wxCommandEvent& e) { run_menu_command(e.GetId()); }

void thumbnail_list_box_base::run_menu_command(int id)
{
    if (!has_list()) return;
    // A copy of an image source reads its file again and may fail: tell the user
    // and go on, the copies made so far staying as one step.
    try {
        switch (id) {
        case rename_id:
            rename_selected();
            break;
        case copy_id:
            copy_selection();
            break;
        case delete_id:
            delete_selection();
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

// --- following the list ---

void thumbnail_list_box_base::on_items_changed()
{
    // A drop target that left the list is no target.
    if (drop_index_ >= item_count()) drop_index_ = -1;
    forget_scroll_cells();
    virtual_size_due_ = true;
    Refresh(false);
    // One waiting call is enough for any number of changes: a hundred elements added in one event
    // cost one measurement.
    if (virtual_size_call_waiting_) return;
    virtual_size_call_waiting_ = true;
    // Runs after the event that changed the list, however many elements it added;
    // a window destroyed before drops the call with its other pending events.
    CallAfter([this]() {
        virtual_size_call_waiting_ = false;
        // A scroll or a resize may have measured the area in the meantime.
        if (!virtual_size_due_) return;
        update_virtual_size();
        Refresh(false);
    });
}

// Bitmaps are kept under the element's key, an address in the derived box, so an entry must go
// with its element: a later one could get the same address.
void thumbnail_list_box_base::forget_item(const void* key) { bitmaps_.erase(key); }

void thumbnail_list_box_base::forget_all_items()
{
    bitmaps_.clear();
    forget_scroll_cells();
    drop_index_ = -1;
    // The dragged cells belong to the old list, so a drag cannot go on in the new one.
    if (dragging_) end_drag();
}

} // namespace pelarn
